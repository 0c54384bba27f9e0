// File names. Every name the toolkit and Tamsift receive is a byte string in
// UTF-8 (on POSIX systems, whatever bytes the file system holds); these turn
// it into what the system's file functions take. Every open by name goes
// through open_file, every std::filesystem call through path_of.
#ifndef VELTRAX_PLATFORM_PATHS_H
#define VELTRAX_PLATFORM_PATHS_H

#include <cstdio>
#include <filesystem>
#include <string>

namespace veltrax::platform {

// The path that `filename` names.
std::filesystem::path path_of(const char *filename);

// std::fopen of `filename`, with fopen's modes.
std::FILE *open_file(const char *filename, const char *mode);

// The form of a file name (no folders) under which a folder holds it: the
// name itself on POSIX systems; on Windows, where a folder holds one file of
// A.las and a.las, the name in upper case. Two names with one form are one
// entry of a folder.
std::string folded_file_name(const std::string &name);

// Creates a new directory of this process's own under the system's
// temporary directory, its name starting with `prefix`, and returns its path
// (UTF-8); empty when none could be created. For tests and fuzz targets.
std::string create_temporary_directory(const char *prefix);

// The name of the device that discards what is written to it.
const char *null_device();

} // namespace veltrax::platform

#endif
