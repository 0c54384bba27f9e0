// Tamsift-batch: runs Tamsift on many LAS tiles, up to N at once, and
// reports what each gave.
//
// usage: Tamsift-batch [options] ATTRIBUTE MIN MAX INPUT...
//
// The driver keeps to its own concerns: which tiles and where their outputs
// go (tiles), running the program (runner, over the platform's children),
// reading what each run gave (outcome, las_counts) and telling the user
// (progress, summary). Each tile's run is the program itself, unchanged.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "children.h"
#include "console.h"
#include "options.h"
#include "paths.h"
#include "process.h"
#include "processors.h"
#include "progress.h"
#include "runner.h"
#include "stdio_file.h"
#include "summary.h"
#include "tiles.h"

namespace {

// Status 1, not 2: this is for failures after the arguments were accepted.
int batch_failure(const std::string &message) {
    std::fprintf(stderr, "Tamsift-batch: %s\n", message.c_str());
    return batch::kSomeFailed;
}

// Errors from create_directories are ignored; what counts is whether a folder is there afterwards,
// so a folder that already exists passes.
bool make_folder(const std::string &folder) {
    std::error_code error;
    std::filesystem::create_directories(veltrax::platform::path_of(folder.c_str()), error);
    return std::filesystem::is_directory(veltrax::platform::path_of(folder.c_str()), error);
}

// True only if the open, the whole write and the close all succeed, so a failure that shows up
// only when closing is still caught.
bool write_report(const std::string &filename, const std::string &text) {
    veltrax::FilePtr file = veltrax::open_file(filename.c_str(), "wb");
    return file && std::fwrite(text.data(), 1, text.size(), file.get()) == text.size() && veltrax::close_file(file);
}

} // namespace

int main(int argc, char **argv) {
    veltrax::platform::fail_writes_instead_of_signals();
    veltrax::platform::use_utf8_console();
    const std::vector<std::string> arguments = veltrax::platform::utf8_arguments(argc, argv);
    int exit_status = batch::kAllDone;
    const std::optional<batch::Options> options = batch::parse_options(arguments, exit_status);
    if (!options) return exit_status;

    // An explicit --tamsift wins; otherwise the program named Tamsift is looked for beside this
    // one, found through argv[0].
    const std::string tamsift = !options->tamsift.empty()
                                    ? options->tamsift
                                    : veltrax::platform::program_beside_this_one("Tamsift", argv[0]);
    std::error_code error;
    // Checked before any tile is gathered, so a missing program is a usage error and nothing runs.
    if (!std::filesystem::is_regular_file(veltrax::platform::path_of(tamsift.c_str()), error)) {
        std::fprintf(stderr, "Tamsift-batch: no program %s to run\n", tamsift.c_str());
        return batch::kUsageError;
    }
    batch::TileList list = batch::gather_tiles(options->inputs, options->recursive, options->output_dir);
    if (!list.error.empty()) {
        std::fprintf(stderr, "Tamsift-batch: %s\n", list.error.c_str());
        return batch::kUsageError;
    }
    // With no --shard, shard and shards are both 1 and this takes the whole list.
    const std::vector<batch::Tile> tiles = batch::shard_of(list.tiles, options->shard, options->shards);
    // Folders are created only after every argument check has passed, so a usage error leaves
    // nothing behind on disk.
    if (!make_folder(options->output_dir)) return batch_failure("cannot create folder " + options->output_dir);
    if (!options->log_dir.empty() && !make_folder(options->log_dir))
        return batch_failure("cannot create folder " + options->log_dir);

    batch::RunSettings settings;
    settings.tamsift = tamsift;
    settings.condition = {options->attribute, options->min, options->max};
    // A jobs value of 0 is the default and means one run per usable processor; the parser only
    // lets a user give 1 to 4096.
    settings.jobs = options->jobs != 0 ? options->jobs : veltrax::platform::usable_processors();
    settings.log_dir = options->log_dir;
    settings.skip_existing = options->skip_existing;

    // The total bytes of the chosen tiles feed the progress line's estimate of the time left.
    uint64_t bytes = 0;
    for (const batch::Tile &tile : tiles) bytes += tile.bytes;
    const auto start = std::chrono::steady_clock::now();
    veltrax::platform::stop_children_on_interruption(settings.jobs);
    // The line is drawn only when it is not quieted and standard error is a terminal, so
    // redirected output gets no carriage-return redraws.
    batch::Progress progress(!options->quiet && veltrax::platform::standard_error_is_terminal(), tiles.size(), bytes);
    const std::vector<batch::TileResult> results = batch::run_tiles(tiles, settings, progress);
    progress.finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Read once, after every worker has stopped, so the summary and the ending agree.
    const int interruption = veltrax::platform::interruption();
    std::fputs(batch::summary(tiles, results, seconds, interruption != 0).c_str(), stdout);
    std::fflush(stdout);
    bool all_done = true;
    // A tile that never finished, because of an interruption, does not count against the batch.
    // Kept, empty and skipped count as done, while refused or failed give status 1.
    for (const batch::TileResult &result : results)
        all_done = all_done && (!result.finished || result.judgement.outcome == batch::Outcome::kept ||
                                result.judgement.outcome == batch::Outcome::empty ||
                                result.judgement.outcome == batch::Outcome::skipped);
    // A report that cannot be written turns the status to 1, but the summary has already been
    // printed.
    if (!options->report.empty() && !write_report(options->report, batch::report(tiles, results))) {
        std::fprintf(stderr, "Tamsift-batch: cannot write report %s\n", options->report.c_str());
        all_done = false;
    }
    // Comes after the summary and the report, so an interrupted batch still reports the tiles that
    // finished.
    if (interruption != 0) veltrax::platform::end_by_interruption(interruption);
    return all_done ? batch::kAllDone : batch::kSomeFailed;
}
