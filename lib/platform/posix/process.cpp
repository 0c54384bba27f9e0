// Process-wide settings on Linux and the other POSIX systems.
#include "process.h"

#include <csignal>

namespace veltrax::platform {

void fail_writes_instead_of_signals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace veltrax::platform
