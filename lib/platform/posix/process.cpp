// Process-wide settings on Linux and the other POSIX systems.
#include "process.h"

#include <algorithm>
#include <csignal>
#include <sched.h>
#include <thread>

namespace veltrax::platform {

void fail_writes_instead_of_signals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

int usable_processors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace veltrax::platform
