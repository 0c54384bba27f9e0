// The paths by which Tamsift reads and writes records: mapped windows of the
// input with runs kept whole copied inside the kernel, the same with every
// byte written from the mapping, and standard streams. Each must give the
// same output bytes and the same console text.
#include <gtest/gtest.h>

#include <cstdlib>

#include "output_check.h"
#include "transcript.h"

using lasfix::Bytes;
using lasfix::LasFile;
using lasfix::Point;
using namespace transcript;
using testsupport::ScratchDir;

namespace {

// Stretches of records that put every case of the mapped path to work with
// 4096-record blocks and 4 MiB windows: blocks kept whole (alone, in runs,
// and in a run across a window boundary), blocks with scattered retained
// records before and after runs, blocks with none, and a trailing fragment.
LasFile stretches() {
    LasFile file;
    file.header.format = 1; // 28-byte records: 149,796 to a window
    file.header.vlr_count = 1;
    file.vlr_bytes = Bytes(54, 0x5A);
    struct Stretch {
        std::size_t records;
        int pattern; // 2: all ground; 1: none; 0: every third record ground
    };
    const Stretch layout[] = {{4096, 2}, {3 * 4096 + 17, 0}, {8192, 2}, {4096, 1}, {5000, 0},
                              {120000, 2}, {40000, 0}, {30000, 2}, {9000, 1}, {2000, 0}};
    uint32_t k = 0;
    for (const Stretch &stretch : layout)
        for (std::size_t i = 0; i < stretch.records; ++i, ++k) {
            Point p;
            p.x = static_cast<int32_t>(k);
            p.y = static_cast<int32_t>(k * 7 % 1000);
            p.z = static_cast<int32_t>(k % 313) - 100;
            p.bitfield = static_cast<uint8_t>(0x08 | (1 + k % 5));
            p.gps_time = k * 0.5;
            p.classification = stretch.pattern == 0 ? (k % 3 == 0 ? 2 : 5) : static_cast<uint8_t>(stretch.pattern);
            file.points.push_back(p);
        }
    file.trailing = Bytes(11, 0xEE);
    return file;
}

// Sets an environment variable for the children started in its lifetime.
class ScopedIoPath {
public:
    explicit ScopedIoPath(const char *value) {
        if (value) setenv("VELTRAX_IO", value, 1);
        else unsetenv("VELTRAX_IO");
    }
    ~ScopedIoPath() { unsetenv("VELTRAX_IO"); }
};

TEST(IoPaths, every_path_writes_the_same_bytes_and_text) {
    ScratchDir dir;
    const LasFile input = stretches();
    const std::string in = dir.write("in.las", lasfix::file_bytes(input));
    const std::string out = dir.file("out.las");
    struct Case {
        const char *min, *max;
        bool (*keep)(const Point &);
    };
    const Case cases[] = {
        {"2", "2", [](const Point &p) { return p.classification == 2; }},
        {"0", "255", [](const Point &) { return true; }},
        {"5", "5", [](const Point &p) { return p.classification == 5; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.min);
        std::string first_text;
        Bytes first_output;
        for (const char *path : {static_cast<const char *>(nullptr), "map", "portable"}) {
            SCOPED_TRACE(path ? path : "default");
            const ScopedIoPath io(path);
            const auto result = run_tamsift({in, out, "9", c.min, c.max});
            ASSERT_EQ(result.status, 0) << result.out;
            const Bytes output = lasfix::read_bytes(out);
            outputcheck::expect_filtered_copy(input, output, c.keep);
            if (first_output.empty()) {
                first_text = result.out;
                first_output = output;
            } else {
                EXPECT_EQ(result.out, first_text);
                EXPECT_TRUE(output == first_output);
            }
        }
    }
}

} // namespace
