/*
 * Drives a child program under ptrace from one system call stop to the next and hands each stop
 * (number, arguments, result) to a caller's predicate. At the first stop the predicate accepts,
 * the caller's action runs and the child is detached to finish untraced. Helpers read strings from
 * the child's memory, recognize open calls and write-like calls, and make a call fail at its entry
 * on x86-64. PathWatch builds on them and must see every stop in order to track descriptors on one
 * path and count the bytes written through them.
 */
#include "traced_run.h"

#include "test_support.h"
#include "posix/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

// Reads the child's memory one word at a time and returns at the first NUL byte. A failed read
// ends the string with what was gathered so far. The length check runs once per word, so a string
// with no NUL stops just past 64 KiB.
std::string SyscallStop::string_at(uint64_t address) const {
    std::string text;
    for (uint64_t at = address; text.size() < 65536; at += sizeof(long)) {
        // PEEKDATA returns the word itself, so a word of -1 looks like failure unless errno is
        // cleared first and checked after.
        errno = 0;
        const long word = ptrace(PTRACE_PEEKDATA, pid, at, nullptr);
        if (errno != 0) break;
        char bytes[sizeof word];
        std::memcpy(bytes, &word, sizeof word);
        for (const char c : bytes) {
            if (c == '\0') return text;
            text += c;
        }
    }
    return text;
}

namespace {

// The path and flags of an open at one of its stops; false for other calls.
bool open_call(const SyscallStop &stop, std::string &path, int &flags) {
    switch (stop.number) {
#ifdef SYS_open
    // openat passes (dirfd, path, flags), so its path is args[1]. The older open and creat take
    // the path first and exist only on some architectures, hence the guards.
    case SYS_open: path = stop.string_at(stop.args[0]); flags = static_cast<int>(stop.args[1]); return true;
#endif
#ifdef SYS_creat
    // creat has no flags argument; it behaves as open with these flags, so they are supplied here.
    case SYS_creat: path = stop.string_at(stop.args[0]); flags = O_CREAT | O_WRONLY | O_TRUNC; return true;
#endif
    case SYS_openat: path = stop.string_at(stop.args[1]); flags = static_cast<int>(stop.args[2]); return true;
#ifdef SYS_openat2
    case SYS_openat2: {
        // struct open_how begins with the 64-bit flags.
        errno = 0;
        const long word = ptrace(PTRACE_PEEKDATA, stop.pid, stop.args[2], nullptr);
        // If the open_how flags cannot be read, the stop counts as no open at all, so no
        // descriptor is recorded for it.
        if (errno != 0) return false;
        path = stop.string_at(stop.args[1]);
        // Only the low 32 bits of the 64-bit flags are kept, to match the int flags of the other
        // open calls.
        flags = static_cast<int>(word);
        return true;
    }
#endif
    default: return false;
    }
}

} // namespace

int written_descriptor(const SyscallStop &stop) {
    switch (stop.number) {
    case SYS_write:
    case SYS_pwrite64:
    case SYS_writev:
    case SYS_pwritev:
#ifdef SYS_pwritev2
    case SYS_pwritev2:
#endif
    case SYS_sendfile: return static_cast<int>(stop.args[0]);
    // copy_file_range and splice take (fd_in, off_in, fd_out, ...), so their target descriptor is
    // the third argument.
    case SYS_copy_file_range:
    case SYS_splice: return static_cast<int>(stop.args[2]);
    default: return -1;
    }
}

int PathWatch::opened_flags(const SyscallStop &stop) const {
    std::string path;
    int flags = 0;
    // The path text must equal path_ exactly, e.g. a watch on "out.las" misses openat(AT_FDCWD,
    // "./out.las", ...). Entry and exit stops carry the same args, so this works at either.
    return open_call(stop, path, flags) && path == path_ ? flags : -1;
}

void PathWatch::follow(const SyscallStop &stop) {
    // Only at the exit are the new descriptor and the byte count known; entry stops are ignored so
    // that every stop can be passed in.
    if (stop.entry) return;
    // A failed open returns -errno, which the >= 0 test skips. A reused descriptor number
    // overwrites the older entry.
    if (const int flags = opened_flags(stop); flags != -1 && stop.result >= 0) {
        open_[static_cast<int>(stop.result)] = flags;
    } else if (stop.number == SYS_close) {
        if (const auto fd = open_.find(static_cast<int>(stop.args[0])); fd != open_.end()) {
            // A close of a descriptor opened O_WRONLY or O_RDWR ends the pass, and later writes
            // are no longer counted. A read-only close only forgets the descriptor.
            if ((fd->second & O_ACCMODE) != O_RDONLY) pass_done_ = true;
            open_.erase(fd);
        }
    } else if (const auto fd = open_.find(written_descriptor(stop)); fd != open_.end() && stop.result > 0) {
        if (!pass_done_) written_in_pass_ += static_cast<uint64_t>(stop.result);
    }
}

int PathWatch::opening(const SyscallStop &stop) const { return stop.entry ? opened_flags(stop) : -1; }

int PathWatch::writing(const SyscallStop &stop) const {
    const auto fd = open_.find(written_descriptor(stop));
    return stop.entry && fd != open_.end() ? fd->second : -1;
}

bool fail_call(const SyscallStop &stop, int error) {
#if defined(__x86_64__)
    // At an exit the call has already run, so only an entry can be cancelled.
    if (!stop.entry) return false;
    // At the entry, a call number of -1 makes the kernel skip the call; at
    // its exit, the result is set to the error.
    user_regs_struct regs;
    if (ptrace(PTRACE_GETREGS, stop.pid, nullptr, &regs) != 0) return false;
    regs.orig_rax = static_cast<unsigned long long>(-1);
    if (ptrace(PTRACE_SETREGS, stop.pid, nullptr, &regs) != 0) return false;
    int status = 0;
    // The skipped call still reaches an exit stop, and only there can rax be overwritten with the
    // result. Any other outcome of this wait gives false.
    if (ptrace(PTRACE_SYSCALL, stop.pid, nullptr, nullptr) != 0 || waitpid(stop.pid, &status, 0) != stop.pid ||
        !WIFSTOPPED(status) || ptrace(PTRACE_GETREGS, stop.pid, nullptr, &regs) != 0)
        return false;
    // The kernel returns a negated errno in rax, e.g. EIO (5) becomes -5, which the C library
    // reports as -1 with errno 5.
    regs.rax = static_cast<unsigned long long>(-static_cast<long long>(error));
    return ptrace(PTRACE_SETREGS, stop.pid, nullptr, &regs) == 0;
#else
    (void)stop;
    (void)error;
    return false;
#endif
}

TracedRun run_traced(const std::string &program, const std::vector<std::string> &args,
                     const std::function<bool(const SyscallStop &)> &stop_here,
                     const std::function<void(const SyscallStop &)> &action) {
    const std::vector<char *> argv = exec_arguments(program, args);
    // LeakSanitizer's check at exit cannot work in a traced process, and
    // fails it; a sanitized program runs with the check off.
    const char *const asan = std::getenv("ASAN_OPTIONS");
    // An existing value is kept with detect_leaks=0 appended, e.g. "halt_on_error=1" becomes
    // "halt_on_error=1:detect_leaks=0".
    std::string asan_options = "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":detect_leaks=0";
    std::vector<char *> envp;
    // The inherited ASAN_OPTIONS entry is dropped so that the child sees only the one built above.
    for (char **variable = environ; *variable; ++variable)
        if (std::strncmp(*variable, "ASAN_OPTIONS=", 13) != 0) envp.push_back(*variable);
    envp.push_back(asan_options.data());
    envp.push_back(nullptr);

    const ForkedChild child = fork_with_output([&] {
        close(STDIN_FILENO);
        // A test runner started in the background inherits SIGINT ignored.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal_number, SIG_DFL);
        // If TRACEME fails, the child ends with status 126 instead of running untraced.
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
        execve(program.c_str(), argv.data(), envp.data()); // stops with SIGTRAP once the program is loaded
    });
    const pid_t pid = child.pid;
    TracedRun run;
    // The pipe is drained while the child runs, so that it never waits on a
    // full pipe while held at a stop.
    std::thread reader([&run, read_end = child.out] {
        char chunk[65536];
        ssize_t got;
        while ((got = read(read_end, chunk, sizeof chunk)) > 0) run.out.append(chunk, static_cast<std::size_t>(got));
        close(read_end);
    });

    int status = 0;
    // Normally this finds the child stopped at its exec. If it ended instead, WIFSTOPPED is false
    // and the loop never runs.
    waitpid(pid, &status, 0);
    // TRACESYSGOOD marks syscall stops as SIGTRAP|0x80, setting them apart from real SIGTRAPs.
    // TRACEEXEC reports later execs as events. EXITKILL kills the child if the tracer dies.
    run.traced = WIFSTOPPED(status) &&
                 ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL) == 0;
    SyscallStop stop;
    stop.pid = pid;
    int deliver = 0;
    while (WIFSTOPPED(status)) {
        if (!run.traced) {
            // The child is killed and continued so that it ends and the loop collects its status.
            kill(pid, SIGKILL);
            ptrace(PTRACE_CONT, pid, nullptr, nullptr);
        } else {
            ptrace(PTRACE_SYSCALL, pid, nullptr, deliver);
        }
        waitpid(pid, &status, 0);
        deliver = 0;
        if (!WIFSTOPPED(status)) break;
        if (status >> 16 != 0) continue; // an event (a further exec), not a signal
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            deliver = WSTOPSIG(status); // a signal for the child: passed on
            continue;
        }
        __ptrace_syscall_info info;
        std::memset(&info, 0, sizeof info);
        // Without the syscall info the stop cannot be read, so tracing is abandoned and the next
        // turn kills the child.
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) {
            run.traced = false;
            continue;
        }
        // The exit info carries only the return value, so the number and arguments set at the
        // entry stay in stop for the matching exit.
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
            stop.entry = true;
            stop.number = static_cast<long>(info.entry.nr);
            std::memcpy(stop.args, info.entry.args, sizeof stop.args);
            stop.result = 0;
        } else if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
            stop.entry = false;
            stop.result = info.exit.rval;
        } else {
            continue;
        }
        if (stop_here(stop)) {
            action(stop);
            run.acted = true;
            // After detaching, the wait returns the child's end rather than a stop, which ends the
            // loop.
            ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
            waitpid(pid, &status, 0);
        }
    }
    // The reader sees end of file only after the child's write end is closed, so it is joined
    // after the loop.
    reader.join();
    run.wait_status = status;
    return run;
}

} // namespace testsupport
