// The two paths by which Tamsift reads and writes records: mapped windows of
// the input, written from the mapping at chosen offsets, and standard
// streams. Both must give the same output bytes and the same console text.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/syscall.h>
#include <sys/wait.h>

#include "Veltrax_LiDAR.h"
#include "output_check.h"
#include "traced_run.h"
#include "transcript.h"

using lasfix::Bytes;
using lasfix::LasFile;
using lasfix::Point;
using namespace transcript;
using testsupport::kIoPaths;
using testsupport::ScopedIoPath;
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
        for (const char *path : kIoPaths) {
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

// Kept and dropped stretches aligned to the mapped pass's 4096-record
// blocks: a kept block, a dropped one and a kept one must not merge into one
// run, and a block with a single kept record after a block kept whole must
// give that record. Both paths write exactly the model's records.
TEST(IoPaths, whole_kept_and_dropped_blocks_keep_exactly_their_records) {
    constexpr std::size_t kBlock = 4096;
    LasFile input;
    input.header.format = 0;
    // Blocks: kept, dropped, kept, one record kept (the first), kept, one
    // record kept (the last).
    const int kept_of_block[] = {-1, 0, -1, 1, -1, 2};
    for (std::size_t b = 0; b < std::size(kept_of_block); ++b)
        for (std::size_t k = 0; k < kBlock; ++k) {
            Point p;
            p.x = static_cast<int32_t>(b * kBlock + k);
            const int kept = kept_of_block[b];
            const bool keep = kept == -1 || (kept == 1 && k == 0) || (kept == 2 && k == kBlock - 1);
            p.classification = keep ? 2 : 1;
            input.points.push_back(p);
        }
    ScratchDir dir;
    const std::string in = dir.write("in.las", lasfix::file_bytes(input)), out = dir.file("out.las");
    for (const char *path : kIoPaths) {
        SCOPED_TRACE(path ? path : "default");
        const ScopedIoPath io(path);
        const auto result = run_tamsift({in, out, "9", "2", "2"});
        ASSERT_EQ(result.status, 0) << result.out;
        EXPECT_EQ(outputcheck::expect_filtered_copy(input, lasfix::read_bytes(out), keep_class_2), 3 * kBlock + 2);
    }
}

// Another process truncates the input while Tamsift reads it, at a chosen
// point: as the output's first bytes are written (before any record window
// of a mapped input has been read) or as its first records are. A mapped
// input must not kill the program: the run reports the input unreadable and
// removes the output. Read through streams, the run ends where the file now
// ends, and the output holds the records read with a header describing them.
TEST(IoPaths, an_input_truncated_while_it_is_read_fails_cleanly_or_yields_what_was_read) {
    const LasFile input = half_ground(200'000); // 5.6 MB: more than one window and one block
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
    } ranges[] = {{"2", keep_class_2}, {"1", [](const Point &) { return true; }}};
    for (const auto &range : ranges)
        for (const bool after_header : {false, true})
            for (const char *path : kIoPaths) {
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

// Another process appends records to the input while Tamsift reads it: as
// the output's first bytes are written, or its first records. Every path
// reads up to the size the input had when the run opened it.
TEST(IoPaths, an_input_that_grows_while_it_is_read_is_read_to_its_size_at_open) {
    const LasFile input = half_ground(200'000);
    LasFile appended = half_ground(30'000);
    for (Point &p : appended.points) p.classification = 2;
    const Bytes more = lasfix::record_bytes(appended);
    const uint64_t data_at = 227;
    ScratchDir dir;
    const std::string in = dir.file("in.las"), out = dir.file("out.las");
    for (const bool after_header : {false, true})
        for (const char *path : kIoPaths) {
            SCOPED_TRACE(testing::Message() << (path ? path : "default") << (after_header ? ", at the records" : ""));
            lasfix::write_bytes(in, lasfix::file_bytes(input));
            const ScopedIoPath io(path);
            testsupport::PathWatch out_watch(out);
            const auto run = testsupport::run_traced(
                TAMSIFT_PATH, {in, out, "9", "2", "2"},
                [&](const testsupport::SyscallStop &stop) {
                    out_watch.follow(stop);
                    return stop.entry && out_watch.writing(stop) != -1 && !out_watch.pass_done() &&
                           (!after_header || out_watch.written_in_pass() >= data_at);
                },
                [&](const testsupport::SyscallStop &) {
                    std::FILE *file = std::fopen(in.c_str(), "ab");
                    ASSERT_NE(file, nullptr);
                    ASSERT_EQ(std::fwrite(more.data(), 1, more.size(), file), more.size());
                    ASSERT_EQ(std::fclose(file), 0);
                });
            if (!run.traced) GTEST_SKIP() << "ptrace is not permitted here";
            ASSERT_TRUE(run.acted) << "the run never wrote its output";
            ASSERT_TRUE(WIFEXITED(run.wait_status) && WEXITSTATUS(run.wait_status) == 0) << run.wait_status;
            EXPECT_EQ(masked(run.out),
                      kBanner + echo(in, out, "Class", "2", "2") + report(200'000, 100'000, "50.00") + updated(out));
            outputcheck::expect_filtered_copy(input, lasfix::read_bytes(out), keep_class_2);
        }
}

// The input's name is classified, then the input opened again by it: a file
// put under the name in between (here one with 34-byte records instead of
// 28) must not be cut into records of the layout found before.
TEST(IoPaths, an_input_replaced_after_it_was_classified_is_refused) {
    LasFile input = half_ground(1000), other = half_ground(1000);
    other.header.format = 3;
    ScratchDir dir;
    const std::string in = dir.write("in.las", lasfix::file_bytes(input)), out = dir.file("out.las");
    const std::string replacement = dir.write("other.las", lasfix::file_bytes(other));
    testsupport::PathWatch in_watch(in);
    int opens = 0;
    const auto run = testsupport::run_traced(
        TAMSIFT_PATH, {in, out, "9", "2", "2"},
        // The classification opens the name twice (can it be read, what is
        // it); the third open is the filter pass's.
        [&](const testsupport::SyscallStop &stop) { return in_watch.opening(stop) != -1 && ++opens == 3; },
        [&](const testsupport::SyscallStop &) { std::filesystem::rename(replacement, in); });
    if (!run.traced) GTEST_SKIP() << "ptrace is not permitted here";
    ASSERT_TRUE(run.acted);
    ASSERT_TRUE(WIFEXITED(run.wait_status)) << run.wait_status;
    EXPECT_EQ(WEXITSTATUS(run.wait_status), 255);
    EXPECT_EQ(masked(run.out),
              kBanner + echo(in, out, "Class", "2", "2") + "\nCannot read input LAS file " + in + "\n\n");
    EXPECT_FALSE(testsupport::file_exists(out));
}

// The header update's scan of the output fails: the file loses bytes under
// its mapping, or a read of it fails. The update must not write a header
// computed from what it did not read, and the run's output must not stay.
TEST(IoPaths, a_header_update_whose_scan_fails_leaves_no_output) {
    const LasFile input = half_ground(200'000);
    ScratchDir dir;
    const std::string in = dir.write("in.las", lasfix::file_bytes(input)), out = dir.file("out.las");
    const struct {
        const char *name;
        const char *io_path;
        std::function<bool(const testsupport::SyscallStop &, const testsupport::PathWatch &)> stop_here;
        std::function<void(const testsupport::SyscallStop &)> action;
    } cases[] = {
        {"the output cut short while mapped", nullptr,
         [](const testsupport::SyscallStop &stop, const testsupport::PathWatch &watch) {
             return stop.entry && stop.number == SYS_mmap && watch.pass_done() &&
                    watch.open_flags(static_cast<int>(stop.args[4])) != -1;
         },
         [&](const testsupport::SyscallStop &) { std::filesystem::resize_file(out, 227 + 10 * 28 + 5); }},
        {"a read of the records that fails", "portable",
         [](const testsupport::SyscallStop &stop, const testsupport::PathWatch &watch) {
             const int flags = stop.number == SYS_read ? watch.open_flags(static_cast<int>(stop.args[0])) : -1;
             // The header update's own descriptor, read a block of records
             // at a time (the header comes in one buffer's worth).
             return stop.entry && watch.pass_done() && flags != -1 && (flags & O_ACCMODE) == O_RDWR &&
                    stop.args[2] > 65536;
         },
         [](const testsupport::SyscallStop &stop) { ASSERT_TRUE(testsupport::fail_call(stop, EIO)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedIoPath io(c.io_path);
        testsupport::PathWatch out_watch(out);
        const auto run = testsupport::run_traced(
            TAMSIFT_PATH, {in, out, "9", "2", "2"},
            [&](const testsupport::SyscallStop &stop) {
                out_watch.follow(stop);
                return c.stop_here(stop, out_watch);
            },
            c.action);
        if (!run.traced) GTEST_SKIP() << "ptrace is not permitted here";
        ASSERT_TRUE(run.acted) << "the header update never reached the chosen point";
        ASSERT_TRUE(WIFEXITED(run.wait_status)) << run.wait_status;
        EXPECT_EQ(WEXITSTATUS(run.wait_status), 255);
        EXPECT_EQ(run.out, kBanner + echo(in, out, "Class", "2", "2") + report(200'000, 100'000, "50.00") + kUpdating +
                               "\nCannot read the point records of " + out + " for header update\n\n");
        EXPECT_FALSE(testsupport::file_exists(out));
    }
}

} // namespace
