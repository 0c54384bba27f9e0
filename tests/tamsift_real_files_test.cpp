// Tamsift on LAS files written by other software.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "las_bytes.h"
#include "transcript.h"

using lasfix::Bytes;
using testsupport::real_sample;
using testsupport::ScratchDir;

namespace {

// Where the point records start and how long each one is; the length is looked up from the point
// data format in a fixed table, not read from the header's record-length field.
struct Layout {
    std::size_t data_at, length;
};

Layout layout_of(const Bytes &file) {
    const auto format = VELTRAX_FIELD(LAS12Header, PointDataFormatID, file.data());
    // Lengths for formats 0 to 3, so a format 1 file steps through 28-byte records and a format 3
    // file through 34-byte ones.
    const std::size_t lengths[4] = {20, 28, 26, 34};
    return {VELTRAX_FIELD(LAS12Header, OffsetToData, file.data()), lengths[format]};
}

// Real X of a record: header offset plus scale times the raw integer, e.g. offset 1000.0, scale
// 0.01 and raw 700 give 1007.0.
double real_x(const Bytes &file, const unsigned char *record) {
    return VELTRAX_FIELD(LAS12Header, XOffset, file.data()) +
           VELTRAX_FIELD(LAS12Header, XScaleFactor, file.data()) * VELTRAX_FIELD(LAS12fm0, X, record);
}

// The whole records of `file` that `keep` selects, back to back.
Bytes selected_records(const Bytes &file, const std::function<bool(const unsigned char *)> &keep) {
    const Layout l = layout_of(file);
    Bytes kept;
    // Stops at the last whole record, so bytes after it that are too few for a record are never
    // selected or compared.
    for (std::size_t at = l.data_at; at + l.length <= file.size(); at += l.length)
        if (keep(file.data() + at)) kept.insert(kept.end(), file.begin() + at, file.begin() + at + l.length);
    return kept;
}

// Checks that the header's point count, counts by return and bounding box match what the records
// in `out` actually hold.
void expect_header_agrees_with_records(const Bytes &out) {
    const Layout l = layout_of(out);
    // Integer division drops any partial record at the end of the output from the count.
    const std::size_t n = (out.size() - l.data_at) / l.length;
    EXPECT_EQ(VELTRAX_FIELD(LAS12Header, NumberOfPointReturns, out.data()), n);
    uint32_t by_return[5] = {};
    int32_t lo[3] = {INT32_MAX, INT32_MAX, INT32_MAX}, hi[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    for (std::size_t k = 0; k < n; ++k) {
        const unsigned char *r = out.data() + l.data_at + k * l.length;
        // The return number is the low three bits; records with 0, 6 or 7 count toward the total
        // but not toward any by-return slot.
        const unsigned rn = VELTRAX_FIELD(LAS12fm0, bitfield, r) & 7;
        if (rn >= 1 && rn <= 5) ++by_return[rn - 1];
        for (std::size_t axis = 0; axis < 3; ++axis) {
            // Raw X, Y and Z are the first three little-endian 32-bit integers of each record, at
            // offsets 0, 4 and 8.
            const int32_t raw = veltrax::load_le<int32_t>(r + 4 * axis);
            lo[axis] = std::min(lo[axis], raw);
            hi[axis] = std::max(hi[axis], raw);
        }
    }
    for (std::size_t k = 0; k < 5; ++k)
        EXPECT_EQ(veltrax::load_le<uint32_t>(out.data() + offsetof(LAS12Header, NumberOfPointsByReturn) + 4 * k),
                  by_return[k]);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // Scale factors and offsets are consecutive doubles, 8 bytes apart per axis, while the box
        // interleaves MaxX, MinX, MaxY and so on, so each axis's maximum or minimum is 16 bytes
        // after the last.
        const double scale = veltrax::load_le<double>(out.data() + offsetof(LAS12Header, XScaleFactor) + 8 * axis);
        const double offset = veltrax::load_le<double>(out.data() + offsetof(LAS12Header, XOffset) + 8 * axis);
        EXPECT_DOUBLE_EQ(veltrax::load_le<double>(out.data() + offsetof(LAS12Header, MaxX) + 16 * axis),
                         offset + scale * hi[axis]);
        EXPECT_DOUBLE_EQ(veltrax::load_le<double>(out.data() + offsetof(LAS12Header, MinX) + 16 * axis),
                         offset + scale * lo[axis]);
    }
}

// For each sample and each of three filters, tamsift's output is compared against the records this
// test selects on its own from the input.
TEST(RealFiles, filtering_keeps_exactly_the_qualifying_records) {
    const char *files[] = {
        "liblas_1.0_0.las", "liblas_1.1_1.las", "liblas_1.2_2.las", "liblas_1.2_3.las", "liblas_TO_core_last_clip.las",
        "liblas_srs.las", "laspy_simple1_1.las", "laspy_autzen.las", "lazperf_point-color.las", "lazperf_1815.las",
        "pdal_simple.las", "pdal_100-points.las", "pdal_warsaw_small.las", "pdal_1.2-with-color-clipped.las",
        "pdal_garbage_nVariableLength.las",
    };
    for (const char *name : files) {
        SCOPED_TRACE(name);
        const Bytes input = lasfix::read_bytes(real_sample(name));
        const Layout l = layout_of(input);
        // An X window around the middle of the first records.
        const double x0 = real_x(input, input.data() + l.data_at);
        // The second X comes from record 5, or from the last record when there are fewer than six;
        // with 3 records it is record 2.
        const double x1 = real_x(input, input.data() + l.data_at + l.length * std::min<std::size_t>(5, (input.size() - l.data_at) / l.length - 1));
        char lo[64], hi[64];
        // Rounding outward makes both sampled X values fall inside the window, and the keep
        // predicate parses these same printed strings, so tamsift and the test use identical
        // bounds.
        std::snprintf(lo, sizeof lo, "%.2f", std::floor(std::min(x0, x1)));
        std::snprintf(hi, sizeof hi, "%.2f", std::ceil(std::max(x0, x1)));
        // Each entry pairs tamsift's three filter arguments with a predicate meant to select the
        // same records.
        const struct {
            std::vector<std::string> args;
            std::function<bool(const unsigned char *)> keep;
        } filters[] = {
            {{"9", "2", "2"}, [](const unsigned char *r) { return VELTRAX_FIELD(LAS12fm0, Classification, r) == 2; }},
            {{"5", "1", "1"}, [](const unsigned char *r) { return (VELTRAX_FIELD(LAS12fm0, bitfield, r) & 7) == 1; }},
            {{"1", lo, hi}, [&](const unsigned char *r) {
                 const double x = real_x(input, r);
                 return std::strtod(lo, nullptr) <= x && x <= std::strtod(hi, nullptr);
             }},
        };
        for (const auto &f : filters) {
            SCOPED_TRACE(f.args[0]);
            ScratchDir dir;
            const std::string in = dir.write("in.las", input), out = dir.file("out.las");
            const Bytes expected = selected_records(input, f.keep);
            const auto result = transcript::run_tamsift({in, out, f.args[0], f.args[1], f.args[2]});
            // When no record qualifies, tamsift is expected to exit with 255 and create no output
            // file.
            if (expected.empty()) {
                EXPECT_EQ(result.status, 255);
                EXPECT_FALSE(testsupport::file_exists(out));
                continue;
            }
            ASSERT_EQ(result.status, 0) << result.out;
            const Bytes output = lasfix::read_bytes(out);
            // The output holds exactly the input's header and variable-length area followed by the
            // kept records, with no trailing bytes.
            ASSERT_EQ(output.size(), l.data_at + expected.size());
            // The header's summary fields change with the records, so only the bytes from 227 up
            // to the data offset are compared here; the header is checked by
            // expect_header_agrees_with_records.
            EXPECT_TRUE(std::equal(input.begin() + 227, input.begin() + l.data_at, output.begin() + 227))
                << "variable-length records differ";
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), output.begin() + l.data_at));
            expect_header_agrees_with_records(output);
        }
    }
}

} // namespace
