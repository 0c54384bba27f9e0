// The point counts of a LAS file as its header and its size give them, for
// the report and for telling a complete output from a cut one.
#ifndef TAMSIFT_BATCH_LAS_COUNTS_H
#define TAMSIFT_BATCH_LAS_COUNTS_H

#include <cstdint>
#include <optional>
#include <string>

namespace batch {

struct LasCounts {
    uint64_t declared = 0; // the point count that the header declares
    uint64_t held = 0;     // whole records from OffsetToData to the end of the file
};

// Nothing when `filename` cannot be read or does not begin with a LAS
// header (signature, 227 bytes). `held` is 0 when the header gives no
// record length.
std::optional<LasCounts> las_counts(const std::string &filename);

// Whether `filename` is a finished output: a LAS file whose header declares
// exactly as many records as it holds. A run cut short leaves no such file:
// its signature is written last.
bool is_complete_output(const std::string &filename);

} // namespace batch

#endif
