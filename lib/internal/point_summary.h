// The summary of a run of point records that a LAS header carries: the number
// of records, the counts by return number and the raw extremes of X, Y and Z.
// Header-only so that the benchmarks measure the very loop the library runs.
#ifndef VELTRAX_POINT_SUMMARY_H
#define VELTRAX_POINT_SUMMARY_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "las_bytes.h"

namespace veltrax {

struct PointSummary {
    uint64_t count = 0;
    uint64_t by_return_number[8] = {}; // element k: records with return number k (0-7)
    // Raw extremes of X, Y and Z; they stay at these values without records.
    int32_t max[3] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(),
                      std::numeric_limits<int32_t>::min()};
    int32_t min[3] = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                      std::numeric_limits<int32_t>::max()};
};

// Adds `n` records of `RecordLength` bytes to `summary`. The return numbers
// are counted in eight 8-bit lanes of one register, emptied before any lane
// can overflow, so that runs of equal return numbers do not chain increments
// of the same counter in memory; the extremes are kept in registers.
template <std::size_t RecordLength>
void summarize_records(const unsigned char *records, std::size_t n, PointSummary &summary) {
    // X, Y and Z side by side in one vector; the fourth lane is unused.
    typedef int32_t Int4 __attribute__((vector_size(16)));
    Int4 max = {summary.max[0], summary.max[1], summary.max[2], 0};
    Int4 min = {summary.min[0], summary.min[1], summary.min[2], 0};
    while (n > 0) {
        const std::size_t run = std::min<std::size_t>(n, 255);
        uint64_t lanes = 0;
        for (std::size_t k = 0; k < run; ++k, records += RecordLength) {
            Int4 xyz;
            if constexpr (std::endian::native == std::endian::little)
                std::memcpy(&xyz, records, sizeof xyz);
            else
                xyz = Int4{load_le<int32_t>(records), load_le<int32_t>(records + 4), load_le<int32_t>(records + 8), 0};
            max = max > xyz ? max : xyz;
            min = min < xyz ? min : xyz;
            const unsigned return_number = VELTRAX_FIELD(LAS12fm0, bitfield, records) & 0x07u;
            lanes += uint64_t{1} << (8 * return_number);
        }
        for (std::size_t lane = 0; lane < 8; ++lane) summary.by_return_number[lane] += (lanes >> (8 * lane)) & 0xFF;
        summary.count += run;
        n -= run;
    }
    for (std::size_t axis = 0; axis < 3; ++axis) {
        summary.max[axis] = max[axis];
        summary.min[axis] = min[axis];
    }
}

// The same for a record length known only at run time (20, 26, 28 or 34).
inline void summarize_records(std::size_t record_length, const unsigned char *records, std::size_t n,
                              PointSummary &summary) {
    switch (record_length) {
    case sizeof(LAS12fm0): return summarize_records<sizeof(LAS12fm0)>(records, n, summary);
    case sizeof(LAS12fm1): return summarize_records<sizeof(LAS12fm1)>(records, n, summary);
    case sizeof(LAS12fm2): return summarize_records<sizeof(LAS12fm2)>(records, n, summary);
    default: return summarize_records<sizeof(LAS12fm3)>(records, n, summary);
    }
}

} // namespace veltrax

#endif
