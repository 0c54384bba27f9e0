// What the fuzz targets share: a private scratch directory for the files they
// hand to the code under test, and a silenced standard output.
#ifndef FUZZ_FUZZ_FILES_H
#define FUZZ_FUZZ_FILES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzfiles {

// A path named `name` in a directory of this process's own, removed at exit.
std::string scratch_path(const std::string &name);

// Replaces the file at `path` with exactly `size` bytes from `data`.
void write_file(const std::string &path, const uint8_t *data, std::size_t size);

// The bytes of the file at `path` (none when it cannot be read).
std::vector<uint8_t> read_file(const std::string &path);

// The code under test reports on standard output; millions of runs of it
// would only slow the fuzzer down.
void silence_stdout();

} // namespace fuzzfiles

#endif
