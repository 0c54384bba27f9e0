// Tamsift on hostile inputs and failing outputs: the input is never modified,
// no corrupt output is left behind a failure, and every failure says so.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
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
    const std::string relative = std::filesystem::relative(in).string();
    for (const std::string &out :
         {in, relative, dir.path() + "/sub/../in.las", dir.file("link.las"), dir.file("hard.las")}) {
        SCOPED_TRACE(out);
        const auto result = run_tamsift({in, out, "9", "2", "2"});
        EXPECT_EQ(result.out, kBanner + echo(in, out, "Class", "2", "2") + "\nSame file name (" + out +
                                  ") has been specified twice\n");
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(lasfix::read_bytes(in), bytes);
    }
}

// Every length from 0 to the whole file, with the outcome the rules give it:
// check_las reads up to the record length at bytes 105-106, so a file of
// fewer than 107 bytes is no LAS file to it; the filter pass refuses any file
// shorter than its 227-byte header; past that, the whole records after
// OffsetToData are filtered, and none means no points retained.
TEST(Faults, every_truncation_of_a_valid_file_is_refused_or_filtered_by_the_rules) {
    LasFile whole = two_points();
    whole.header.vlr_count = 1;
    whole.vlr_bytes = Bytes(10, 0x5A);
    const Bytes bytes = lasfix::file_bytes(whole);
    const std::size_t data_at = 227 + whole.vlr_bytes.size(), length = sizeof(LAS12fm1);
    ASSERT_EQ(bytes.size(), data_at + 2 * length);

    ScratchDir dir;
    const std::string in = dir.file("in.las"), out = dir.file("out.las");
    for (std::size_t size = 0; size <= bytes.size(); ++size) {
        SCOPED_TRACE(testing::Message() << size << " bytes");
        const Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        lasfix::write_bytes(in, cut);
        const std::size_t records = size < data_at ? 0 : (size - data_at) / length;
        std::string expected = kBanner + echo(in, out, "Class", "0", "255");
        if (size < 107) expected += "\n" + in + " is not a valid .las file\n\n";
        if (size < 227) expected += "\nInput LAS file " + in + " is shorter than its 227-byte header\n\n";
        else if (records == 0) expected += report(2, 0, "0.00") + kNoPoints;
        else expected += report(2, records, records == 1 ? "50.00" : "100.00") + updated(out);

        const auto result = run_tamsift({in, out, "9", "0", "255"});
        EXPECT_EQ(result.out, expected);
        EXPECT_EQ(result.status, records == 0 ? 255 : 0);
        EXPECT_EQ(lasfix::read_bytes(in), cut);
        if (records == 0) {
            EXPECT_FALSE(testsupport::file_exists(out));
            continue;
        }
        LasFile kept = whole;
        kept.header.point_count = 2;
        kept.points.resize(records);
        outputcheck::expect_filtered_copy(kept, lasfix::read_bytes(out), [](const Point &) { return true; });
        std::filesystem::remove(out);
    }
}

TEST(Faults, an_offset_to_data_inside_the_header_is_refused_without_output) {
    Bytes bytes = lasfix::file_bytes(two_points());
    veltrax::store_le<uint32_t>(bytes.data() + offsetof(LAS12Header, OffsetToData), 200);
    ScratchDir dir;
    const std::string in = dir.write("in.las", bytes), out = dir.file("out.las");
    const auto result = run_tamsift({in, out, "9", "2", "2"});
    EXPECT_EQ(result.out, kBanner + echo(in, out, "Class", "2", "2") + "\nOffsetToData of input LAS file " + in +
                              " lies inside its 227-byte header\n\n");
    EXPECT_EQ(result.status, 255);
    EXPECT_FALSE(testsupport::file_exists(out));
    EXPECT_EQ(lasfix::read_bytes(in), bytes);
}

TEST(Faults, an_unusable_input_or_output_path_fails_and_leaves_both_as_they_were) {
    ScratchDir dir;
    const Bytes bytes = lasfix::file_bytes(two_points());
    const std::string in = dir.write("in.las", bytes), in_dir = dir.file("indir.las"), out_dir = dir.file("adir.las");
    std::filesystem::create_directory(in_dir);
    std::filesystem::create_directory(out_dir);
    enum class Left { nothing, empty_directory, device };
    const struct {
        const char *name;
        std::string in, out;
        std::string messages; // "%i" stands for the input's path, "%o" for the output's
        Left left;
    } cases[] = {
        {"output in a directory that does not exist", in, dir.file("no/such/dir/out.las"),
         "\nCannot open output LAS file %o for writing\n\n" + kUsage, Left::nothing},
        {"output path is a directory", in, out_dir, "\nCannot open output LAS file %o for writing\n\n" + kUsage,
         Left::empty_directory},
        {"output on a full disk", in, "/dev/full", "\nCannot write output LAS file %o\n\n", Left::device},
        {"input is a directory", in_dir, dir.file("out.las"),
         "\n%i is not a valid .las file\n\n\nCannot read input LAS file %i\n\n", Left::nothing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.left == Left::device && !testsupport::file_exists(c.out)) continue; // no such device here
        std::string messages = c.messages;
        for (std::size_t at; (at = messages.find("%i")) != std::string::npos;) messages.replace(at, 2, c.in);
        for (std::size_t at; (at = messages.find("%o")) != std::string::npos;) messages.replace(at, 2, c.out);
        const auto result = run_tamsift({c.in, c.out, "9", "2", "2"});
        EXPECT_EQ(result.out, kBanner + echo(c.in, c.out, "Class", "2", "2") + messages);
        EXPECT_EQ(result.status, 255);
        if (c.in == in) EXPECT_EQ(lasfix::read_bytes(in), bytes);
        else EXPECT_TRUE(std::filesystem::is_empty(c.in));
        switch (c.left) {
        case Left::nothing: EXPECT_FALSE(testsupport::file_exists(c.out)); break;
        case Left::empty_directory: EXPECT_TRUE(std::filesystem::is_directory(c.out) && std::filesystem::is_empty(c.out)); break;
        case Left::device: EXPECT_TRUE(std::filesystem::is_character_file(c.out)); break;
        }
    }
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
