// Tamsift interrupted by SIGINT, SIGTERM or SIGHUP at chosen points of a run:
// the output being written is removed (the file written, never a device or
// a symbolic link), anything there before the run's open is left alone, a
// complete output stays, and the process ends by the signal itself. Each
// signal is sent while the program is held at a system call, so the point of
// delivery is exact.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/syscall.h>
#include <sys/wait.h>

#include "output_check.h"
#include "traced_run.h"
#include "transcript.h"

using lasfix::Bytes;
using lasfix::LasFile;
using lasfix::Point;
using namespace transcript;
using testsupport::PathWatch;
using testsupport::ScratchDir;
using testsupport::SyscallStop;

namespace {

// Enough records for several blocks of reads and writes: 5.6 MB of point
// format 1, every other point of class 2.
LasFile many_points() {
    LasFile input;
    input.header.format = 1;
    input.points.resize(200'000);
    for (std::size_t k = 0; k < input.points.size(); ++k) {
        Point &point = input.points[k];
        point.x = static_cast<int32_t>(k);
        point.y = static_cast<int32_t>(k % 1000);
        point.classification = k % 2 == 0 ? 2 : 1;
        point.gps_time = static_cast<double>(k);
    }
    return input;
}

// Where the signal is sent.
enum class At {
    first_open_of_input,    // check_las, before the output exists
    output_open,            // the filter pass's open, which creates a missing output
    output_emptied,         // the emptying of an earlier output
    records_after_first,    // a write of records, after a first block of them
    header_update_open,     // the header update's open for reading and writing
    header_update_write,    // the header update's write of the new header
    standard_output_at_end, // the final flush of the report, after the run
};

// A predicate that holds at the first stop at `at`. `in` and `out` follow
// every stop; `data_at` is where the records begin in the output.
std::function<bool(const SyscallStop &)> stop_at(At at, PathWatch &in, PathWatch &out, uint64_t data_at) {
    return [at, &in, &out, data_at, header_written = false](const SyscallStop &stop) mutable {
        in.follow(stop);
        out.follow(stop);
        const int opening = out.opening(stop), writing = out.writing(stop);
        if (writing != -1 && out.pass_done()) header_written = true;
        switch (at) {
        case At::first_open_of_input: return in.opening(stop) != -1;
        case At::output_open: return opening != -1 && (opening & O_ACCMODE) == O_RDWR && !out.pass_done();
        case At::output_emptied:
            return stop.entry && stop.number == SYS_ftruncate && out.open_flags(static_cast<int>(stop.args[0])) != -1;
        case At::records_after_first: return writing != -1 && !out.pass_done() && out.written_in_pass() > data_at;
        case At::header_update_open: return opening != -1 && (opening & O_ACCMODE) == O_RDWR && out.pass_done();
        case At::header_update_write: return header_written;
        case At::standard_output_at_end:
            return header_written && stop.entry && testsupport::written_descriptor(stop) == STDOUT_FILENO;
        }
        return false;
    };
}

void send(const SyscallStop &stop, int signal_number) { ASSERT_EQ(kill(stop.pid, signal_number), 0); }

TEST(Interruption, removes_the_output_being_written_and_ends_the_run_by_the_signal) {
    const LasFile input = many_points();
    const Bytes bytes = lasfix::file_bytes(input);
    const uint64_t data_at = 227;
    ScratchDir dir;
    const std::string in = dir.write("in.las", bytes), link = dir.file("link.las"), target = dir.file("target.las");
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

    enum class Before { nothing, earlier_file, link_to_new_file, device };
    enum class Left { nothing, earlier_file, link_alone, device, result };
    const struct {
        const char *name;
        int signal_number;
        At at;
        Before before;
        Left left;
    } cases[] = {
        {"SIGTERM before the output exists", SIGTERM, At::first_open_of_input, Before::nothing, Left::nothing},
        {"SIGHUP before an earlier output is opened", SIGHUP, At::first_open_of_input, Before::earlier_file,
         Left::earlier_file},
        {"SIGINT as the output is created", SIGINT, At::output_open, Before::nothing, Left::nothing},
        {"SIGTERM as an earlier output is opened", SIGTERM, At::output_open, Before::earlier_file, Left::earlier_file},
        {"SIGTERM as an earlier output is emptied", SIGTERM, At::output_emptied, Before::earlier_file, Left::nothing},
        {"SIGTERM after the first block of records", SIGTERM, At::records_after_first, Before::nothing, Left::nothing},
        {"SIGINT after the first block of records", SIGINT, At::records_after_first, Before::nothing, Left::nothing},
        {"SIGHUP after the first block of records", SIGHUP, At::records_after_first, Before::nothing, Left::nothing},
        {"SIGTERM mid-run through a symbolic link", SIGTERM, At::records_after_first, Before::link_to_new_file,
         Left::link_alone},
        {"SIGTERM mid-run into /dev/null", SIGTERM, At::records_after_first, Before::device, Left::device},
        {"SIGINT as the header update opens the output", SIGINT, At::header_update_open, Before::nothing,
         Left::nothing},
        {"SIGHUP at the header update's write", SIGHUP, At::header_update_write, Before::nothing, Left::nothing},
        {"SIGTERM after the run has finished", SIGTERM, At::standard_output_at_end, Before::nothing, Left::result},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = dir.file("out.las");
        if (c.before == Before::earlier_file) lasfix::write_bytes(out, earlier);
        if (c.before == Before::link_to_new_file) {
            std::filesystem::create_symlink(target, link);
            out = link;
        }
        if (c.before == Before::device) out = "/dev/null";

        PathWatch in_watch(in), out_watch(out);
        const auto run = testsupport::run_traced(TAMSIFT_PATH, {in, out, "9", "2", "2"},
                                                 stop_at(c.at, in_watch, out_watch, data_at),
                                                 [&](const SyscallStop &stop) { send(stop, c.signal_number); });
        if (!run.traced) GTEST_SKIP() << "ptrace is not permitted here";
        ASSERT_TRUE(run.acted) << "the run never reached the chosen point";
        EXPECT_TRUE(WIFSIGNALED(run.wait_status) && WTERMSIG(run.wait_status) == c.signal_number)
            << "wait status " << run.wait_status;
        // Standard output is a pipe: what is still buffered dies with the process.
        EXPECT_EQ(masked(run.out), c.left == Left::result ? kBanner + echo(in, out, "Class", "2", "2") +
                                                                report(200'000, 100'000, "50.00") + updated(out)
                                                          : "");
        EXPECT_EQ(lasfix::read_bytes(in), bytes);
        switch (c.left) {
        case Left::nothing: EXPECT_FALSE(testsupport::file_exists(out)); break;
        case Left::earlier_file: EXPECT_EQ(lasfix::read_bytes(out), earlier); break;
        case Left::link_alone:
            EXPECT_TRUE(std::filesystem::is_symlink(link));
            EXPECT_FALSE(testsupport::file_exists(target));
            break;
        case Left::device: EXPECT_TRUE(std::filesystem::is_character_file(out)); break;
        case Left::result:
            ASSERT_TRUE(testsupport::file_exists(out)) << "the complete output was removed";
            outputcheck::expect_filtered_copy(input, lasfix::read_bytes(out), keep_class_2);
            break;
        }
        std::filesystem::remove(dir.file("out.las"));
        std::filesystem::remove(link);
    }
}

// nohup starts the program with SIGHUP ignored; it must stay ignored.
TEST(Interruption, a_hangup_ignored_from_the_start_leaves_the_run_to_complete) {
    const char *const nohup = "/usr/bin/nohup";
    if (!testsupport::file_exists(nohup)) GTEST_SKIP() << "no " << nohup;
    const LasFile input = many_points();
    ScratchDir dir;
    const std::string in = dir.write("in.las", lasfix::file_bytes(input)), out = dir.file("out.las");
    PathWatch in_watch(in), out_watch(out);
    const auto run = testsupport::run_traced(nohup, {TAMSIFT_PATH, in, out, "9", "2", "2"},
                                             stop_at(At::records_after_first, in_watch, out_watch, 227),
                                             [](const SyscallStop &stop) { send(stop, SIGHUP); });
    if (!run.traced) GTEST_SKIP() << "ptrace is not permitted here";
    ASSERT_TRUE(run.acted);
    EXPECT_TRUE(WIFEXITED(run.wait_status) && WEXITSTATUS(run.wait_status) == 0) << run.wait_status;
    EXPECT_EQ(masked(run.out),
              kBanner + echo(in, out, "Class", "2", "2") + report(200'000, 100'000, "50.00") + updated(out));
    outputcheck::expect_filtered_copy(input, lasfix::read_bytes(out), keep_class_2);
}

// A run that keeps no point removes its output: it takes the armed name,
// looks the file up and unlinks it. An interruption that arrives in between
// must still find the output removed, not the removal half done.
TEST(Interruption, one_that_arrives_while_a_failed_run_removes_its_output_leaves_no_output) {
    ScratchDir dir;
    const std::string in = dir.write("in.las", lasfix::file_bytes(many_points())), out = dir.file("out.las");
    PathWatch out_watch(out);
    const auto run = testsupport::run_traced(
        TAMSIFT_PATH, {in, out, "9", "7", "7"},
        [&](const SyscallStop &stop) {
            out_watch.follow(stop);
            return stop.entry && out_watch.pass_done() && stop.number == SYS_newfstatat &&
                   stop.string_at(stop.args[1]) == out;
        },
        [](const SyscallStop &stop) { send(stop, SIGTERM); });
    if (!run.traced) GTEST_SKIP() << "ptrace is not permitted here";
    ASSERT_TRUE(run.acted) << "the run never looked up its output after closing it";
    EXPECT_TRUE(WIFSIGNALED(run.wait_status) && WTERMSIG(run.wait_status) == SIGTERM) << run.wait_status;
    EXPECT_FALSE(testsupport::file_exists(out));
}

} // namespace
