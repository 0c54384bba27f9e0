// The filter pass end to end: which records reach the output, in which order
// and with which bytes, and the console report of each run.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "las_bytes.h"
#include "output_check.h"
#include "transcript.h"

using lasfix::Bytes;
using lasfix::LasFile;
using lasfix::Point;
using namespace transcript;
using testsupport::ScratchDir;

namespace {

// The colour is fixed at 1000, 2000 and 3000 for every point, so the colour fields are non-zero
// but never vary between points.
Point make_point(int32_t x, int32_t y, int32_t z, uint16_t intensity, uint8_t bitfield, uint8_t classification,
                 int8_t scan_angle, uint8_t user_data, uint16_t source, double gps_time) {
    Point p;
    p.x = x, p.y = y, p.z = z, p.intensity = intensity, p.bitfield = bitfield;
    p.classification = classification, p.scan_angle = scan_angle, p.user_data = user_data;
    p.point_source_id = source, p.gps_time = gps_time, p.red = 1000, p.green = 2000, p.blue = 3000;
    return p;
}

// Points that differ in every attribute, with values at the ends of each range.
std::vector<Point> varied_points() {
    // The fourth point holds the largest and smallest int32 coordinates, and the fifth has a NaN
    // GPS time, which no range test can accept.
    return {
        make_point(100, -200, 300, 0, 0x09, 2, -15, 0, 1, 1000.5),
        make_point(-5, 7, 12000, 65535, 0xC9, 1, 90, 255, 65535, 1001.25),
        make_point(250, 250, -40, 300, 0x12, 2, 0, 7, 2, 999.0),
        make_point(2147483647, -2147483647 - 1, 0, 301, 0x1B, 6, -90, 8, 3, -5.0),
        make_point(0, 0, 0, 299, 0x24, 9, 15, 0, 0, std::numeric_limits<double>::quiet_NaN()),
        make_point(60, 60, 60, 12, 0x40, 0, 127, 200, 4, 1e9),
        make_point(61, 61, 61, 13, 0x80, 255, -128, 100, 5, 0.0),
    };
}

// The non-unit scale and non-zero offset make user-unit ranges differ from raw values. The 60
// variable-length-record bytes give the copy a block that must pass through untouched.
LasFile fixture(uint8_t minor, uint8_t format) {
    LasFile file;
    file.header.version_minor = minor;
    file.header.format = format;
    file.header.scale = {0.01, 0.5, 0.001};
    file.header.offset = {1000.0, -20.0, 5.0};
    file.header.vlr_count = 1;
    file.vlr_bytes = Bytes(60, 0x5A);
    file.points = varied_points();
    return file;
}

// Both pointers are null in kRanges[0], which is never read.
struct Range {
    const char *min, *max;
};

// Ranges in user units chosen to retain a proper, non-empty subset.
const Range kRanges[14] = {
    {}, {"1000", "1003"}, {"-25", "105"}, {"4.99", "5.2"}, {"299", "65535"}, {"1", "2"}, {"1", "1"},
    {"1", "1"}, {"1", "1"}, {"2", "6"}, {"-15", "15"}, {"7", "100"}, {"2", "65535"}, {"999", "1001"},
};

struct GroupCase {
    uint8_t minor, format;
};

class EveryAttributeOnEveryGroup : public testing::TestWithParam<GroupCase> {};

// Each attribute number is run against the same input, and the output must equal the input minus
// the points outside the range.
TEST_P(EveryAttributeOnEveryGroup, keeps_exactly_the_records_in_range_in_input_order) {
    const GroupCase g = GetParam();
    const LasFile input = fixture(g.minor, g.format);
    ScratchDir dir;
    const std::string in = dir.write("in.las", lasfix::file_bytes(input));
    // Only formats 1 and 3 carry GPS time, so attribute 13 is tried only for them.
    const bool has_gps = g.format == 1 || g.format == 3;
    for (int attribute = 1; attribute <= (has_gps ? 13 : 12); ++attribute) {
        SCOPED_TRACE(testing::Message() << "attribute " << attribute);
        const std::string out = dir.file("out" + std::to_string(attribute) + ".las");
        // kRanges is indexed by the attribute number itself, which is why slot 0 is an empty
        // placeholder.
        const Range range = kRanges[attribute];
        const auto result = run_tamsift({in, out, std::to_string(attribute), range.min, range.max});
        // The bounds are parsed from the same strings the tool receives, so the expected selection
        // uses the same numbers.
        const double min = std::strtod(range.min, nullptr), max = std::strtod(range.max, nullptr);
        const std::size_t kept = outputcheck::expect_filtered_copy(input, lasfix::read_bytes(out), [&](const Point &p) {
            // attribute_of converts the attribute to user units using the header's scale and
            // offset, which is what the typed range refers to.
            const double value = outputcheck::attribute_of(p, attribute, input.header);
            return min <= value && value <= max;
        });
        // Together with the next check, this proves the range was a proper subset, so a tool that
        // kept all points or none would fail.
        EXPECT_GT(kept, 0u);
        EXPECT_LT(kept, input.points.size());
        EXPECT_EQ(result.status, 0);
        char percent[32];
        // The divisor 7 is the number of varied points. For example, 3 kept gives 42.86.
        std::snprintf(percent, sizeof percent, "%.2f", kept * 100.0 / 7);
        EXPECT_TRUE(result.out.ends_with(report(7, kept, percent) + updated(out))) << result.out;
    }
}

// LAS 1.2 is tried with formats 0 to 3, while 1.0 and 1.1 are tried only with formats 0 and 1.
INSTANTIATE_TEST_SUITE_P(Groups, EveryAttributeOnEveryGroup,
                         testing::Values(GroupCase{2, 0}, GroupCase{2, 1}, GroupCase{2, 2}, GroupCase{2, 3},
                                         GroupCase{0, 0}, GroupCase{0, 1}, GroupCase{1, 0}, GroupCase{1, 1}));

TEST(FilterPass, a_complete_run_prints_every_line_in_order) {
    LasFile input;
    input.header.point_count = 1000;
    // Only point 0 is class 2. The header declares 1000 points while the file holds 4.
    for (int k = 0; k < 4; ++k) input.points.push_back(make_point(k, k, k, 10, 0x09, k == 0 ? 2 : 1, 0, 0, 1, 0));
    ScratchDir dir;
    const std::string in = dir.write("in.las", lasfix::file_bytes(input)), out = dir.file("out.las");
    const auto result = run_tamsift({in, out, "9", "2", "2"});
    // The report takes its input count from the header's declared 1000, not the 4 records, so 1
    // kept gives 1 * 100 / 1000 = 0.10.
    EXPECT_EQ(result.out, kBanner + echo(in, out, "Class", "2", "2") + report(1000, 1, "0.10") + updated(out));
    EXPECT_EQ(result.status, 0);
}

TEST(FilterPass, a_failing_header_update_ends_the_run_after_the_progress_line) {
    LasFile input;
    input.points = {make_point(1, 1, 1, 0, 9, 2, 0, 0, 0, 0)};
    ScratchDir dir;
    // The ".dat" name lets filtering finish and then fails only the header update.
    const std::string in = dir.write("in.las", lasfix::file_bytes(input)), out = dir.file("out.dat");
    const auto result = run_tamsift({in, out, "9", "2", "2"});
    // The progress text is padded with 55 spaces and ended by "\r\n" before the error, so it stays
    // on the console as its own line.
    EXPECT_EQ(result.out, kBanner + echo(in, out, "Class", "2", "2") + report(1, 1, "100.00") +
                              "... Updating Header ..." + std::string(55, ' ') + "\r\nFile extension of " + out +
                              " is not .las\n");
    EXPECT_EQ(result.status, 255);
}

TEST(FilterPass, prints_the_report_right_aligned) {
    LasFile input;
    input.header.point_count = 1000;
    // Intensity cycles through 0 to 3, so the 3-to-3 range on attribute 4 keeps 250 of the 1000
    // points, which is 25.00%.
    for (int k = 0; k < 1000; ++k) input.points.push_back(make_point(k, 0, 0, static_cast<uint16_t>(k % 4), 0x09, 1, 0, 0, 1, 0));
    ScratchDir dir;
    const std::string in = dir.write("in.las", lasfix::file_bytes(input)), out = dir.file("out.las");
    const auto result = run_tamsift({in, out, "4", "3", "3"});
    // The exact spacing checks that each number is right-aligned in its column.
    EXPECT_NE(result.out.find("Input Records  :      1000\nOutput Records :       250\n% Retained     :        25.00\n\n"),
              std::string::npos)
        << result.out;
}

struct SelectionCase {
    const char *name;
    std::vector<Point> points;
    std::array<double, 3> scale, offset;
    std::vector<std::string> args; // attribute, min, max
    // These are indices into points. The predicate below compares them against a call counter.
    std::vector<std::size_t> kept; // indices of the retained points
};

TEST(FilterPass, keeps_the_records_each_range_selects) {
    const auto with_x = [](std::initializer_list<int32_t> xs) {
        std::vector<Point> points;
        for (int32_t x : xs) points.push_back(make_point(x, 0, 0, 0, 0x09, 1, 0, 0, 0, 0.0));
        return points;
    };
    // User value = raw * scale + offset. With scale 0.5 and offset 100, 150..151 covers raw
    // 100..102. With scale 0.5 and bounds 0.75..10, raw 1 (0.5) fails and raw 2 (1.0) passes. With
    // scale -0.01, raw -150 and -200 map to 1.5 and 2.0.
    const std::vector<SelectionCase> cases = {
        {"bitfield 0xC9 is return 1 of 1", {make_point(0, 0, 0, 0, 0xC9, 1, 0, 0, 0, 0), make_point(0, 0, 0, 0, 0x12, 1, 0, 0, 0, 0)},
         {0.01, 0.01, 0.01}, {0, 0, 0}, {"5", "1", "1"}, {0}},
        {"bitfield 0xC9 scans in direction 1", {make_point(0, 0, 0, 0, 0xC9, 1, 0, 0, 0, 0), make_point(0, 0, 0, 0, 0x12, 1, 0, 0, 0, 0)},
         {0.01, 0.01, 0.01}, {0, 0, 0}, {"7", "1", "1"}, {0}},
        {"scan angle byte 0xF1 is -15", {make_point(0, 0, 0, 0, 9, 1, -15, 0, 0, 0), make_point(0, 0, 0, 0, 9, 1, 15, 0, 0, 0)},
         {0.01, 0.01, 0.01}, {0, 0, 0}, {"10", "-15", "-15"}, {0}},
        {"scale 0.5 and offset 100: 150..151 is raw 100..102", with_x({99, 100, 101, 102, 103}), {0.5, 1, 1}, {100, 0, 0},
         {"1", "150", "151"}, {1, 2, 3}},
        {"a genuine fractional raw bound stays fractional", with_x({1, 2}), {0.5, 1, 1}, {0, 0, 0}, {"1", "0.75", "10"}, {1}},
        {"the point at exactly 1000.23 is kept", with_x({22, 23, 24}), {0.01, 1, 1}, {1000, 0, 0},
         {"1", "1000.23", "1000.23"}, {1}},
        {"the point at exactly 512345.67 is kept", with_x({1234566, 1234567, 1234568}), {0.01, 1, 1}, {500000, 0, 0},
         {"1", "512345.67", "512345.67"}, {1}},
        {"a negative scale honours the real-world range", with_x({-100, -150, -200, -250}), {-0.01, 1, 1}, {0, 0, 0},
         {"1", "1.5", "2"}, {1, 2}},
        {"a zero scale keeps all when the offset is in range", with_x({-7, 0, 7}), {0, 1, 1}, {40, 0, 0},
         {"1", "40", "40"}, {0, 1, 2}},
    };
    for (const SelectionCase &c : cases) {
        SCOPED_TRACE(c.name);
        LasFile input;
        input.header.format = 1;
        input.header.scale = c.scale;
        input.header.offset = c.offset;
        input.points = c.points;
        ScratchDir dir;
        const std::string in = dir.write("in.las", lasfix::file_bytes(input)), out = dir.file("out.las");
        std::vector<std::string> args = {in, out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = run_tamsift(args);
        ASSERT_EQ(result.status, 0) << result.out;
        // The counter matches kept only if the predicate is called once per input point, in input
        // order.
        std::size_t index = 0;
        outputcheck::expect_filtered_copy(input, lasfix::read_bytes(out), [&](const Point &) {
            return std::find(c.kept.begin(), c.kept.end(), index++) != c.kept.end();
        });
    }
}

// With a zero X scale, every point's X equals the offset, 40. A range of 41 to 50 therefore
// rejects them all, and the run fails with status 255.
TEST(FilterPass, zero_scale_with_the_offset_out_of_range_keeps_nothing) {
    LasFile input;
    input.header.scale = {0.0, 0.01, 0.01};
    input.header.offset = {40, 0, 0};
    input.points = {make_point(0, 0, 0, 0, 9, 1, 0, 0, 0, 0)};
    ScratchDir dir;
    const std::string in = dir.write("in.las", lasfix::file_bytes(input)), out = dir.file("out.las");
    const auto result = run_tamsift({in, out, "1", "41", "50"});
    EXPECT_EQ(result.out, kBanner + echo(in, out, "X", "41", "50") + report(1, 0, "0.00") + kNoPoints);
    EXPECT_EQ(result.status, 255);
}

TEST(FilterPass, a_nan_gps_time_never_qualifies) {
    LasFile input;
    input.header.format = 3;
    input.points = {make_point(0, 0, 0, 0, 9, 1, 0, 0, 0, std::numeric_limits<double>::quiet_NaN()),
                    make_point(1, 1, 1, 0, 9, 1, 0, 0, 0, 5.0)};
    ScratchDir dir;
    const std::string in = dir.write("in.las", lasfix::file_bytes(input)), out = dir.file("out.las");
    // The range easily covers 5.0. A NaN compares false against both bounds, so the first point
    // cannot pass.
    ASSERT_EQ(run_tamsift({in, out, "13", "-100000000", "100000000"}).status, 0);
    outputcheck::expect_filtered_copy(input, lasfix::read_bytes(out), [](const Point &p) { return p.gps_time == 5.0; });
}

TEST(FilterPass, filters_every_whole_record_whatever_the_declared_count) {
    LasFile input;
    // The header declares 2 points, but six whole records follow, each passing the class-2 range,
    // so the report reads 6 of 2, which is 300.00.
    input.header.point_count = 2;
    for (int k = 0; k < 6; ++k) input.points.push_back(make_point(k, 0, 0, 0, 9, 2, 0, 0, 0, 0));
    input.trailing = Bytes(19, 0x02); // a partial record, never compared
    ScratchDir dir;
    const std::string in = dir.write("in.las", lasfix::file_bytes(input)), out = dir.file("out.las");
    const auto result = run_tamsift({in, out, "9", "2", "2"});
    EXPECT_EQ(result.out, kBanner + echo(in, out, "Class", "2", "2") + report(2, 6, "300.00") + updated(out));
    LasFile expected = input;
    // The trailing partial record is not expected in the output, so it is removed from the
    // reference before comparing.
    expected.trailing.clear();
    outputcheck::expect_filtered_copy(expected, lasfix::read_bytes(out), [](const Point &) { return true; });
}

TEST(FilterPass, nothing_retained_removes_the_output) {
    const struct {
        const char *name;
        uint32_t offset_to_data;
        std::vector<std::string> range;
    } cases[] = {
        {"every record out of range", 227, {"9", "200", "255"}},
        {"OffsetToData at the end of the file", 227 + 2 * 20, {"9", "0", "255"}},
        {"OffsetToData past the end of the file", 1000000, {"9", "0", "255"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LasFile input;
        input.points = {make_point(1, 1, 1, 0, 9, 2, 0, 0, 0, 0), make_point(2, 2, 2, 0, 9, 3, 0, 0, 0, 0)};
        Bytes bytes = lasfix::file_bytes(input);
        // This overwrites the OffsetToData field, in little-endian byte order, inside the bytes
        // file_bytes produced.
        veltrax::store_le<uint32_t>(bytes.data() + offsetof(LAS12Header, OffsetToData), c.offset_to_data);
        ScratchDir dir;
        const std::string in = dir.write("in.las", bytes), out = dir.file("out.las");
        const auto result = run_tamsift({in, out, c.range[0], c.range[1], c.range[2]});
        EXPECT_EQ(result.out, kBanner + echo(in, out, "Class", c.range[1], c.range[2]) + report(2, 0, "0.00") + kNoPoints);
        EXPECT_EQ(result.status, 255);
        EXPECT_FALSE(testsupport::file_exists(out));
    }
}

// The refusal is known from the header alone: the output name is left
// exactly as it was, and an output that cannot be opened is still the first
// thing reported.
TEST(FilterPass, gps_time_on_records_without_it_is_refused_leaving_the_output_name_as_it_was) {
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    for (const uint8_t format : {0, 2})
        for (const bool earlier_file : {false, true}) {
            SCOPED_TRACE(testing::Message() << "format " << int(format) << (earlier_file ? ", an earlier file" : ""));
            LasFile input;
            input.header.format = format;
            input.vlr_bytes = Bytes(40, 0x11);
            input.points = {make_point(1, 1, 1, 0, 9, 2, 0, 0, 0, 0)};
            ScratchDir dir;
            const Bytes bytes = lasfix::file_bytes(input);
            const std::string in = dir.write("in.las", bytes), out = dir.file("out.las");
            // A file already under the output name must survive the refusal unchanged, just as no
            // file may appear when there was none.
            if (earlier_file) lasfix::write_bytes(out, earlier);
            const auto result = run_tamsift({in, out, "13", "0", "1"});
            EXPECT_EQ(result.out, kBanner + echo(in, out, "GPS Time", "0", "1") + "\nInput file (" + in +
                                      ") does not carry GPS Time Information (Attribute 13)\n\n");
            EXPECT_EQ(result.status, 255);
            if (earlier_file) EXPECT_EQ(lasfix::read_bytes(out), earlier);
            else EXPECT_FALSE(testsupport::file_exists(out));
            EXPECT_EQ(lasfix::read_bytes(in), bytes);

            // The output's directory does not exist, so the open fails, and that error must appear
            // instead of the GPS refusal, followed by the usage text.
            const std::string unopenable = dir.file("no/such/dir/out.las");
            const auto first = run_tamsift({in, unopenable, "13", "0", "1"});
            EXPECT_EQ(first.out, kBanner + echo(in, unopenable, "GPS Time", "0", "1") + "\nCannot open output LAS file " +
                                     unopenable + " for writing\n\n" + kUsage);
            EXPECT_EQ(first.status, 255);
        }
}

// Each case's header has no record layout the tool accepts. The tool prints the validator's
// message, if there is one, and then reports 1 record in and 0 out.
TEST(FilterPass, a_file_without_a_record_layout_ends_with_no_points) {
    const struct {
        const char *name;
        uint8_t minor, format;
        uint16_t length;
        std::string validator_message;
    } cases[] = {
        {"LAS 1.1 with point format 3 (class 0)", 1, 3, 34, ""},
        {"LAS 1.3 (rejected)", 3, 1, 28, "\nCannot handle las files of version 1.3\n"},
        {"extra bytes per record (rejected)", 2, 3, 61,
         "\nData format of %s (3) is incompatible with Length of Data Record (61)\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LasFile input;
        input.header.version_minor = c.minor;
        input.header.format = c.format;
        input.header.record_length = c.length;
        input.points = {make_point(1, 1, 1, 0, 9, 2, 0, 0, 0, 0)};
        ScratchDir dir;
        const std::string in = dir.write("in.las", lasfix::file_bytes(input)), out = dir.file("out.las");
        std::string message = c.validator_message;
        // The validator message names the input path, which is only known once the scratch file
        // exists.
        if (const auto at = message.find("%s"); at != std::string::npos) message.replace(at, 2, in);
        const auto result = run_tamsift({in, out, "9", "0", "255"});
        EXPECT_EQ(result.out, kBanner + echo(in, out, "Class", "0", "255") + message + report(1, 0, "0.00") + kNoPoints);
        EXPECT_EQ(result.status, 255);
        EXPECT_FALSE(testsupport::file_exists(out));
    }
}

} // namespace
