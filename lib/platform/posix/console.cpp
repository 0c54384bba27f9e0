// The command line and the console on POSIX systems: arguments are passed as
// the bytes they are, and the terminal shows what the locale says.
#include "console.h"

#include <unistd.h>

namespace veltrax::platform {

std::vector<std::string> utf8_arguments(int argc, char **argv) { return {argv, argv + argc}; }

void use_utf8_console() {}

bool standard_error_is_terminal() { return isatty(STDERR_FILENO) == 1; }

} // namespace veltrax::platform
