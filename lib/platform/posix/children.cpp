// Running other programs on POSIX systems: posix_spawn, a pipe for the
// console text, and the interruption passed on to the children by a handler
// that only calls kill() (async-signal-safe).
#include "children.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The environment passed to posix_spawn, so that each child inherits this process's variables.
extern char **environ;

namespace veltrax::platform {

namespace {

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

// The last interruption's signal number, 0 until one arrives; run_child reads it before it starts
// a child and again after it puts the child in its slot.
std::atomic<int> interrupted{0};
// The running child of each slot, 0 when none; read by the handler.
std::atomic<pid_t> *running = nullptr;
// Stays 0, and running stays null, until stop_children_on_interruption runs; run_child indexes
// running[slot], so that call must come first and slot must be below its count.
int slot_count = 0;
static_assert(std::atomic<pid_t>::is_always_lock_free, "read by the signal handler");

// Notes the signal and sends that same signal to the child of every occupied slot, using only
// atomics and kill().
void on_interruption(int signal_number) {
    interrupted.store(signal_number);
    for (int slot = 0; slot < slot_count; ++slot)
        if (const pid_t pid = running[slot].load(); pid > 0) kill(pid, signal_number);
}

// Reads until end of file, which comes once every copy of the write end is closed, or until an
// error other than EINTR; on an error, the text read so far is kept.
std::string read_to_end(int fd) {
    std::string text;
    char chunk[16384];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got > 0) text.append(chunk, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR) break;
    }
    return text;
}

struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

} // namespace

// Signals that were ignored on entry, as under nohup, stay ignored. SA_RESTART resumes the
// interrupted read and waitpid, and all three signals stay masked while the handler runs.
void stop_children_on_interruption(int slots) {
    running = new std::atomic<pid_t>[static_cast<std::size_t>(slots)]();
    slot_count = slots;
    struct sigaction action = {};
    action.sa_handler = on_interruption;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : kInterruptions) sigaddset(&action.sa_mask, signal_number);
    for (const int signal_number : kInterruptions) {
        struct sigaction before;
        if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal_number, &action, nullptr);
    }
}

// Starts `program` by its path, with no PATH search, with standard input on /dev/null and standard
// output and standard error sharing one pipe. It gathers the combined text, then waits; `end`
// reports either the exit status or a cause.
ChildEnd run_child(int slot, const std::string &program, const std::vector<std::string> &arguments) {
    ChildEnd end;
    if (interrupted.load() != 0) {
        end.cause = "not started: interrupted";
        return end;
    }
    int pipe_ends[2];
    // Close-on-exec, so that the children that other slots start meanwhile
    // do not hold this pipe open.
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        end.cause = std::string("cannot start: ") + std::strerror(errno);
        return end;
    }
    SpawnActions spawn;
    posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&spawn.actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&spawn.actions, pipe_ends[1], STDERR_FILENO);
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program.c_str(), &spawn.actions, nullptr, argv.data(), environ);
    // The parent's copy is closed so that the read below sees end of file once the child's copies
    // close.
    close(pipe_ends[1]);
    if (failed != 0) {
        close(pipe_ends[0]);
        end.cause = std::string("cannot start: ") + std::strerror(failed);
        return end;
    }
    end.started = true;
    running[slot].store(pid);
    // An interruption that came before the child was in its slot passed it by.
    if (const int which = interrupted.load(); which != 0) kill(pid, which);
    end.output = read_to_end(pipe_ends[0]);
    close(pipe_ends[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    running[slot].store(0);
    // For example, exit(3) gives exited with status 3; death by SIGTERM gives the cause "ended by
    // signal 15".
    if (WIFEXITED(status)) {
        end.exited = true;
        end.status = WEXITSTATUS(status);
    } else {
        end.cause = "ended by signal " + std::to_string(WTERMSIG(status));
    }
    return end;
}

int interruption() { return interrupted.load(); }

// Ends the process with the signal's default action, so that a parent sees death by that signal;
// the handler is replaced and the signal unblocked first.
void end_by_interruption(int which) {
    std::signal(which, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, which);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(which);
    std::_Exit(128 + which); // not reached: the default action ends the process
}

// The executable's own path comes from /proc/self/exe; if that cannot be read, fallback_argv0 is
// made absolute against the current directory.
std::string program_beside_this_one(const char *name, const char *fallback_argv0) {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) self = std::filesystem::absolute(fallback_argv0, error);
    return (self.parent_path() / name).string();
}

} // namespace veltrax::platform
