/*
 * Checks that an output file is the input with some points removed. expect_filtered_copy filters
 * the input's points with keep and re-encodes the kept ones. It then compares the size, every
 * header byte outside the summary ranges, and the record bytes. Last, it recomputes point count,
 * counts by return and bounding box from the kept points, using attribute_of for real-world
 * coordinates. Mismatches are reported through gtest's non-fatal checks, so most let the
 * comparison go on.
 */
#include "output_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "las_bytes.h"

namespace outputcheck {

// Attributes 5 to 8 are bits 0-2, 3-5, 6 and 7 of bitfield: 0x4A gives 2, 1, 1 and 0. Any number
// outside 1 to 12 gives gps_time.
double attribute_of(const lasfix::Point &p, int attribute, const lasfix::Header &h) {
    switch (attribute) {
    // With offset 100, scale 0.01 and raw x 2500, the value is 125.
    case 1: return h.offset[0] + h.scale[0] * p.x;
    case 2: return h.offset[1] + h.scale[1] * p.y;
    case 3: return h.offset[2] + h.scale[2] * p.z;
    case 4: return p.intensity;
    case 5: return p.bitfield & 7;
    case 6: return (p.bitfield >> 3) & 7;
    case 7: return (p.bitfield >> 6) & 1;
    case 8: return p.bitfield >> 7;
    case 9: return p.classification;
    case 10: return p.scan_angle;
    case 11: return p.user_data;
    case 12: return p.point_source_id;
    default: return p.gps_time;
    }
}

std::size_t expect_filtered_copy(const lasfix::LasFile &input, const lasfix::Bytes &output,
                                 const std::function<bool(const lasfix::Point &)> &keep) {
    const lasfix::Bytes in = lasfix::file_bytes(input);
    const std::size_t data_at = VELTRAX_FIELD(LAS12Header, OffsetToData, in.data());

    // The copy keeps the input's header and everything else; only its points are replaced by those
    // that keep accepts.
    lasfix::LasFile kept = input;
    kept.points.clear();
    std::copy_if(input.points.begin(), input.points.end(), std::back_inserter(kept.points), keep);
    const lasfix::Bytes records = lasfix::record_bytes(kept);

    EXPECT_EQ(output.size(), data_at + records.size());
    // With the sizes apart, the byte-wise checks below could run past the output's end, so the
    // function stops after that one failure.
    if (output.size() != data_at + records.size()) return kept.points.size();
    for (std::size_t k = 0; k < data_at; ++k) {
        // Bytes 107-130 hold the point count and counts by return, 179-226 the bounding box; they
        // are checked against recomputed values below. Only the first other differing byte is
        // reported.
        const bool summary = (k >= 107 && k < 131) || (k >= 179 && k < 227);
        if (!summary && output[k] != in[k]) {
            ADD_FAILURE() << "output byte " << k << " differs from the input's";
            break;
        }
    }
    EXPECT_TRUE(std::equal(records.begin(), records.end(), output.begin() + static_cast<std::ptrdiff_t>(data_at)))
        << "retained records differ";

    const unsigned char *h = output.data();
    EXPECT_EQ(VELTRAX_FIELD(LAS12Header, NumberOfPointReturns, h), kept.points.size());
    uint32_t by_return[5] = {};
    double max[3], min[3];
    for (int axis = 0; axis < 3; ++axis) {
        // Starting at minus and plus infinity lets the first kept point set both ends of each
        // axis.
        max[axis] = -std::numeric_limits<double>::infinity();
        min[axis] = std::numeric_limits<double>::infinity();
    }
    for (const lasfix::Point &p : kept.points) {
        const unsigned rn = p.bitfield & 7;
        // Return numbers outside 1 to 5, such as 0, are counted in no slot.
        if (rn >= 1 && rn <= 5) ++by_return[rn - 1];
        for (int axis = 0; axis < 3; ++axis) {
            const double value = attribute_of(p, axis + 1, input.header);
            max[axis] = std::max(max[axis], value);
            min[axis] = std::min(min[axis], value);
        }
    }
    for (std::size_t k = 0; k < 5; ++k)
        EXPECT_EQ(veltrax::load_le<uint32_t>(h + offsetof(LAS12Header, NumberOfPointsByReturn) + 4 * k),
                  by_return[k])
            << "count of return " << k + 1;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // The box must match to within gtest's four units in the last place, which is stricter
        // than the real-file test's tolerance of one scale unit.
        EXPECT_DOUBLE_EQ(veltrax::load_le<double>(h + offsetof(LAS12Header, MaxX) + 16 * axis), max[axis]);
        EXPECT_DOUBLE_EQ(veltrax::load_le<double>(h + offsetof(LAS12Header, MinX) + 16 * axis), min[axis]);
    }
    return kept.points.size();
}

} // namespace outputcheck
