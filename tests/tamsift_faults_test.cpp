// Tamsift on hostile inputs and failing outputs: the input is never modified,
// no corrupt output is left behind a failure, and every failure says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>

#include "las_bytes.h"
#include "output_check.h"
#include "paths.h"
#include "transcript.h"

using lasfix::Bytes;
using lasfix::LasFile;
using lasfix::Point;
using namespace transcript;
using testsupport::ScratchDir;

namespace {

TEST(Faults, the_same_file_as_input_and_output_is_refused_untouched) {
    ScratchDir dir;
    const Bytes bytes = lasfix::file_bytes(two_points());
    const std::string in = dir.write("in.las", bytes);
    std::filesystem::create_hard_link(in, dir.file("hard.las"));
    std::filesystem::create_directory(dir.file("sub"));
    std::vector<std::string> outs = {in, dir.path() + "/sub/../in.las", dir.file("hard.las")};
    // On Windows the temporary directory may lie on another drive than the
    // current one, and no relative path leads there.
    if (const std::string relative = std::filesystem::relative(in).string(); !relative.empty()) outs.push_back(relative);
    // Windows has symbolic links only for those allowed to make them.
    if (!testsupport::kWindows) {
        std::filesystem::create_symlink(in, dir.file("link.las"));
        outs.push_back(dir.file("link.las"));
    }
    for (const std::string &out : outs) {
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
        // Windows opens no directory as a file: the first check refuses it.
        {"input is a directory", in_dir, dir.file("out.las"),
         testsupport::kWindows ? "Unable to open file %i in file_access()\n\nFile %i does NOT exist\n"
                                 "\nCannot open input LAS file %i for reading\n\n" + kUsage
                               : "\n%i is not a valid .las file\n\n\nCannot read input LAS file %i\n\n",
         Left::nothing},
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

// A run bound to fail before it keeps a record (an input that is refused or
// holds no whole record), or whose output name the header update refuses,
// leaves an earlier file of the output's name as it was, with the console
// text of the same run where no such file exists.
TEST(Faults, a_run_that_cannot_succeed_leaves_an_earlier_file_of_the_output_name) {
    ScratchDir dir;
    const Bytes two = lasfix::file_bytes(two_points());
    Bytes no_records = two;
    no_records.resize(veltrax::load_le<uint32_t>(two.data() + offsetof(LAS12Header, OffsetToData)) + 5);
    const struct {
        const char *name;
        std::string in, out;
    } cases[] = {
        {"an input of another LAS version", testsupport::real_sample("laspy_simple1_3.las"), dir.file("out.las")},
        {"an input that is not LAS", dir.write("text.las", Bytes(500, 'x')), dir.file("out.las")},
        {"an input without a whole record", dir.write("short.las", no_records), dir.file("out.las")},
        {"an output of another extension", dir.write("in.las", two), dir.file("out.dat")},
        {"an output of the extension in capitals", dir.file("in.las"), dir.file("OUT.LAS")},
    };
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes input = lasfix::read_bytes(c.in);
        const auto alone = run_tamsift({c.in, c.out, "9", "0", "255"});
        EXPECT_EQ(alone.status, 255);
        ASSERT_FALSE(testsupport::file_exists(c.out));
        lasfix::write_bytes(c.out, earlier);
        const auto over = run_tamsift({c.in, c.out, "9", "0", "255"});
        EXPECT_EQ(over.out, alone.out);
        EXPECT_EQ(over.status, 255);
        EXPECT_EQ(lasfix::read_bytes(c.out), earlier);
        EXPECT_EQ(lasfix::read_bytes(c.in), input);
        std::filesystem::remove(veltrax::platform::path_of(c.out.c_str()));
    }
}

// The bytes of `path` from `at`, at most `n` of them.
Bytes read_range(const std::string &path, uint64_t at, std::size_t n) {
    Bytes bytes(n);
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(at));
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(n));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// Sparse inputs whose records lie at OffsetToData 2^31 and, in a file larger
// than 4 GiB, at 2^32 - 1, the largest OffsetToData there is: the record kept
// is the second, wholly past the mark. Between the header's first megabytes
// and the records' block the input is one hole, and so must the output be,
// since the program turns all-zero blocks into holes: so comparing those
// megabytes and the last blocks, and finding no data between, compares the
// whole files.
TEST(Faults, records_past_two_and_four_gibibytes_are_filtered_and_the_output_stays_sparse) {
    ScratchDir dir;
    std::error_code error;
    if (std::filesystem::space(dir.path(), error).available < 20'000'000'000u || error)
        GTEST_SKIP() << "fewer than 20 GB free in " << dir.path();
    constexpr uint64_t kBlock = 4096, kHead = uint64_t{2} << 20;
    for (const uint32_t offset_to_data : {uint32_t{1} << 31, uint32_t{0xFFFFFFFF}}) {
        SCOPED_TRACE(offset_to_data);
        LasFile input = two_points();
        std::swap(input.points[0], input.points[1]);
        input.header.offset_to_data = offset_to_data;
        input.header.vlr_count = 1;
        input.vlr_bytes = Bytes(54, 0x3C);
        const auto header = lasfix::header_bytes(input);
        const Bytes records = lasfix::record_bytes(input);
        const std::string in = dir.file("in.las"), out = dir.file("out.las");
        {
            std::ofstream file(in, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char *>(header.data()), static_cast<std::streamsize>(header.size()));
            file.write(reinterpret_cast<const char *>(input.vlr_bytes.data()),
                       static_cast<std::streamsize>(input.vlr_bytes.size()));
            file.seekp(static_cast<std::streamoff>(offset_to_data));
            file.write(reinterpret_cast<const char *>(records.data()), static_cast<std::streamsize>(records.size()));
            ASSERT_TRUE(file.good());
        }
        const uint64_t size = uint64_t{offset_to_data} + records.size();
        const uint64_t tail = offset_to_data / kBlock * kBlock;
        // Where the system does not tell where data lies (Windows), the
        // files are compared by their ends and size alone.
        const bool holes_reported = testsupport::next_data(in, kBlock).has_value();
        if (holes_reported && *testsupport::next_data(in, kBlock) < tail)
            GTEST_SKIP() << "the file system reports no holes";
        const Bytes in_head = read_range(in, 0, kHead), in_tail = read_range(in, tail, size - tail);

        const auto result = run_tamsift({in, out, "9", "2", "2"});
        EXPECT_EQ(result.out, kBanner + echo(in, out, "Class", "2", "2") + report(2, 1, "50.00") + updated(out));
        ASSERT_EQ(result.status, 0);

        EXPECT_EQ(std::filesystem::file_size(in), size);
        if (holes_reported) {
            EXPECT_GE(*testsupport::next_data(in, kBlock), tail);
        }
        EXPECT_EQ(read_range(in, 0, kHead), in_head);
        EXPECT_EQ(read_range(in, tail, size - tail), in_tail);

        // The output: the header and the VLR, a hole, then the kept record.
        LasFile kept = input;
        kept.points.erase(kept.points.begin());
        kept.header.point_count = 1;
        kept.header.points_by_return = {1, 0, 0, 0, 0};
        for (std::size_t axis = 0; axis < 3; ++axis)
            kept.header.max[axis] = kept.header.min[axis] =
                outputcheck::attribute_of(kept.points[0], static_cast<int>(axis) + 1, kept.header);
        Bytes head = in_head;
        const auto kept_header = lasfix::header_bytes(kept);
        std::copy(kept_header.begin(), kept_header.end(), head.begin());
        Bytes expected_tail(offset_to_data - tail, 0);
        const Bytes kept_record = lasfix::record_bytes(kept);
        expected_tail.insert(expected_tail.end(), kept_record.begin(), kept_record.end());

        EXPECT_EQ(std::filesystem::file_size(out), uint64_t{offset_to_data} + kept_record.size());
        if (holes_reported) {
            EXPECT_LT(testsupport::allocated_bytes(out).value(), 4 * kHead) << "zeros written instead of a hole";
            EXPECT_GE(testsupport::next_data(out, kHead).value(), tail) << "data between the header and the records";
        }
        EXPECT_EQ(read_range(out, 0, kHead), head);
        EXPECT_EQ(read_range(out, tail, 2 * kBlock), expected_tail);
        std::filesystem::remove(in);
        std::filesystem::remove(out);
    }
}

TEST(Faults, no_points_retained_removes_the_file_written_and_never_a_device) {
    ScratchDir dir;
    const Bytes bytes = lasfix::file_bytes(two_points());
    const std::string in = dir.write("in.las", bytes), link = dir.file("link.las"), target = dir.file("target.las");
    // Windows makes symbolic links only for those allowed to (and Wine not
    // at all): where it cannot, that case is left out.
    std::error_code no_link;
    std::filesystem::create_symlink(target, link, no_link);
    const struct {
        const char *name;
        std::string out;
        std::function<void()> expect_left;
        bool runs;
    } cases[] = {
        {"a plain path", dir.file("out.las"), [&] { EXPECT_FALSE(testsupport::file_exists(dir.file("out.las"))); },
         true},
        {"a symbolic link to a new file", link,
         [&] {
             EXPECT_TRUE(std::filesystem::is_symlink(link));
             EXPECT_FALSE(testsupport::file_exists(target));
         },
         !no_link},
        {"/dev/null", "/dev/null", [] { EXPECT_TRUE(std::filesystem::is_character_file("/dev/null")); },
         !testsupport::kWindows},
    };
    for (const auto &c : cases) {
        if (!c.runs) continue;
        SCOPED_TRACE(c.name);
        const auto result = run_tamsift({in, c.out, "9", "7", "7"});
        EXPECT_EQ(result.out, kBanner + echo(in, c.out, "Class", "7", "7") + report(2, 0, "0.00") + kNoPoints);
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(lasfix::read_bytes(in), bytes);
        c.expect_left();
    }
}

// The header update refuses an output name that does not end in .las, after
// the records are written, and ends the process: the file goes with it.
TEST(Faults, a_failed_header_update_leaves_no_output) {
    ScratchDir dir;
    const Bytes bytes = lasfix::file_bytes(two_points());
    const std::string in = dir.write("in.las", bytes), out = dir.file("out.dat");
    const auto result = run_tamsift({in, out, "9", "0", "255"});
    EXPECT_EQ(result.out, kBanner + echo(in, out, "Class", "0", "255") + report(2, 2, "100.00") + kUpdating +
                              "\nFile extension of " + out + " is not .las\n");
    EXPECT_EQ(result.status, 255);
    EXPECT_FALSE(testsupport::file_exists(out));
    EXPECT_EQ(lasfix::read_bytes(in), bytes);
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
