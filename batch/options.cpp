/*
 * Declares the batch driver's command line with CLI11, then repeats the Tamsift program's own
 * checks on attribute, MIN and MAX, and checks the shard, so a bad argument stops the batch before
 * any run. Help and version end parsing with status 0. Each error goes through usage_error and
 * gives status 2. The help footer is built from the same attribute table that the program prints,
 * so both list the same thirteen attributes.
 */
#include "options.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <regex>

#include "range_bound.h"
#include "usage.h"

namespace batch {

namespace {

// Row 13's line ends in a newline, which would leave a blank line in the help, so it is dropped;
// every row is indented two spaces.
std::string attribute_table() {
    std::string table = "ATTRIBUTE is one of:\n";
    for (const tamsift::Attribute &attribute : tamsift::kAttributes) {
        std::string line = attribute.list_line;
        if (line.back() == '\n') line.pop_back();
        table += "  " + line + "\n";
    }
    return table;
}

const char *const kExamples = R"(
Examples:
  Tamsift-batch -o ground 9 2 2 tiles/
      the ground points (class 2) of every tiles/*.las, into ground/
  Tamsift-batch -r -j 4 --report first.csv -o first 5 1 1 survey/
      first returns of every .las under survey/, four runs at a time
  Tamsift-batch --shard 3/8 --skip-existing -o ground 9 2 2 tiles/
      the third of eight slices of the tiles, leaving those already done

Each tile is one run of Tamsift, beside this program, as
  Tamsift INPUT DIR/<input's name> ATTRIBUTE MIN MAX
Exit status: 0 when every tile is kept or empty, 1 when any is refused or
failed, 2 for a usage error (nothing runs).)";

// At most nine digits on each side, so stoi cannot overflow an int. "3/8" gives k 3 and n 8; "0/4"
// and "5/4" fail the range test, and " 3/8" fails the pattern.
bool read_shard(const std::string &text, int &k, int &n) {
    static const std::regex form("([0-9]{1,9})/([0-9]{1,9})");
    std::smatch parts;
    if (!std::regex_match(text, parts, form)) return false;
    k = std::stoi(parts[1]);
    n = std::stoi(parts[2]);
    return k >= 1 && k <= n;
}

// Returns the usage status so that callers can assign it directly to exit_status.
int usage_error(const std::string &message) {
    std::fprintf(stderr, "Tamsift-batch: %s\nRun with --help for more information.\n", message.c_str());
    return kUsageError;
}

} // namespace

std::optional<Options> parse_options(const std::vector<std::string> &arguments, int &exit_status) {
    Options options;
    CLI::App app("Runs Tamsift on many LAS tiles: every point whose ATTRIBUTE lies in MIN..MAX\n"
                 "(both included), a new file per tile.",
                 "Tamsift-batch");
    // TAMSIFT_VERSION has to be defined when this file is built.
    app.set_version_flag("--version", "Tamsift-batch " TAMSIFT_VERSION);
    app.footer(attribute_table() + kExamples);
    // Required: parsing fails when it is missing, so output_dir is never empty after a successful
    // parse.
    app.add_option("-o,--output-dir", options.output_dir, "folder of the outputs, created if missing")
        ->required()
        ->option_text("DIR");
    app.add_flag("-r,--recursive", options.recursive, "take the .las files of folders' subfolders too");
    // The range keeps a user from giving 0, so a 0 in jobs can only be the default, which means
    // one per processor.
    app.add_option("-j,--jobs", options.jobs, "runs at once (default: the processors this process may use)")
        ->check(CLI::Range(1, 4096))
        ->option_text("N");
    app.add_option("--tamsift", options.tamsift, "the Tamsift program to run (default: the one beside this one)")
        ->option_text("PATH");
    app.add_flag("-q,--quiet", options.quiet, "no progress line");
    app.add_option("--report", options.report, "write one CSV row per tile to FILE")->option_text("FILE.csv");
    app.add_option("--log-dir", options.log_dir, "keep each tile's console text in DIR/<input's name>.log")
        ->option_text("DIR");
    std::string shard;
    // Taken as text and checked only after parsing, by read_shard.
    app.add_option("--shard", shard, "take only the K-th of N equal slices of the sorted tiles")->option_text("K/N");
    app.add_flag("--skip-existing", options.skip_existing,
                 "leave the tiles whose output exists and is complete");
    // The three values stay strings so that they reach each run exactly as typed; the positionals
    // fill in order, and INPUT takes all the rest.
    app.add_option("ATTRIBUTE", options.attribute, "attribute number, 1 to 13")->required();
    app.add_option("MIN", options.min, "smallest value kept")->required();
    app.add_option("MAX", options.max, "largest value kept")->required();
    app.add_option("INPUT", options.inputs, ".las files, or folders whose *.las files are taken")->required();

    // Starting one short of rend() leaves out arguments[0], the program's own name.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend() - 1); // CLI11 takes them last first
    try {
        app.parse(reversed);
    } catch (const CLI::CallForVersion &version) {
        std::printf("%s\n", version.what());
        exit_status = kAllDone;
        return std::nullopt;
    } catch (const CLI::Success &) {
        // The Success that reaches here is the one thrown for --help.
        std::fputs(app.help().c_str(), stdout);
        exit_status = kAllDone;
        return std::nullopt;
    } catch (const CLI::ParseError &error) {
        exit_status = usage_error(error.what());
        return std::nullopt;
    }

    // The program's own checks, so that a wrong argument stops the batch
    // before any run rather than failing every tile.
    double min = 0, max = 0;
    // The first check that fails sets the status and the rest are not tried. MIN and MAX may be
    // equal: "9 2 2" keeps class 2 only, while "9 3 2" is refused.
    if (tamsift::attribute_number(options.attribute.c_str()) == 0)
        exit_status = usage_error("ATTRIBUTE must be one of 1 to 13, not \"" + options.attribute + "\"");
    else if (!tamsift::read_range_bound(options.min.c_str(), min))
        exit_status = usage_error("MIN \"" + options.min + "\" is not a plain decimal number");
    else if (!tamsift::read_range_bound(options.max.c_str(), max))
        exit_status = usage_error("MAX \"" + options.max + "\" is not a plain decimal number");
    else if (min > max)
        exit_status = usage_error("MAX must not be smaller than MIN");
    else if (!shard.empty() && !read_shard(shard, options.shard, options.shards))
        exit_status = usage_error("--shard takes K/N with 1 <= K <= N, not \"" + shard + "\"");
    else
        return options;
    // Reached only when one of the checks above failed.
    return std::nullopt;
}

} // namespace batch
