// The command line and the console. Tamsift's arguments are file names and
// numbers in UTF-8 on every system, and its console text is UTF-8.
#ifndef VELTRAX_PLATFORM_CONSOLE_H
#define VELTRAX_PLATFORM_CONSOLE_H

#include <string>
#include <vector>

namespace veltrax::platform {

// The program's arguments, argv[0] first, in UTF-8. `argc` and `argv` are
// main's; a system that hands them over in another encoding reads the
// command line itself.
std::vector<std::string> utf8_arguments(int argc, char **argv);

// Makes a console on standard output show UTF-8 text as such.
void use_utf8_console();

// Whether standard error is a terminal (a console on Windows), where a line
// redrawn in place can be shown.
bool standard_error_is_terminal();

} // namespace veltrax::platform

#endif
