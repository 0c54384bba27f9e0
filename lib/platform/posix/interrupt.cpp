// Interruptions on Linux and the other POSIX systems: SIGINT, SIGTERM and
// SIGHUP. The handler makes only async-signal-safe calls (lstat, unlink,
// signal, raise).
#include "interrupt.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace veltrax::platform {

namespace {

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

// The armed file: its resolved name, and which file that name reached when
// it was armed.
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

sigset_t mask_before_hold;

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
    const sigset_t set = interruption_set();
    pthread_sigmask(SIG_BLOCK, &set, &mask_before_hold);
}

HeldInterruptions::~HeldInterruptions() { pthread_sigmask(SIG_SETMASK, &mask_before_hold, nullptr); }

void arm_output_removal(const std::filesystem::path &written, std::FILE *stream) {
    armed.store(nullptr); // not while armed_storage changes
    struct stat opened, named;
    if (fstat(fileno(stream), &opened) != 0 || !S_ISREG(opened.st_mode)) return;
    if (lstat(written.c_str(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
        return;
    armed_storage = {written.string(), opened.st_dev, opened.st_ino};
    armed.store(&armed_storage);
}

void remove_armed_output() {
    if (const ArmedOutput *output = armed.exchange(nullptr)) remove_if_unchanged(*output);
}

void disarm_output_removal() { armed.store(nullptr); }

} // namespace veltrax::platform
