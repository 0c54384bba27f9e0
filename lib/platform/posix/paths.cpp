// File names on POSIX systems: the bytes are the name.
#include "paths.h"

#include <cstdlib>

namespace veltrax::platform {

std::filesystem::path path_of(const char *filename) { return filename; }

std::FILE *open_file(const char *filename, const char *mode) { return std::fopen(filename, mode); }

std::string folded_file_name(const std::string &name) { return name; }

std::string create_temporary_directory(const char *prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

const char *null_device() { return "/dev/null"; }

} // namespace veltrax::platform
