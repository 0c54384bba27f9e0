// Running the tiles: up to N runs of the program at once, each tile's
// outcome and counts gathered as its run ends.
#ifndef TAMSIFT_BATCH_RUNNER_H
#define TAMSIFT_BATCH_RUNNER_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "outcome.h"
#include "progress.h"
#include "tiles.h"

namespace batch {

struct RunSettings {
    std::string tamsift;                // the program
    std::vector<std::string> condition; // ATTRIBUTE MIN MAX, as typed
    int jobs = 1;
    std::string log_dir; // empty: no logs
    bool skip_existing = false;
};

struct TileResult {
    bool finished = false; // false: not run, or stopped by an interruption
    Judgement judgement;
    std::optional<uint64_t> declared; // the input header's point count, when it has one
    uint64_t kept = 0;                // points in the output
    uint64_t read = 0;                // records the run read from the input
    double seconds = 0;
    bool log_written = true;
};

// Runs every tile (slot k of the platform's children: one thread each) and
// returns their results in the order of `tiles`. Stops starting runs once
// an interruption has arrived.
std::vector<TileResult> run_tiles(const std::vector<Tile> &tiles, const RunSettings &settings, Progress &progress);

} // namespace batch

#endif
