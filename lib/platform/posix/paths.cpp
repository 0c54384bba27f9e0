// File names on POSIX systems: the bytes are the name.
#include "paths.h"

namespace veltrax::platform {

std::filesystem::path path_of(const char *filename) { return filename; }

std::FILE *open_file(const char *filename, const char *mode) { return std::fopen(filename, mode); }

} // namespace veltrax::platform
