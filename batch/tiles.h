// The tiles of a batch: which inputs, in which order, and where each output
// goes. Everything here is decided before the first run.
#ifndef TAMSIFT_BATCH_TILES_H
#define TAMSIFT_BATCH_TILES_H

#include <cstdint>
#include <string>
#include <vector>

namespace batch {

struct Tile {
    std::string input, output; // UTF-8
    std::string name;          // the input's file name, also the output's
    uint64_t bytes = 0;        // the input's size
};

struct TileList {
    std::vector<Tile> tiles;
    std::string error; // why the inputs cannot make a batch; empty when they can
};

// The tiles of `inputs`: each a file, or a folder whose files named *.las are
// taken (with `recursive`, in its subfolders too). Sorted by input path; a
// file reached twice, by any names, is taken once. Each output is
// `output_dir`/name. Refused (error set) when an input does not exist, when
// two tiles would give one output, or an output would be its own input.
TileList gather_tiles(const std::vector<std::string> &inputs, bool recursive, const std::string &output_dir);

// Slice `k` (1 to n) of `n` nearly equal, consecutive slices.
std::vector<Tile> shard_of(const std::vector<Tile> &tiles, int k, int n);

} // namespace batch

#endif
