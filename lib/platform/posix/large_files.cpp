// Large files on POSIX systems: off_t is 64 bits on the 64-bit systems and
// with the large-file interface.
#include "large_files.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace veltrax::platform {

int seek_stream(std::FILE *fp, int64_t offset, int origin) { return fseeko(fp, static_cast<off_t>(offset), origin); }

std::optional<uint64_t> regular_file_size(std::FILE *fp) {
    struct stat status;
    if (fstat(fileno(fp), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(status.st_size);
}

} // namespace veltrax::platform
