// Runs a program under ptrace (Linux) and acts at a chosen system call: the
// way to deliver a signal, or change a file, at an exact point of a run
// without a hook in the program and without guessing a delay.
#ifndef TESTS_TRACED_RUN_H
#define TESTS_TRACED_RUN_H

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// The traced child stopped at the entry or at the exit of a system call.
struct SyscallStop {
    pid_t pid = 0;
    bool entry = true;     // before the kernel runs the call; false: after it returned
    long number = -1;      // SYS_openat, SYS_write, ...
    uint64_t args[6] = {}; // the call's arguments, also at the exit
    int64_t result = 0;    // at the exit: what the call returned (-errno on failure)

    // The NUL-terminated string at `address` in the child's memory.
    std::string string_at(uint64_t address) const;
};

struct TracedRun {
    bool traced = false;   // false: tracing is not permitted here, nothing ran
    bool acted = false;    // whether some stop was chosen and the action ran
    std::string out;       // everything written to standard output
    int wait_status = 0;   // as waitpid() reports the child's end
};

// Runs `program` with `args` as run_program does (standard output captured,
// standard input closed), with SIGINT, SIGTERM and SIGHUP at their default
// action whatever the test runner inherited. `stop_here` is shown every
// system call entry and exit in turn; at the first for which it returns
// true, `action` runs while the child is held there (sends a signal,
// truncates a file...), and then the child runs on untraced to its end.
TracedRun run_traced(const std::string &program, const std::vector<std::string> &args,
                     const std::function<bool(const SyscallStop &)> &stop_here,
                     const std::function<void(const SyscallStop &)> &action);

// Makes the call at whose entry `stop` holds the child fail with `error`
// (EIO...) without running it: an action for run_traced. Returns false where
// this is not supported (only x86-64 is), having changed nothing.
bool fail_call(const SyscallStop &stop, int error);

// Follows, from the stops shown to it, the descriptors that the child opens
// on one path (named exactly as given) and the bytes it writes through them,
// whatever calls it writes with (write, pwrite64, writev, copy_file_range,
// sendfile, splice...). Descriptors made with dup() are not followed.
//
// A run writes its output through one descriptor, which it closes before
// the header update opens the file again: the first writable descriptor on
// the path to be closed ends "the pass".
class PathWatch {
public:
    explicit PathWatch(std::string path) : path_(std::move(path)) {}

    // Takes the stop into account; call it for every stop, first thing.
    void follow(const SyscallStop &stop);

    // At the entry of an open of the path: the open's flags; otherwise -1.
    int opening(const SyscallStop &stop) const;
    // At the entry of a call that writes through a descriptor open on the
    // path: the flags that descriptor was opened with; otherwise -1.
    int writing(const SyscallStop &stop) const;
    // The flags that `fd` was opened with, when it is open on the path;
    // otherwise -1.
    int open_flags(int fd) const {
        const auto found = open_.find(fd);
        return found == open_.end() ? -1 : found->second;
    }

    // Whether the pass has closed the descriptor it wrote through.
    bool pass_done() const { return pass_done_; }
    // Bytes written in the pass.
    uint64_t written_in_pass() const { return written_in_pass_; }

private:
    int opened_flags(const SyscallStop &stop) const; // flags of an open of the path at any stop, or -1
    std::string path_;
    std::map<int, int> open_; // descriptor -> flags
    bool pass_done_ = false;
    uint64_t written_in_pass_ = 0;
};

// The descriptor that a call writes to, at any of its stops; -1 for a call
// that writes to none.
int written_descriptor(const SyscallStop &stop);

// Sets VELTRAX_IO, which picks the I/O path, for the children started in its
// lifetime: nothing for the mapped path, "portable" for the streams.
class ScopedIoPath {
public:
    explicit ScopedIoPath(const char *value) {
        if (value) setenv("VELTRAX_IO", value, 1);
        else unsetenv("VELTRAX_IO");
    }
    ~ScopedIoPath() { unsetenv("VELTRAX_IO"); }
    ScopedIoPath(const ScopedIoPath &) = delete;
    ScopedIoPath &operator=(const ScopedIoPath &) = delete;
};

inline constexpr const char *kIoPaths[] = {nullptr, "portable"};

} // namespace testsupport

#endif
