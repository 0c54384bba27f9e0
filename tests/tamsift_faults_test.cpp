// Tamsift on hostile inputs and failing outputs: the input is never modified,
// no corrupt output is left behind a failure, and every failure says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "las_bytes.h"
#include "output_check.h"
#include "transcript.h"

using lasfix::Bytes;
using lasfix::LasFile;
using lasfix::Point;
using namespace transcript;
using testsupport::ScratchDir;

namespace {

LasFile two_points() {
    LasFile input;
    input.header.format = 1;
    Point ground, other;
    ground.classification = 2;
    ground.x = 5;
    other.classification = 1;
    input.points = {ground, other};
    return input;
}

TEST(Faults, the_same_file_as_input_and_output_is_refused_untouched) {
    ScratchDir dir;
    const Bytes bytes = lasfix::file_bytes(two_points());
    const std::string in = dir.write("in.las", bytes);
    std::filesystem::create_symlink(in, dir.file("link.las"));
    std::filesystem::create_hard_link(in, dir.file("hard.las"));
    std::filesystem::create_directory(dir.file("sub"));
    for (const std::string &out : {in, dir.path() + "/sub/../in.las", dir.file("link.las"), dir.file("hard.las")}) {
        SCOPED_TRACE(out);
        const auto result = run_tamsift({in, out, "9", "2", "2"});
        EXPECT_EQ(result.out, kBanner + echo(in, out, "Class", "2", "2") + "\nSame file name (" + out +
                                  ") has been specified twice\n");
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(lasfix::read_bytes(in), bytes);
    }
}

TEST(Faults, a_short_or_self_overlapping_input_is_refused_without_output) {
    const Bytes valid = lasfix::file_bytes(two_points());
    Bytes overlapping = valid;
    veltrax::store_le<uint32_t>(overlapping.data() + offsetof(LAS12Header, OffsetToData), 200);
    const struct {
        const char *name;
        Bytes bytes;
        std::string messages; // "%s" stands for the input's path
    } cases[] = {
        {"header cut at 150 bytes", Bytes(valid.begin(), valid.begin() + 150),
         "\nInput LAS file %s is shorter than its 227-byte header\n\n"},
        {"header cut at 226 bytes", Bytes(valid.begin(), valid.begin() + 226),
         "\nInput LAS file %s is shorter than its 227-byte header\n\n"},
        {"empty file", Bytes{}, "\n%s is not a valid .las file\n\n\nInput LAS file %s is shorter than its 227-byte header\n\n"},
        {"OffsetToData inside the header", overlapping, "\nOffsetToData of input LAS file %s lies inside its 227-byte header\n\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string in = dir.write("in.las", c.bytes), out = dir.file("out.las");
        std::string messages = c.messages;
        for (std::size_t at; (at = messages.find("%s")) != std::string::npos;) messages.replace(at, 2, in);
        const auto result = run_tamsift({in, out, "9", "2", "2"});
        EXPECT_EQ(result.out, kBanner + echo(in, out, "Class", "2", "2") + messages);
        EXPECT_EQ(result.status, 255);
        EXPECT_FALSE(testsupport::file_exists(out));
        EXPECT_EQ(lasfix::read_bytes(in), c.bytes);
    }
}

TEST(Faults, an_output_that_cannot_be_opened_is_reported_with_usage) {
    ScratchDir dir;
    const std::string in = dir.write("in.las", lasfix::file_bytes(two_points()));
    std::filesystem::create_directory(dir.file("adir.las"));
    for (const std::string &out : {dir.file("no/such/dir/out.las"), dir.file("adir.las")}) {
        SCOPED_TRACE(out);
        const auto result = run_tamsift({in, out, "9", "2", "2"});
        EXPECT_EQ(result.out, kBanner + echo(in, out, "Class", "2", "2") + "\nCannot open output LAS file " + out +
                                  " for writing\n\n" + kUsage);
        EXPECT_EQ(result.status, 255);
    }
}

TEST(Faults, a_full_disk_is_a_failure_and_the_device_survives) {
    if (!testsupport::file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ScratchDir dir;
    const std::string in = dir.write("in.las", lasfix::file_bytes(two_points()));
    const auto result = run_tamsift({in, "/dev/full", "9", "2", "2"});
    EXPECT_EQ(result.out, kBanner + echo(in, "/dev/full", "Class", "2", "2") +
                              "\nCannot write output LAS file /dev/full\n\n");
    EXPECT_EQ(result.status, 255);
    EXPECT_TRUE(testsupport::file_exists("/dev/full"));
}

TEST(Faults, no_points_retained_never_removes_a_device) {
    ScratchDir dir;
    const std::string in = dir.write("in.las", lasfix::file_bytes(two_points()));
    const auto result = run_tamsift({in, "/dev/null", "9", "7", "7"});
    EXPECT_TRUE(result.out.ends_with(kNoPoints));
    EXPECT_EQ(result.status, 255);
    EXPECT_TRUE(testsupport::file_exists("/dev/null"));
}

TEST(Faults, the_variable_length_records_are_copied_verbatim) {
    LasFile input = two_points();
    input.header.vlr_count = 2;
    input.vlr_bytes = Bytes(5000, 0);
    for (std::size_t k = 0; k < input.vlr_bytes.size(); k += 7) input.vlr_bytes[k] = static_cast<unsigned char>(k);
    input.vlr_bytes.resize(input.vlr_bytes.size() + 3 * 1024 * 1024, 0); // a long run of zeros
    input.vlr_bytes.push_back(0x42);
    ScratchDir dir;
    const std::string in = dir.write("in.las", lasfix::file_bytes(input)), out = dir.file("out.las");
    ASSERT_EQ(run_tamsift({in, out, "9", "2", "2"}).status, 0);
    outputcheck::expect_filtered_copy(input, lasfix::read_bytes(out), [](const Point &p) { return p.classification == 2; });
}

TEST(Faults, a_header_declaring_no_points_prints_the_share_of_the_records_read) {
    LasFile input = two_points();
    input.header.point_count = 0;
    ScratchDir dir;
    const std::string in = dir.write("in.las", lasfix::file_bytes(input)), out = dir.file("out.las");
    auto result = run_tamsift({in, out, "9", "2", "2"});
    EXPECT_EQ(result.out, kBanner + echo(in, out, "Class", "2", "2") + report(0, 1, "50.00") + updated(out));

    result = run_tamsift({in, out, "9", "7", "7"});
    EXPECT_EQ(result.out, kBanner + echo(in, out, "Class", "7", "7") + report(0, 0, "0.00") + kNoPoints);
}

TEST(Faults, a_count_above_two_to_the_31_prints_unsigned) {
    LasFile input = two_points();
    input.header.point_count = 3000000000u;
    ScratchDir dir;
    const std::string in = dir.write("in.las", lasfix::file_bytes(input)), out = dir.file("out.las");
    const auto result = run_tamsift({in, out, "9", "2", "2"});
    EXPECT_NE(result.out.find("Input Records  : 3000000000\n"), std::string::npos) << result.out;
}

TEST(Faults, arguments_of_any_length_are_echoed_whole) {
    ScratchDir dir;
    const std::string in = dir.write(std::string(200, 'i') + ".las", lasfix::file_bytes(two_points()));
    const std::string out = dir.file(std::string(200, 'o') + ".las");
    const std::string min = "0000000000000000000000000000000000000000000000000000000000000000000000000000000002";
    const auto result = run_tamsift({in, out, "9", min, "2"});
    EXPECT_EQ(result.out.substr(0, kBanner.size() + echo(in, out, "Class", "2", "2").size()),
              kBanner + echo(in, out, "Class", "2", "2"));
    EXPECT_EQ(result.status, 0);
}

} // namespace
