// Positions in files larger than what a long holds: LAS files reach 4 GiB
// before their first record, and long is 32 bits on Windows.
#ifndef VELTRAX_PLATFORM_LARGE_FILES_H
#define VELTRAX_PLATFORM_LARGE_FILES_H

#include <cstdint>
#include <cstdio>
#include <optional>

namespace veltrax::platform {

// std::fseek with a 64-bit offset: 0 on success.
int seek_stream(std::FILE *fp, int64_t offset, int origin);

// The size of the regular file open behind `fp`; nothing for a pipe or a
// device, which have none.
std::optional<uint64_t> regular_file_size(std::FILE *fp);

} // namespace veltrax::platform

#endif
