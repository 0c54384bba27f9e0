// Classification of LAS files and the messages of the file validators.
#include <gtest/gtest.h>

#include <filesystem>

#include "Veltrax_LiDAR.h"
#include "test_support.h"

using lasfix::Bytes;
using testsupport::ChildResult;
using testsupport::run_in_child;
using testsupport::ScratchDir;

namespace {

// Runs check_las in a child process so that its printed text and its status can both be compared;
// every rejection in these tests shows up as status 255 plus a message.
ChildResult classify(const std::string &path) {
    return run_in_child([&] { return check_las(path.c_str()); });
}

// Only the version bytes, point format and record length are set; the truncation cases below place
// them at byte 24 (major), 25 (minor), 104 (format) and 105-106 (record length).
Bytes las_bytes(uint8_t major, uint8_t minor, uint8_t format, uint16_t record_length) {
    lasfix::LasFile file;
    file.header.version_major = major;
    file.header.version_minor = minor;
    file.header.format = format;
    file.header.record_length = record_length;
    return lasfix::file_bytes(file);
}

// The major version is always 1 here; `minor`, `format` and `record_length` go into the file, and
// `expected_class` is the status check_las must return.
struct ClassCase {
    uint8_t minor, format;
    uint16_t record_length;
    int expected_class;
};

class AcceptedVersionAndFormat : public testing::TestWithParam<ClassCase> {};

// An accepted file must print nothing at all and report its class through the status.
TEST_P(AcceptedVersionAndFormat, yields_its_class_silently) {
    const ClassCase c = GetParam();
    ScratchDir dir;
    const std::string path = dir.write("tile.las", las_bytes(1, c.minor, c.format, c.record_length));
    const ChildResult result = classify(path);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, c.expected_class);
}

// For LAS 1.2 the class is 5 plus the format (format 3 gives 8); for 1.0 and 1.1 with formats 0
// and 1 it is 2*minor + format + 1 (1.1 format 1 gives 4). Lengths 20, 28, 26 and 34 go with
// formats 0 to 3.
INSTANTIATE_TEST_SUITE_P(EveryPair, AcceptedVersionAndFormat,
                         testing::Values(ClassCase{0, 0, 20, 1}, ClassCase{0, 1, 28, 2}, ClassCase{1, 0, 20, 3},
                                         ClassCase{1, 1, 28, 4}, ClassCase{2, 0, 20, 5}, ClassCase{2, 1, 28, 6},
                                         ClassCase{2, 2, 26, 7}, ClassCase{2, 3, 34, 8},
                                         // LAS 1.0 and 1.1 with formats 2 and 3: class 0, any length.
                                         ClassCase{0, 2, 26, 0}, ClassCase{0, 3, 7, 0}, ClassCase{1, 2, 0, 0},
                                         ClassCase{1, 3, 61, 0}));

struct RejectCase {
    const char *name;
    Bytes bytes;
    std::string message; // "%s" stands for the file's path
};

// Searches from the start after each replacement, so every "%s" in the message becomes the path.
std::string with_path(std::string message, const std::string &path) {
    for (std::size_t at; (at = message.find("%s")) != std::string::npos;) message.replace(at, 2, path);
    return message;
}

// `n` must not exceed the size of `bytes`.
Bytes prefix(const Bytes &bytes, std::size_t n) { return Bytes(bytes.begin(), bytes.begin() + n); }

// Returns a copy with the byte at `at` overwritten; `at` must lie inside `bytes`.
Bytes patched(Bytes bytes, std::size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
}

// v12 is a valid LAS 1.2 format 0 file (class 5), so each case breaks exactly one step. The
// cut-off cases fix the order of the steps: signature, major version, minor version, point format,
// record length. The major version is judged before the minor is read, and values above 9 print as
// ':', the character after '9' in ASCII.
TEST(CheckLas, rejects_each_failing_step_with_its_message) {
    const Bytes v12 = las_bytes(1, 2, 0, 20);
    const std::vector<RejectCase> cases = {
        {"signature is not LASF", patched(v12, 3, 'G'), "\n%s is not a valid .las file\n\n"},
        {"lower-case signature", patched(v12, 0, 'l'), "\n%s is not a valid .las file\n\n"},
        {"fewer than four bytes", Bytes{'L', 'A', 'S'}, "\n%s is not a valid .las file\n\n"},
        {"empty file", Bytes{}, "\n%s is not a valid .las file\n\n"},
        {"major version 0", las_bytes(0, 2, 0, 20), "\nCannot handle las files of version 0.x\n"},
        {"major version 2, minor unread", las_bytes(2, 7, 0, 20), "\nCannot handle las files of version 2.x\n"},
        {"minor version 3", las_bytes(1, 3, 0, 20), "\nCannot handle las files of version 1.3\n"},
        {"minor version 10 prints a colon", las_bytes(1, 10, 0, 20), "\nCannot handle las files of version 1.:\n"},
        {"point format 5", las_bytes(1, 2, 5, 20), "\nPointDataFormatID in %s is 5. Only 0, 1, 2, or 3 is accepted\n"},
        {"point format 10 prints a colon", las_bytes(1, 2, 10, 20),
         "\nPointDataFormatID in %s is :. Only 0, 1, 2, or 3 is accepted\n"},
        {"format 0 with length 22", las_bytes(1, 2, 0, 22),
         "\nData format of %s (0) is incompatible with Length of Data Record (22)\n"},
        {"format 3 with extra bytes", las_bytes(1, 2, 3, 61),
         "\nData format of %s (3) is incompatible with Length of Data Record (61)\n"},
        {"LAS 1.0 format 1 with length 20", las_bytes(1, 0, 1, 20),
         "\nData format of %s (1) is incompatible with Length of Data Record (20)\n"},
        {"LAS 1.1 format 0 with length 65535", las_bytes(1, 1, 0, 65535),
         "\nData format of %s (0) is incompatible with Length of Data Record (65535)\n"},
        // Files that end before a field: never judged on bytes that were not read.
        {"ends before the major version", prefix(v12, 24), "\n%s is not a valid .las file\n\n"},
        {"ends before the minor version", prefix(v12, 25), "\n%s is not a valid .las file\n\n"},
        {"ends after a bad major version", prefix(las_bytes(3, 0, 0, 20), 25),
         "\nCannot handle las files of version 3.x\n"},
        {"ends before the point format", prefix(v12, 104), "\n%s is not a valid .las file\n\n"},
        {"ends after a bad point format", prefix(las_bytes(1, 2, 4, 20), 105),
         "\nPointDataFormatID in %s is 4. Only 0, 1, 2, or 3 is accepted\n"},
        {"ends inside the record length", prefix(v12, 106), "\n%s is not a valid .las file\n\n"},
    };
    // Every case writes the same name, so the path substituted into each expected message is the
    // same.
    ScratchDir dir;
    for (const RejectCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("case.las", c.bytes);
        const ChildResult result = classify(path);
        EXPECT_EQ(result.out, with_path(c.message, path));
        // Whichever step fails, the status is 255.
        EXPECT_EQ(result.status, 255);
    }
}

// The record length is complete at byte 106, so a 107-byte LAS 1.2 format 3 file with length 34 is
// classed 8 without any point data.
TEST(CheckLas, needs_only_the_first_107_bytes) {
    ScratchDir dir;
    const std::string path = dir.write("short.las", prefix(las_bytes(1, 2, 3, 34), 107));
    EXPECT_EQ(classify(path).status, 8);
}

// The first line is file_access's own message, and the second is the does-NOT-exist text that
// error_msg prints in the ErrorMsg test below.
TEST(CheckLas, reports_a_missing_file_twice) {
    ScratchDir dir;
    const std::string path = dir.file("absent.las");
    const ChildResult result = classify(path);
    EXPECT_EQ(result.out, "Unable to open file " + path + " in file_access()\n\nFile " + path + " does NOT exist\n");
    EXPECT_EQ(result.status, 255);
}

// Removing every permission bit makes the open fail, and the output is then identical to that for
// a missing file.
TEST(CheckLas, reports_an_unreadable_file_as_missing) {
    if (testsupport::kWindows) GTEST_SKIP() << "Windows has no permission bits that stop a file's owner reading it";
    if (testsupport::permissions_ignored()) GTEST_SKIP() << "permissions do not stop root";
    ScratchDir dir;
    const std::string path = dir.write("locked.las", las_bytes(1, 2, 0, 20));
    std::filesystem::permissions(path, std::filesystem::perms::none);
    EXPECT_EQ(classify(path).out,
              "Unable to open file " + path + " in file_access()\n\nFile " + path + " does NOT exist\n");
}

// `status` is 5 for an accepted name, because the file's content is a valid LAS 1.2 format 0 file.
struct NameCase {
    const char *name;
    const char *message; // "%s" stands for the path
    int status;
};

// Only the last four characters count: if the first of them is not a dot, the dot message is
// printed; otherwise they must equal ".las" exactly. So ".LAS" and ".laz" fail on the extension,
// and "lasx" fails on the dot.
TEST(CheckLas, judges_the_name_by_its_last_four_characters) {
    const NameCase cases[] = {
        {"a.las", "", 5},
        {"points.LAS", "\nFile extension of %s is not .las\n", 255},
        {"points.lasx", "\nExtension of file %s should be preceeded by a dot (.)\n", 255},
        {"scan.laz", "\nFile extension of %s is not .las\n", 255},
    };
    ScratchDir dir;
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(c.name, las_bytes(1, 2, 0, 20));
        const ChildResult result = classify(path);
        EXPECT_EQ(result.out, with_path(c.message, path));
        EXPECT_EQ(result.status, c.status);
    }
}

// A name of four characters or fewer is too short, as ".las" is. The dot test again looks four
// characters from the end whatever the extension's length, so with "la" or "lass" the name
// "tile.las" fails on the extension and not the dot. Success prints nothing and returns 0.
TEST(CheckFileExtension, prints_one_message_per_failure) {
    const struct {
        const char *name, *extension, *message;
        int status;
    } cases[] = {
        {"a.las", "las", "", 0},
        {".las", "las", "\nFile name (.las) is too short\n", 255},
        {"las", "las", "\nFile name (las) is too short\n", 255},
        {"", "las", "\nFile name () is too short\n", 255},
        {"dir/x.lasx", "las", "\nExtension of file dir/x.lasx should be preceeded by a dot (.)\n", 255},
        {"dir.d/tile.LAS", "las", "\nFile extension of dir.d/tile.LAS is not .las\n", 255},
        {"tile.las", "la", "\nFile extension of tile.las is not .la\n", 255},
        {"tile.las", "lass", "\nFile extension of tile.las is not .lass\n", 255},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult result = run_in_child([&] { return check_file_extension(c.name, c.extension); });
        EXPECT_EQ(result.out, c.message);
        EXPECT_EQ(result.status, c.status);
    }
}

// A readable file gives status 0 with no output, so the text in the missing-file cases comes only
// from failures.
TEST(FileAccess, succeeds_silently_on_a_readable_file) {
    ScratchDir dir;
    const std::string path = dir.write("any.txt", Bytes{'x'});
    const ChildResult result = run_in_child([&] { return file_access(path.c_str()); });
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 0);
}

// Of the six codes from -1 to 4, exactly three print, each once, in this order; the rest print
// nothing.
TEST(ErrorMsg, prints_the_three_messages_and_nothing_else) {
    const ChildResult result = run_in_child([] {
        for (int i = -1; i <= 4; ++i) error_msg(i, "f.las");
        return 0;
    });
    EXPECT_EQ(result.out, "\nFile f.las does NOT exist\n\nFile f.las already exists\n"
                          "\nSame file name (f.las) has been specified twice\n");
}

} // namespace
