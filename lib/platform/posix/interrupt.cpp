// Interruptions on Linux and the other POSIX systems: SIGINT, SIGTERM and
// SIGHUP. The handler makes only async-signal-safe calls (lstat, unlink,
// signal, raise).
#include "interrupt.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace veltrax::platform {

namespace {

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

// The armed file: the name that reaches it, and which file that is.
struct ArmedOutput {
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;
};

// Never destroyed: a signal can arrive while exit() runs the destructors of
// static objects, with the output still armed after a failure.
ArmedOutput &armed_storage = *new ArmedOutput;

// Points at armed_storage while armed. Whoever takes it with exchange(), the
// handler or a failed run's cleanup, is the one that removes the file.
std::atomic<const ArmedOutput *> armed{nullptr};
static_assert(std::atomic<const ArmedOutput *>::is_always_lock_free, "read by the signal handler");

// Holds nest (a failed run may end, and its exit hook remove the output,
// while the open is still held): only the outermost one blocks and restores.
thread_local int hold_depth = 0;
thread_local sigset_t mask_before_hold;

sigset_t interruption_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : kInterruptions) sigaddset(&set, signal_number);
    return set;
}

// Removes the file only while its name still reaches the file armed: a file
// put in its place since is not this run's. lstat, so that a symbolic link
// put there is not followed.
void remove_if_unchanged(const ArmedOutput &output) {
    struct stat now;
    if (lstat(output.name.c_str(), &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == output.device &&
        now.st_ino == output.inode)
        unlink(output.name.c_str());
}

void on_interruption(int signal_number) {
    if (const ArmedOutput *output = armed.exchange(nullptr)) remove_if_unchanged(*output);
    // The signal is blocked while its handler runs: raised again with the
    // default action, it ends the process as soon as the handler returns.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// The name, relative to the same folder as `name` when it is relative, that
// a symbolic link's target `target` has.
std::string beside(const std::string &name, const std::string &target) {
    if (!target.empty() && target.front() == '/') return target;
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? target : name.substr(0, slash + 1) + target;
}

} // namespace

void handle_interruptions() {
    struct sigaction action = {};
    action.sa_handler = on_interruption;
    action.sa_mask = interruption_set(); // one interruption handled at a time
    for (const int signal_number : kInterruptions) {
        struct sigaction before;
        if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal_number, &action, nullptr);
    }
}

HeldInterruptions::HeldInterruptions() {
    if (hold_depth++ > 0) return;
    const sigset_t set = interruption_set();
    pthread_sigmask(SIG_BLOCK, &set, &mask_before_hold);
}

HeldInterruptions::~HeldInterruptions() {
    if (--hold_depth == 0) pthread_sigmask(SIG_SETMASK, &mask_before_hold, nullptr);
}

bool arm_output_removal(const char *filename, std::FILE *stream) {
    armed.store(nullptr); // not while armed_storage changes
    struct stat opened;
    if (fstat(fileno(stream), &opened) != 0) return false;
    if (!S_ISREG(opened.st_mode)) return true;
    // unlink() removes a symbolic link, not its target: the name armed is
    // the end of the chain of links that the given name starts, each target
    // read relative to its link's folder. Folders on the way need no such
    // care; the system follows them for unlink() as it did for the open.
    std::string name = filename;
    for (int links = 0;; ++links) {
        struct stat named;
        if (lstat(name.c_str(), &named) != 0) return false;
        if (!S_ISLNK(named.st_mode)) {
            if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) return false;
            break;
        }
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(name, error);
        if (error || links == 40) return false; // the system's own limit on links in a row
        name = beside(name, target.string());
    }
    armed_storage = {name, opened.st_dev, opened.st_ino};
    armed.store(&armed_storage);
    return true;
}

void remove_armed_output() {
    const HeldInterruptions held;
    if (const ArmedOutput *output = armed.exchange(nullptr)) remove_if_unchanged(*output);
}

void disarm_output_removal() { armed.store(nullptr); }

} // namespace veltrax::platform
