// A Windows command line built from a program and its arguments, for the
// Windows units that start programs (and the tests' own launcher).
#ifndef VELTRAX_PLATFORM_WINDOWS_COMMAND_LINE_H
#define VELTRAX_PLATFORM_WINDOWS_COMMAND_LINE_H

#include <string>
#include <vector>

namespace veltrax::platform {

// `program` and `arguments` (UTF-8), each quoted as the C runtime splits a
// command line: quoted when empty or holding blanks or quotes, with the
// backslashes before a quote doubled.
std::wstring command_line_of(const std::string &program, const std::vector<std::string> &arguments);

} // namespace veltrax::platform

#endif
