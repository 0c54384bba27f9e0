// Recomputing a LAS header's point count, counts by return and bounding box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Veltrax_LiDAR.h"
#include "las_bytes.h"
#include "test_support.h"

using lasfix::Bytes;
using lasfix::LasFile;
using lasfix::Point;
using testsupport::ChildResult;
using testsupport::run_in_child;
using testsupport::ScratchDir;

namespace {

// The header fields that update_header rewrites, read back from a file's bytes.
struct Summary {
    uint32_t count;
    uint32_t by_return[5];
    double max_x, min_x, max_y, min_y, max_z, min_z;
};

Summary summary_of(const Bytes &file) {
    const unsigned char *h = file.data();
    Summary s{};
    // NumberOfPointReturns holds the total point count.
    s.count = VELTRAX_FIELD(LAS12Header, NumberOfPointReturns, h);
    for (int k = 0; k < 5; ++k)
        s.by_return[k] = veltrax::load_le<uint32_t>(h + offsetof(LAS12Header, NumberOfPointsByReturn) + 4 * k);
    s.max_x = VELTRAX_FIELD(LAS12Header, MaxX, h);
    s.min_x = VELTRAX_FIELD(LAS12Header, MinX, h);
    s.max_y = VELTRAX_FIELD(LAS12Header, MaxY, h);
    s.min_y = VELTRAX_FIELD(LAS12Header, MinY, h);
    s.max_z = VELTRAX_FIELD(LAS12Header, MaxZ, h);
    s.min_z = VELTRAX_FIELD(LAS12Header, MinZ, h);
    return s;
}

// Runs update_header on `file` written to a scratch path; returns the
// console output and status, and leaves the file's new bytes in `after`.
ChildResult update(const LasFile &file, Bytes &after, const Bytes *raw = nullptr) {
    ScratchDir dir;
    // When `raw` is given, those bytes are written instead of the encoding of `file`, which lets a
    // test feed a malformed or hand-built file.
    const std::string path = dir.write("tile.las", raw ? *raw : lasfix::file_bytes(file));
    // Runs in a child process because a failing update ends the process; the failure test expects
    // status 255.
    ChildResult result = run_in_child([&] {
        update_header(path.c_str());
        return 0;
    });
    // The file is read only after the child has finished, so `after` holds whatever update_header
    // left behind, even when it failed.
    after = lasfix::read_bytes(path);
    // The path is not known to callers: report it as "%s".
    for (std::size_t at; (at = result.out.find(path)) != std::string::npos;) result.out.replace(at, path.size(), "%s");
    return result;
}

// The default bitfield 0x09 has low three bits 1, so the point is a first return.
Point point(int32_t x, int32_t y, int32_t z, uint8_t bitfield = 0x09) {
    Point p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.bitfield = bitfield;
    p.intensity = 77;
    p.gps_time = 1234.5;
    return p;
}

// Every byte outside the rewritten fields (count, counts by return, box).
void expect_unchanged_apart_from_summary(const Bytes &before, const Bytes &after) {
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t k = 0; k < before.size(); ++k) {
        // Bytes 107 to 130 are the point count and the five counts by return (4 + 20 bytes); bytes
        // 179 to 226 are the six box doubles (48 bytes).
        const bool summary = (k >= 107 && k < 131) || (k >= 179 && k < 227);
        if (!summary) {
            ASSERT_EQ(before[k], after[k]) << "byte " << k;
        }
    }
}

// The header starts out wrong on purpose, with 999 points, 9 in every by-return slot and a huge
// maximum, so every summary field must be recomputed.
TEST(UpdateHeader, recomputes_counts_and_box_and_keeps_every_other_byte) {
    LasFile file;
    file.header.format = 3;
    file.header.point_count = 999;
    file.header.points_by_return = {9, 9, 9, 9, 9};
    file.header.scale = {0.01, 0.1, 0.001};
    file.header.offset = {1000.0, -50.0, 7.0};
    file.header.max = {1e9, 1e9, 1e9};
    file.vlr_bytes = Bytes(54, 0xAB);
    file.header.vlr_count = 1;
    // Return numbers 0 to 7: 0, 6 and 7 count as points but not by return.
    for (uint8_t rn = 0; rn < 8; ++rn) file.points.push_back(point(100 * rn, -rn, 5 + rn, static_cast<uint8_t>(0x38 | rn)));
    file.points.push_back(point(50, 3, -2, 0x0A)); // a second return 2
    file.trailing = Bytes(33, 0xEE);               // one byte short of a record

    const Bytes before = lasfix::file_bytes(file);
    Bytes after;
    const ChildResult result = update(file, after, &before);
    // The message starts with a carriage return and is padded with spaces rather than ending in a
    // newline.
    EXPECT_EQ(result.out, "\rHeader of file %s has been updated    ");
    EXPECT_EQ(result.status, 0);
    expect_unchanged_apart_from_summary(before, after);

    const Summary s = summary_of(after);
    // Eight points with return numbers 0 to 7 plus one extra point give 9; the 33 trailing bytes
    // fall short of a 34-byte format 3 record and do not count.
    EXPECT_EQ(s.count, 9u);
    EXPECT_EQ(std::vector<uint32_t>(s.by_return, s.by_return + 5), (std::vector<uint32_t>{1, 2, 1, 1, 1}));
    // Raw X runs from 0 to 700, so the maximum is 1000.0 + 0.01 × 700 = 1007.0; Y's maximum comes
    // from the extra point's raw 3.
    EXPECT_EQ(s.max_x, 1000.0 + 0.01 * 700);
    EXPECT_EQ(s.min_x, 1000.0 + 0.01 * 0);
    EXPECT_EQ(s.max_y, -50.0 + 0.1 * 3);
    EXPECT_EQ(s.min_y, -50.0 + 0.1 * -7);
    EXPECT_EQ(s.max_z, 7.0 + 0.001 * 12);
    EXPECT_EQ(s.min_z, 7.0 + 0.001 * -2);
}

// Covers every record length the versions and formats allow: 20, 28, 26 and 34 bytes; the three
// bitfields 0x09, 0x12 and 0x1B give return numbers 1, 2 and 3.
TEST(UpdateHeader, steps_through_records_of_every_class_length) {
    const struct {
        uint8_t minor, format;
    } classes[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2}, {2, 3}};
    for (const auto &c : classes) {
        SCOPED_TRACE(testing::Message() << "1." << int(c.minor) << " format " << int(c.format));
        LasFile file;
        file.header.version_minor = c.minor;
        file.header.format = c.format;
        file.points = {point(1, 2, 3), point(-4, 5, 6, 0x12), point(7, -8, 9, 0x1B)};
        Bytes after;
        ASSERT_EQ(update(file, after).status, 0);
        const Summary s = summary_of(after);
        EXPECT_EQ(s.count, 3u);
        EXPECT_EQ(std::vector<uint32_t>(s.by_return, s.by_return + 5), (std::vector<uint32_t>{1, 1, 1, 0, 0}));
        // Raw 7 and -8 under the LasFile default scale and offset give 0.07 and -0.08.
        EXPECT_DOUBLE_EQ(s.max_x, 0.07);
        EXPECT_DOUBLE_EQ(s.min_y, -0.08);
    }
}

// The header claims 2 points, but 5 whole records follow and are all counted; the 10 trailing
// bytes are not.
TEST(UpdateHeader, counts_records_beyond_the_declared_number) {
    LasFile file;
    file.header.point_count = 2;
    for (int k = 0; k < 5; ++k) file.points.push_back(point(k, k, k));
    file.trailing = Bytes(10, 0x55);
    Bytes after;
    ASSERT_EQ(update(file, after).status, 0);
    EXPECT_EQ(summary_of(after).count, 5u);
}

// With no records, X and Y get raw -2147483646 for the maximum and +2147483646 for the minimum,
// and Z gets ±10,000,000, so each maximum lies below its minimum; e.g. max X = 100 − 21474836.46 =
// −21474736.46.
TEST(UpdateHeader, gives_an_empty_file_the_conventional_empty_box) {
    LasFile file;
    file.header.point_count = 1065;
    file.header.scale = {0.01, 0.5, 0.001};
    file.header.offset = {100.0, 200.0, 300.0};
    Bytes after;
    ASSERT_EQ(update(file, after).status, 0);
    const Summary s = summary_of(after);
    EXPECT_EQ(s.count, 0u);
    EXPECT_EQ(s.max_x, 100.0 + 0.01 * -2147483646.0);
    EXPECT_EQ(s.min_x, 100.0 + 0.01 * 2147483646.0);
    EXPECT_EQ(s.max_y, 200.0 + 0.5 * -2147483646.0);
    EXPECT_EQ(s.min_y, 200.0 + 0.5 * 2147483646.0);
    EXPECT_EQ(s.max_z, 300.0 + 0.001 * -10000000.0);
    EXPECT_EQ(s.min_z, 300.0 + 0.001 * 10000000.0);
}

// Record values beyond the empty-box magnitudes must still win: X and Y at the 32-bit limits, Z
// past ±10,000,000, e.g. raw 15000000 × 0.0001 = 1500.0.
TEST(UpdateHeader, takes_the_box_from_the_records_at_any_magnitude) {
    const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    LasFile file;
    file.header.scale = {1.0, 1.0, 0.0001};
    // Every Z above 10,000,000 raw units (1,000 m at 0.0001), X and Y at the 32-bit limits.
    file.points = {point(hi, lo, 12000000), point(lo, hi, 15000000)};
    Bytes after;
    ASSERT_EQ(update(file, after).status, 0);
    Summary s = summary_of(after);
    EXPECT_EQ(s.max_x, double(hi));
    EXPECT_EQ(s.min_x, double(lo));
    EXPECT_EQ(s.max_y, double(hi));
    EXPECT_EQ(s.min_y, double(lo));
    EXPECT_DOUBLE_EQ(s.max_z, 1500.0);
    EXPECT_DOUBLE_EQ(s.min_z, 1200.0);

    // Reuses the same header with new points so the all-negative Z range is checked the same way.
    file.points = {point(0, 0, -12000000), point(1, 1, -15000000)}; // every Z below -10,000,000
    ASSERT_EQ(update(file, after).status, 0);
    s = summary_of(after);
    EXPECT_DOUBLE_EQ(s.max_z, -1200.0);
    EXPECT_DOUBLE_EQ(s.min_z, -1500.0);
}

TEST(UpdateHeader, a_single_point_has_equal_extremes) {
    LasFile file;
    file.points = {point(12345, -6789, 42)};
    Bytes after;
    ASSERT_EQ(update(file, after).status, 0);
    const Summary s = summary_of(after);
    EXPECT_EQ(s.max_x, s.min_x);
    EXPECT_EQ(s.max_y, s.min_y);
    EXPECT_EQ(s.max_z, s.min_z);
}

// A negative scale reverses the order: raw 100 gives −1.0 and raw 300 gives −3.0, so the maximum
// comes from the smaller raw value.
TEST(UpdateHeader, a_negative_scale_puts_the_larger_real_value_in_the_maximum) {
    LasFile file;
    file.header.scale = {-0.01, 0.01, -1.0};
    file.points = {point(100, 100, 10), point(300, 300, 30)};
    Bytes after;
    ASSERT_EQ(update(file, after).status, 0);
    const Summary s = summary_of(after);
    EXPECT_DOUBLE_EQ(s.max_x, -1.0);
    EXPECT_DOUBLE_EQ(s.min_x, -3.0);
    EXPECT_DOUBLE_EQ(s.max_z, -10.0);
    EXPECT_DOUBLE_EQ(s.min_z, -30.0);
}

// Each bad file must end the process with status 255, print its message and leave every byte of
// the file untouched.
TEST(UpdateHeader, failures_end_the_process_and_leave_the_file_as_it_was) {
    LasFile las10_format2;
    las10_format2.header.version_minor = 0;
    las10_format2.header.format = 2;
    las10_format2.points = {point(1, 1, 1)};
    const Bytes valid = lasfix::file_bytes(LasFile{});
    Bytes bad_signature = valid;
    bad_signature[0] = 'X';

    const struct {
        const char *name;
        Bytes bytes;
        const char *message;
    } cases[] = {
        {"rejected by the validator", bad_signature, "\n%s is not a valid .las file\n\n"},
        {"shorter than the header", Bytes(valid.begin(), valid.begin() + 200),
         "\nCannot read the 227-byte header of %s for header update\n\n"},
        {"no record layout (LAS 1.0, format 2)", lasfix::file_bytes(las10_format2),
         "\nNo point record layout for the version and format of %s: header not updated\n\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes after;
        const ChildResult result = update(LasFile{}, after, &c.bytes);
        EXPECT_EQ(result.out, c.message);
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(after, c.bytes);
    }
}

} // namespace
