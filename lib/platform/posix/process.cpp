// Process-wide settings on Linux and the other POSIX systems.
#include "process.h"

#include <csignal>

namespace veltrax::platform {

void ignore_broken_pipe() { std::signal(SIGPIPE, SIG_IGN); }

} // namespace veltrax::platform
