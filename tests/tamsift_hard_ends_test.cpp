// Runs that end the hard way: a file-size limit reached, the process killed
// outright, a bus error that is not the program's, a working folder deeper
// than any absolute path can name. None may leave an output that a reader
// could take for a result, and none may take a stray signal for its own.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "output_check.h"
#include "posix/child_process.h"
#include "traced_run.h"
#include "transcript.h"

using lasfix::Bytes;
using lasfix::LasFile;
using lasfix::Point;
using namespace transcript;
using testsupport::kIoPaths;
using testsupport::PathWatch;
using testsupport::ScopedIoPath;
using testsupport::ScratchDir;
using testsupport::SyscallStop;

namespace {

bool begins_with_signature(const std::string &path) {
    const Bytes bytes = lasfix::read_bytes(path);
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "LASF", 4) == 0;
}

// `ulimit -f`: the output reaches the limit part of the way. The write must
// fail like any other, not kill the run and leave a cut file whose header
// declares every point.
TEST(HardEnds, an_output_that_reaches_the_file_size_limit_is_reported_and_removed) {
    ScratchDir dir;
    const std::string in = dir.write("in.las", lasfix::file_bytes(half_ground(200'000))), out = dir.file("out.las");
    for (const char *path : kIoPaths) {
        SCOPED_TRACE(path ? path : "default");
        const ScopedIoPath io(path);
        const std::vector<std::string> args = {in, out, "9", "2", "2"};
        const std::vector<char *> argv = testsupport::exec_arguments(TAMSIFT_PATH, args);
        const testsupport::ChildResult result = testsupport::collect(testsupport::fork_with_output([&] {
            const rlimit limit{100 * 1024, 100 * 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
            close(STDIN_FILENO);
            execv(TAMSIFT_PATH, argv.data());
        }));
        EXPECT_EQ(result.out, kBanner + echo(in, out, "Class", "2", "2") + "\nCannot write output LAS file " + out +
                                  "\n\n");
        EXPECT_EQ(result.status, 255);
        EXPECT_FALSE(testsupport::file_exists(out));
    }
}

// Where the process is killed with SIGKILL, which nothing can catch.
enum class Killed { header_copy_written, records_written, before_the_header_rewrite };

// Killed while its records are being written, a run leaves a file that no
// reader takes for a LAS file: the header copy goes out without its
// signature, which only the rewrite after the pass puts in place.
TEST(HardEnds, a_run_killed_while_it_writes_leaves_no_file_that_passes_for_a_las_file) {
    ScratchDir dir;
    const std::string in = dir.write("in.las", lasfix::file_bytes(half_ground(200'000))), out = dir.file("out.las");
    for (const Killed at : {Killed::header_copy_written, Killed::records_written, Killed::before_the_header_rewrite})
        for (const char *path : kIoPaths) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(at) << ", " << (path ? path : "default"));
            const ScopedIoPath io(path);
            PathWatch watch(out);
            const auto run = testsupport::run_traced(
                TAMSIFT_PATH, {in, out, "9", "2", "2"},
                [&](const SyscallStop &stop) {
                    watch.follow(stop);
                    if (watch.pass_done()) return false;
                    switch (at) {
                    case Killed::header_copy_written: return !stop.entry && watch.written_in_pass() >= 227;
                    case Killed::records_written: return !stop.entry && watch.written_in_pass() > (1u << 20);
                    case Killed::before_the_header_rewrite:
                        // The rewind before the header is written at offset 0.
                        return stop.entry && stop.number == SYS_lseek && watch.written_in_pass() > 227 &&
                               watch.open_flags(static_cast<int>(stop.args[0])) != -1 && stop.args[1] == 0 &&
                               stop.args[2] == SEEK_SET;
                    }
                    return false;
                },
                [](const SyscallStop &stop) { ASSERT_EQ(kill(stop.pid, SIGKILL), 0); });
            if (!run.traced) GTEST_SKIP() << "ptrace is not permitted here";
            ASSERT_TRUE(run.acted) << "the run never reached the chosen point";
            EXPECT_TRUE(WIFSIGNALED(run.wait_status) && WTERMSIG(run.wait_status) == SIGKILL) << run.wait_status;
            ASSERT_TRUE(testsupport::file_exists(out));
            EXPECT_FALSE(begins_with_signature(out));
            std::filesystem::remove(out);
        }
}

// A SIGBUS that another process sends is not a fault in one of the
// program's mapped windows: it must end the process as SIGBUS does, not be
// taken for a truncated input and ignored.
TEST(HardEnds, a_bus_error_sent_by_another_process_ends_the_run) {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core); // the default action dumps core
    // A sanitized build's runtime has a bus-error handler of its own, which
    // reports and aborts; the program must pass the signal on to it, but the
    // case looks for the default action.
    const char *const asan = std::getenv("ASAN_OPTIONS");
    const std::string asan_before = asan ? asan : "";
    setenv("ASAN_OPTIONS", (asan_before + ":handle_sigbus=0").c_str(), 1);
    ScratchDir dir;
    const std::string in = dir.write("in.las", lasfix::file_bytes(half_ground(200'000))), out = dir.file("out.las");
    PathWatch watch(out);
    const auto run = testsupport::run_traced(
        TAMSIFT_PATH, {in, out, "9", "2", "2"},
        [&](const SyscallStop &stop) {
            watch.follow(stop);
            return stop.entry && watch.writing(stop) != -1 && !watch.pass_done() && watch.written_in_pass() > 227;
        },
        [](const SyscallStop &stop) { ASSERT_EQ(kill(stop.pid, SIGBUS), 0); });
    setenv("ASAN_OPTIONS", asan_before.c_str(), 1);
    if (!run.traced) GTEST_SKIP() << "ptrace is not permitted here";
    ASSERT_TRUE(run.acted);
    EXPECT_TRUE(WIFSIGNALED(run.wait_status) && WTERMSIG(run.wait_status) == SIGBUS) << run.wait_status;
    EXPECT_FALSE(begins_with_signature(out));
}

// A working folder deeper than PATH_MAX, entered one level at a time, with
// the files named relative to it: no absolute name of the output exists that
// the system would take. Removal must not need one.
class DeepFolder {
public:
    explicit DeepFolder(const std::string &under) : home_(open(".", O_RDONLY | O_DIRECTORY)) {
        entered_ = chdir(under.c_str()) == 0;
        for (; entered_ && levels_ < 25; ++levels_)
            entered_ = mkdir(kLevel.c_str(), 0700) == 0 && chdir(kLevel.c_str()) == 0;
    }
    ~DeepFolder() {
        for (const char *name : {"in.las", "out.las"}) unlink(name);
        for (; levels_ > 0; --levels_)
            if (chdir("..") != 0 || rmdir(kLevel.c_str()) != 0) break;
        if (fchdir(home_) != 0) std::abort();
        close(home_);
    }
    bool entered() const { return entered_; }

private:
    const std::string kLevel = std::string(200, 'd');
    int home_;
    int levels_ = 0;
    bool entered_ = false;
};

TEST(HardEnds, a_working_folder_deeper_than_any_absolute_name_still_loses_failed_outputs) {
    ScratchDir dir;
    const DeepFolder deep(dir.path());
    ASSERT_TRUE(deep.entered());
    ASSERT_GT(std::filesystem::current_path().string().size(), std::size_t{PATH_MAX});
    const LasFile input = half_ground(200'000);
    lasfix::write_bytes("in.las", lasfix::file_bytes(input));

    auto result = run_tamsift({"in.las", "out.las", "9", "7", "7"});
    EXPECT_EQ(result.out, kBanner + echo("in.las", "out.las", "Class", "7", "7") + report(200'000, 0, "0.00") +
                              kNoPoints);
    EXPECT_FALSE(testsupport::file_exists("out.las")) << "a run that kept nothing left its output";

    PathWatch watch("out.las");
    const auto run = testsupport::run_traced(
        TAMSIFT_PATH, {"in.las", "out.las", "9", "2", "2"},
        [&](const SyscallStop &stop) {
            watch.follow(stop);
            return stop.entry && watch.writing(stop) != -1 && !watch.pass_done() && watch.written_in_pass() > 227;
        },
        [](const SyscallStop &stop) { ASSERT_EQ(kill(stop.pid, SIGTERM), 0); });
    if (run.traced) {
        ASSERT_TRUE(run.acted);
        EXPECT_TRUE(WIFSIGNALED(run.wait_status) && WTERMSIG(run.wait_status) == SIGTERM) << run.wait_status;
        EXPECT_FALSE(testsupport::file_exists("out.las")) << "an interrupted run left its output";
    }

    result = run_tamsift({"in.las", "out.las", "9", "2", "2"});
    EXPECT_EQ(result.status, 0);
    outputcheck::expect_filtered_copy(input, lasfix::read_bytes("out.las"), keep_class_2);
}

} // namespace

namespace {

// A pipe cannot take the header rewritten at its start, and the header
// update would wait for a writer to read it back: refused before anything
// is written, so that its reader sees no bytes.
TEST(HardEnds, a_fifo_as_output_is_refused_before_anything_is_written) {
    ScratchDir dir;
    const Bytes bytes = lasfix::file_bytes(two_points());
    const std::string in = dir.write("in.las", bytes), out = dir.file("out.las");
    ASSERT_EQ(mkfifo(out.c_str(), 0600), 0);
    // Held open for reading (without waiting for a writer), so that any
    // write would succeed and could be read back here.
    const int reader = open(out.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // A program that writes there anyway then waits for a writer to read
    // the pipe back: bounded, so that such a fault fails the case.
    const auto result = testsupport::run_program("/usr/bin/timeout", {"60", TAMSIFT_PATH, in, out, "9", "2", "2"});
    EXPECT_EQ(result.out, kBanner + echo(in, out, "Class", "2", "2") + "\nCannot open output LAS file " + out +
                              " for writing\n\n" + kUsage);
    EXPECT_EQ(result.status, 255);
    char byte;
    EXPECT_EQ(read(reader, &byte, 1), 0) << "bytes reached the pipe";
    close(reader);
    EXPECT_EQ(lasfix::read_bytes(in), bytes);
}

// An overlay mount shows a file of its upper folder under another device
// with the same inode number: the input named through both is one file, and
// must be refused untouched. Needs a user and mount namespace of its own.
TEST(HardEnds, the_input_named_again_through_an_overlay_mount_is_refused) {
    ScratchDir dir;
    for (const char *sub : {"lower", "upper", "work", "merged"}) std::filesystem::create_directory(dir.file(sub));
    const Bytes bytes = lasfix::file_bytes(two_points());
    const std::string upper = dir.write("upper/s.las", bytes), merged = dir.file("merged/s.las");
    for (const auto &[in, out] : {std::pair{merged, upper}, std::pair{upper, merged}}) {
        SCOPED_TRACE(in + " -> " + out);
        const std::string script = "mount -t overlay overlay -o lowerdir=" + dir.file("lower") +
                                   ",upperdir=" + dir.file("upper") + ",workdir=" + dir.file("work") + " " +
                                   dir.file("merged") + " 2>/dev/null || exit 77; exec \"$0\" \"$@\"";
        const auto result =
            testsupport::run_program("/usr/bin/unshare", {"-Urm", "sh", "-c", script, TAMSIFT_PATH, in, out, "9", "2", "2"});
        if (result.status == 77 || result.status == 127) GTEST_SKIP() << "no overlay mount in a namespace here";
        EXPECT_EQ(result.out, kBanner + echo(in, out, "Class", "2", "2") + "\nSame file name (" + out +
                                  ") has been specified twice\n");
        EXPECT_EQ(result.status, 255);
        EXPECT_EQ(lasfix::read_bytes(upper), bytes);
    }
}

} // namespace
