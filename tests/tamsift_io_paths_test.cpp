// The two paths by which Tamsift reads and writes records: mapped windows of
// the input, written from the mapping at chosen offsets, and standard
// streams. Both must give the same output bytes and the same console text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>

#include "Veltrax_LiDAR.h"
#include "output_check.h"
#include "traced_run.h"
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
        for (const char *path : {static_cast<const char *>(nullptr), "portable"}) {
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

// Another process truncates the input while Tamsift reads it, at a chosen
// point: as the output's first bytes are written (before any record window
// of a mapped input has been read) or as its first records are. A mapped
// input must not kill the program: the run reports the input unreadable and
// removes the output. Read through streams, the run ends where the file now
// ends, and the output holds the records read with a header describing them.
TEST(IoPaths, an_input_truncated_while_it_is_read_fails_cleanly_or_yields_what_was_read) {
    LasFile input;
    input.header.format = 1;
    input.points.resize(200'000); // 5.6 MB: more than one window and one block
    for (std::size_t k = 0; k < input.points.size(); ++k) {
        input.points[k].x = static_cast<int32_t>(k);
        input.points[k].classification = k % 2 == 0 ? 2 : 1;
    }
    const uint64_t data_at = 227, cut = data_at + (3 << 19) + 3; // 1.5 MiB of records and a fragment
    LasFile truncated = input;
    truncated.points.resize((cut - data_at) / sizeof(LAS12fm1));

    ScratchDir dir;
    const std::string in = dir.file("in.las"), out = dir.file("out.las");
    // Every other record, and every record: the second makes runs of whole
    // blocks, written straight from the mapping.
    const struct {
        const char *min;
        bool (*keep)(const Point &);
    } ranges[] = {{"2", [](const Point &p) { return p.classification == 2; }},
                  {"1", [](const Point &) { return true; }}};
    for (const auto &range : ranges)
        for (const bool after_header : {false, true})
            for (const char *path : {static_cast<const char *>(nullptr), "portable"}) {
                SCOPED_TRACE(testing::Message() << "from class " << range.min << ", " << (path ? path : "default")
                                                << (after_header ? ", at the records" : ""));
                lasfix::write_bytes(in, lasfix::file_bytes(input));
                const ScopedIoPath io(path);
                testsupport::PathWatch out_watch(out);
                const auto run = testsupport::run_traced(
                    TAMSIFT_PATH, {in, out, "9", range.min, "2"},
                    [&](const testsupport::SyscallStop &stop) {
                        out_watch.follow(stop);
                        const int writing = out_watch.writing(stop);
                        return stop.entry && writing != -1 && !out_watch.pass_done() &&
                               (!after_header || out_watch.written_in_pass() >= data_at);
                    },
                    [&](const testsupport::SyscallStop &) { std::filesystem::resize_file(in, cut); });
                if (!run.traced) GTEST_SKIP() << "ptrace is not permitted here";
                ASSERT_TRUE(run.acted) << "the run never wrote its output";
                ASSERT_TRUE(WIFEXITED(run.wait_status)) << "wait status " << run.wait_status;
                const std::string start = kBanner + echo(in, out, "Class", range.min, "2");
                if (path == nullptr) {
                    EXPECT_EQ(WEXITSTATUS(run.wait_status), 255);
                    EXPECT_EQ(masked(run.out), start + "\nCannot read input LAS file " + in + "\n\n");
                    EXPECT_FALSE(testsupport::file_exists(out));
                } else {
                    std::size_t kept = 0;
                    for (const Point &p : truncated.points) kept += range.keep(p);
                    char percent[32];
                    std::snprintf(percent, sizeof percent, "%.2f", kept * 100.0 / 200'000);
                    EXPECT_EQ(WEXITSTATUS(run.wait_status), 0);
                    EXPECT_EQ(masked(run.out), start + report(200'000, kept, percent) + updated(out));
                    outputcheck::expect_filtered_copy(truncated, lasfix::read_bytes(out), range.keep);
                }
                std::filesystem::remove(out);
            }
}

} // namespace
