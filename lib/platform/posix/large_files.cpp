// Large files on POSIX systems: off_t is 64 bits on the 64-bit systems and
// with the large-file interface.
#include "large_files.h"

#include <sys/types.h>

namespace veltrax::platform {

int seek_stream(std::FILE *fp, int64_t offset, int origin) { return fseeko(fp, static_cast<off_t>(offset), origin); }

} // namespace veltrax::platform
