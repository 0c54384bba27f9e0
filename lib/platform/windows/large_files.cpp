// Large files on Windows. The system's msvcrt.dll moves a stream with a
// 32-bit file pointer in fseek, which fails at 4 GiB even in steps;
// _fseeki64 takes the whole offset.
#include "large_files.h"

namespace veltrax::platform {

int seek_stream(std::FILE *fp, int64_t offset, int origin) { return _fseeki64(fp, offset, origin); }

} // namespace veltrax::platform
