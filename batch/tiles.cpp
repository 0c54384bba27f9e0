/*
 * Builds the batch's tile list from the command-line inputs and cuts it into shards. gather_tiles
 * expands each folder into its *.las files and turns every path it finds into a Tile with UTF-8
 * paths, an output in output_dir and a size. It sorts the tiles by input path, drops extra names
 * for one file, and refuses clashing outputs. The first problem ends the call with error set.
 */
#include "tiles.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <tuple>

#include "file_identity.h"
#include "paths.h"

namespace fs = std::filesystem;

namespace batch {

namespace {

// u8string holds char8_t; copying it byte by byte gives the same UTF-8 in a plain std::string.
std::string utf8(const fs::path &path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool named_las(const fs::path &path) {
    const std::string name = utf8(path.filename());
    // The name needs more than the four suffix characters, so a file named just .las is not taken.
    // The test is case-sensitive, so .LAS is skipped.
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".las") == 0;
}

// The files named *.las in `folder`, and with `recursive` below it.
template <typename Iterator>
void add_folder(const fs::path &folder, std::vector<fs::path> &found, std::error_code &error) {
    // The error_code overloads keep the walk from throwing: a failed open or step ends the loop
    // with error set, and the caller reports it. Folders without permission are skipped instead.
    for (Iterator entry(folder, fs::directory_options::skip_permission_denied, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code ignored;
        // A failure to query one entry only leaves that entry out.
        if (named_las(entry->path()) && entry->is_regular_file(ignored)) found.push_back(entry->path());
    }
}

using IdentityKey = std::tuple<uint64_t, uint64_t, uint64_t, int>;

} // namespace

TileList gather_tiles(const std::vector<std::string> &inputs, bool recursive, const std::string &output_dir) {
    TileList list;
    std::vector<fs::path> found;
    for (const std::string &input : inputs) {
        const fs::path path = veltrax::platform::path_of(input.c_str());
        std::error_code error;
        if (fs::is_directory(path, error)) {
            if (recursive) add_folder<fs::recursive_directory_iterator>(path, found, error);
            else add_folder<fs::directory_iterator>(path, found, error);
            if (error) {
                list.error = "cannot list folder " + input + ": " + error.message();
                return list;
            }
        } else if (fs::exists(path, error)) {
            found.push_back(path);
        } else {
            list.error = "no such file or folder: " + input;
            return list;
        }
    }

    std::vector<Tile> tiles;
    for (const fs::path &path : found) {
        Tile tile;
        tile.input = utf8(path);
        tile.name = utf8(path.filename());
        tile.output = utf8(veltrax::platform::path_of(output_dir.c_str()) / path.filename());
        std::error_code error;
        tile.bytes = fs::file_size(path, error);
        // An unreadable size counts as 0 bytes rather than refusing the tile.
        if (error) tile.bytes = 0;
        tiles.push_back(std::move(tile));
    }
    // Sorting the UTF-8 byte strings fixes which name of a file is kept, however the inputs were
    // ordered.
    std::sort(tiles.begin(), tiles.end(), [](const Tile &a, const Tile &b) { return a.input < b.input; });

    // One file named twice (a folder and a file in it, two paths, a link)
    // is one tile: the first name in sorted order.
    std::set<IdentityKey> seen;
    std::map<std::string, std::string> by_output; // folded output name -> input
    for (Tile &tile : tiles) {
        const auto identity = veltrax::platform::identity_of(tile.input.c_str());
        // A file whose identity cannot be read is never dropped as a duplicate.
        if (identity && !seen.insert({identity->volume, identity->id_high, identity->id_low, identity->kind}).second)
            continue;
        // Keyed by the folded file name rather than the path, because every output lands in the
        // one output_dir: a/t1.las and b/t1.las both map to output_dir/t1.las and are refused.
        // Duplicates are already gone, so one file under two names does not clash here.
        const auto [other, fresh] = by_output.emplace(veltrax::platform::folded_file_name(tile.name), tile.input);
        if (!fresh) {
            list.error = other->second + " and " + tile.input + " would both be written to " + tile.output;
            return list;
        }
        // If the output yields no identity the optionals compare unequal, so only an existing
        // output that is this very file is refused.
        if (identity && veltrax::platform::identity_of(tile.output.c_str()) == identity) {
            list.error = "the output of " + tile.input + " would be the input itself";
            return list;
        }
        list.tiles.push_back(std::move(tile));
    }
    return list;
}

std::vector<Tile> shard_of(const std::vector<Tile> &tiles, int k, int n) {
    const std::size_t count = tiles.size();
    // The bounds are count*(k-1)/n and count*k/n, so neighbouring slices share an edge and each
    // tile falls in exactly one. With 10 tiles and n = 3 the slices are [0,3), [3,6) and [6,10). k
    // must run from 1 to n, and n must not be 0.
    const std::size_t from = count * static_cast<std::size_t>(k - 1) / static_cast<std::size_t>(n);
    const std::size_t to = count * static_cast<std::size_t>(k) / static_cast<std::size_t>(n);
    return {tiles.begin() + static_cast<std::ptrdiff_t>(from), tiles.begin() + static_cast<std::ptrdiff_t>(to)};
}

} // namespace batch
