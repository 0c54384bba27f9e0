// File names as users type them: spaces and letters beyond ASCII, and on
// Windows the other spellings of one name (letter case, backslashes, drive
// letters, "..") that must be recognised as the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "output_check.h"
#include "paths.h"
#include "transcript.h"

using lasfix::Bytes;
using lasfix::LasFile;
using lasfix::Point;
using namespace transcript;
using testsupport::ScratchDir;

namespace {

// Each case names the input and the output differently. In the first two, the class 2 to 2 range
// keeps one of the two points, giving the report "2 in, 1 out, 50.00" and exit status 0. In the
// third, the class 7 range keeps nothing, so no output file may exist and the status is 255.
TEST(FileNames, spaces_and_letters_beyond_ascii_work_as_input_and_output) {
    const LasFile input = two_points();
    const struct {
        // in, out, min and max are passed to the tool exactly as written, so the spaces and
        // non-ASCII letters reach it unchanged.
        const char *in, *out, *min, *max;
        std::string tail; // after the echo; "%o" stands for the output's path
        bool written;
    } cases[] = {
        {"Höhe_été.las", "Boden Höhe.las", "2", "2", report(2, 1, "50.00") + updated("%o"), true},
        {"tile 7.las", "Höhe_été.las", "2", "2", report(2, 1, "50.00") + updated("%o"), true},
        {"Höhe été.las", "ничего 北.las", "7", "7", report(2, 0, "0.00") + kNoPoints, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.out);
        ScratchDir dir;
        // The input is written into a fresh scratch directory for each case, so an output named
        // like an earlier case's input never meets that file.
        const std::string in = dir.write(c.in, lasfix::file_bytes(input)), out = dir.file(c.out);
        std::string tail = c.tail;
        // The scratch directory's path is only known at run time, so the expected text carries a
        // marker that is swapped for the real output path here.
        if (const std::size_t at = tail.find("%o"); at != std::string::npos) tail.replace(at, 2, out);
        const auto result = run_tamsift({in, out, "9", c.min, c.max});
        EXPECT_EQ(result.out, kBanner + echo(in, out, "Class", c.min, c.max) + tail);
        EXPECT_EQ(result.status, c.written ? 0 : 255);
        // This is ASSERT rather than EXPECT so that a missing output stops the case before
        // read_bytes tries to open it.
        ASSERT_EQ(testsupport::file_exists(out), c.written);
        if (c.written)
            outputcheck::expect_filtered_copy(input, lasfix::read_bytes(out),
                                              [](const Point &p) { return p.classification == 2; });
    }
}

TEST(FileNames, other_windows_spellings_of_the_input_are_refused_as_the_same_file) {
    if (!testsupport::kWindows)
        GTEST_SKIP() << "on POSIX systems another letter case or a backslash names another file";
    ScratchDir dir;
    const Bytes bytes = lasfix::file_bytes(two_points());
    const std::string in = dir.write("tile.las", bytes);
    // The "Sub" directory exists so that the two ".." spellings below pass through a real
    // directory before returning to Tile.las.
    std::filesystem::create_directory(veltrax::platform::path_of(dir.file("Sub").c_str()));
    std::string backslashed = in;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    std::string drive = backslashed; // the drive letter in the other case
    // Flipping bit 0x20 toggles the case of an ASCII letter, for example 'C' (0x43) becomes 'c'
    // (0x63). This relies on the first character of the path being the drive letter.
    drive[0] = static_cast<char>(drive[0] ^ 0x20);
    std::string upper = dir.path() + "/TILE.las";
    // Every spelling here differs from the input path as text but resolves to the same file on
    // Windows. The refusal must quote the output exactly as it was typed.
    for (const std::string &out : {backslashed, drive, upper, dir.path() + "\\sub\\..\\Tile.las",
                                   dir.path() + "/SUB/../tile.las"}) {
        SCOPED_TRACE(out);
        const auto result = run_tamsift({in, out, "9", "2", "2"});
        EXPECT_EQ(result.out, kBanner + echo(in, out, "Class", "2", "2") + "\nSame file name (" + out +
                                  ") has been specified twice\n");
        EXPECT_EQ(result.status, 255);
        // A refused run must leave the input byte for byte as it was.
        EXPECT_EQ(lasfix::read_bytes(in), bytes);
    }
}

TEST(FileNames, the_input_reached_through_another_prefix_or_drive_is_refused_both_ways_round) {
    if (!testsupport::kWindows) GTEST_SKIP() << "drive letters and name prefixes are Windows's";
    ScratchDir dir;
    const Bytes bytes = lasfix::file_bytes(two_points());
    std::string in = dir.write("tile.las", bytes);
    std::replace(in.begin(), in.end(), '/', '\\');
    std::vector<std::string> others = {"\\\\?\\" + in, "\\\\.\\" + in};
    // host_root_spelling may return nothing, and in that case only the two prefixed spellings are
    // tried.
    if (const auto host = testsupport::host_root_spelling(in)) others.push_back(*host);
    for (const std::string &other : others) {
        // Each pair is run in both orders. The message always quotes the second argument, which is
        // the name found to repeat the first.
        for (const auto &[first, second] : {std::pair{in, other}, std::pair{other, in}}) {
            SCOPED_TRACE(first + " -> " + second);
            const auto result = run_tamsift({first, second, "9", "2", "2"});
            EXPECT_EQ(result.out, kBanner + echo(first, second, "Class", "2", "2") + "\nSame file name (" + second +
                                      ") has been specified twice\n");
            EXPECT_EQ(result.status, 255);
            EXPECT_EQ(lasfix::read_bytes(in), bytes);
        }
    }
}

} // namespace
