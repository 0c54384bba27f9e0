/*
 * Turns a batch's per-tile results into two texts: the printed summary and the CSV report. Both
 * read `results` in step with `tiles`, so entry k of one belongs to entry k of the other, and
 * `results` must be at least as long as `tiles`. Only tiles whose run finished are counted or
 * listed; the rest show up only as the interrupted remainder in the summary.
 */
#include "summary.h"

#include <cstdio>

namespace batch {

namespace {

// A field with no comma, quote, CR or LF goes out bare; any other is wrapped in quotes with each
// quote doubled, so a"b becomes "a""b".
std::string csv_field(const std::string &text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string number(unsigned long long n) { return std::to_string(n); }

} // namespace

std::string summary(const std::vector<Tile> &tiles, const std::vector<TileResult> &results, double seconds,
                    bool interrupted) {
    // One slot per outcome, indexed by the outcome's integer value, so every outcome must convert
    // to a value from 0 to 4.
    std::size_t count[5] = {}, finished = 0;
    unsigned long long read = 0, kept = 0;
    for (const TileResult &result : results) {
        // Unfinished tiles add nothing to any count or total.
        if (!result.finished) continue;
        ++finished;
        ++count[static_cast<int>(result.judgement.outcome)];
        read += result.read;
        kept += result.kept;
    }
    std::string text = "\nTiles          : " + number(tiles.size()) + "\n";
    // This fixed list sets the order of the lines. Each name is padded to 13 characters, which
    // puts its colon under the one in the Tiles line.
    for (const Outcome outcome : {Outcome::kept, Outcome::empty, Outcome::refused, Outcome::failed, Outcome::skipped}) {
        char line[64];
        std::snprintf(line, sizeof line, "  %-13s: %zu\n", outcome_name(outcome), count[static_cast<int>(outcome)]);
        text += line;
    }
    // Tiles minus finished runs: 40 tiles with 31 finished prints 9.
    if (interrupted) text += "  not finished : " + number(tiles.size() - finished) + " (interrupted)\n";
    char line[96];
    std::snprintf(line, sizeof line, "Points read    : %llu\nPoints kept    : %llu\nCompleted in %.3f seconds\n", read,
                  kept, seconds);
    text += line;
    // A Refused section, then a Failed one, each written only when it has a tile, listing the
    // tiles in input order with the program's message.
    for (const Outcome outcome : {Outcome::refused, Outcome::failed}) {
        if (count[static_cast<int>(outcome)] == 0) continue;
        text += std::string("\n") + (outcome == Outcome::refused ? "Refused" : "Failed") + ":\n";
        for (std::size_t k = 0; k < tiles.size(); ++k)
            if (results[k].finished && results[k].judgement.outcome == outcome)
                text += "  " + tiles[k].input + ": " + results[k].judgement.message + "\n";
    }
    std::size_t logs_lost = 0;
    // Counted over every result, finished or not.
    for (const TileResult &result : results) logs_lost += result.log_written ? 0 : 1;
    if (logs_lost != 0) text += "\nLogs that could not be written: " + number(logs_lost) + "\n";
    return text;
}

std::string report(const std::vector<Tile> &tiles, const std::vector<TileResult> &results) {
    // The header row ends in CRLF like every data row.
    std::string text = "input,output,outcome,points_declared,points_kept,seconds,message\r\n";
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        const TileResult &result = results[k];
        if (!result.finished) continue;
        const Outcome outcome = result.judgement.outcome;
        // points_kept is filled only for kept, empty and skipped outcomes, and stays empty for
        // refused and failed ones; points_declared stays empty when the input declared no count.
        const bool has_kept = outcome == Outcome::kept || outcome == Outcome::empty || outcome == Outcome::skipped;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f", result.seconds);
        // Outcome names and numbers go in unquoted; only the paths and the message pass through
        // csv_field.
        text += csv_field(tiles[k].input) + "," + csv_field(tiles[k].output) + "," + outcome_name(outcome) + "," +
                (result.declared ? number(*result.declared) : "") + "," + (has_kept ? number(result.kept) : "") +
                "," + seconds + "," + csv_field(result.judgement.message) + "\r\n";
    }
    return text;
}

} // namespace batch
