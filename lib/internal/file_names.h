// The rule a LAS file's name must meet, shared by the library's check, which
// reports which part of it a name fails, and the program, which must know
// before it writes anything whether the header update will accept its
// output's name. Not installed.
#ifndef VELTRAX_FILE_NAMES_H
#define VELTRAX_FILE_NAMES_H

#include <cstring>

namespace veltrax {

enum class NameFault { none, too_short, no_dot, other_extension };

// Whether `filename` ends in a dot and the three characters of `extension`,
// letter case included.
inline NameFault extension_fault(const char *filename, const char *extension) {
    const std::size_t n = std::strlen(filename);
    if (n <= 4) return NameFault::too_short;
    if (filename[n - 4] != '.') return NameFault::no_dot;
    return std::strcmp(filename + n - 3, extension) == 0 ? NameFault::none : NameFault::other_extension;
}

} // namespace veltrax

#endif
