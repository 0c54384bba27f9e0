/*
 * Runs Tamsift once per tile over a pool of threads, and each thread pulls the next tile index
 * from a shared atomic counter. Each run uses its thread's slot number. Each result goes into its
 * own slot of the results vector, so results stay in tile order whatever order the runs end in. A
 * run is judged from the child's console text and its ending; then the input's header and the
 * output's header give the points read and the points kept.
 */
#include "runner.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "children.h"
#include "las_counts.h"
#include "stdio_file.h"

namespace batch {

namespace {

// The console text byte for byte, as the run wrote it.
bool write_log(const std::string &log_dir, const Tile &tile, const std::string &text) {
    // Named DIR/<tile's name>.log; "wb" replaces the log of an earlier batch.
    veltrax::FilePtr log = veltrax::open_file((log_dir + "/" + tile.name + ".log").c_str(), "wb");
    return log && std::fwrite(text.data(), 1, text.size(), log.get()) == text.size() && veltrax::close_file(log);
}

// The input's counts are read before the skip check, so the declared count is filled in for
// skipped tiles too.
TileResult run_tile(int slot, const Tile &tile, const RunSettings &settings) {
    TileResult result;
    const std::optional<LasCounts> input = las_counts(tile.input);
    if (input) result.declared = input->declared;
    // A skipped tile counts as finished, and its kept points come from the output that is already
    // there.
    if (settings.skip_existing && is_complete_output(tile.output)) {
        result.finished = true;
        result.judgement = {Outcome::skipped, ""};
        if (const std::optional<LasCounts> output = las_counts(tile.output)) result.kept = output->declared;
        return result;
    }
    std::vector<std::string> arguments{tile.input, tile.output};
    // Gives the program's own order: INPUT OUTPUT ATTRIBUTE MIN MAX.
    arguments.insert(arguments.end(), settings.condition.begin(), settings.condition.end());
    const auto start = std::chrono::steady_clock::now();
    const veltrax::platform::ChildEnd end = veltrax::platform::run_child(slot, settings.tamsift, arguments);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A run that the interruption ended did not finish; one that ended on
    // its own meanwhile did.
    if (veltrax::platform::interruption() != 0 && !(end.started && end.exited)) return result;
    result.finished = true;
    result.judgement = judge(end);
    if (result.judgement.outcome == Outcome::kept || result.judgement.outcome == Outcome::empty) {
        // Points read are the whole records that the input actually holds, not the count its
        // header declares.
        result.read = input ? input->held : 0;
        if (result.judgement.outcome == Outcome::kept)
            if (const std::optional<LasCounts> output = las_counts(tile.output)) result.kept = output->declared;
    }
    // Only a child that started has console text to keep.
    if (!settings.log_dir.empty() && end.started) result.log_written = write_log(settings.log_dir, tile, end.output);
    return result;
}

} // namespace

std::vector<TileResult> run_tiles(const std::vector<Tile> &tiles, const RunSettings &settings, Progress &progress) {
    std::vector<TileResult> results(tiles.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&](int slot) {
        // next++ hands each index to exactly one worker. Once an interruption is seen, no new tile
        // is taken, and tiles never taken keep their default-constructed result.
        for (std::size_t k; (k = next++) < tiles.size() && veltrax::platform::interruption() == 0;) {
            results[k] = run_tile(slot, tiles[k], settings);
            // Only finished tiles move the progress line.
            if (results[k].finished) progress.tile_done(tiles[k].bytes, results[k].kept);
        }
    };
    std::vector<std::thread> workers;
    // No more threads than tiles. Jobs 8 with 3 tiles start slots 1 and 2 on new threads and run
    // slot 0 on this thread; with no tiles, work(0) returns at once.
    const int jobs = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(settings.jobs), tiles.size()));
    for (int slot = 1; slot < jobs; ++slot) workers.emplace_back(work, slot);
    work(0);
    // Every worker is joined before the results are handed back, so no thread is still writing to
    // them.
    for (std::thread &worker : workers) worker.join();
    return results;
}

} // namespace batch
