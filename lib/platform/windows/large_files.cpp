// Large files on Windows. The system's msvcrt.dll moves a stream with a
// 32-bit file pointer in fseek, which fails at 4 GiB even in steps;
// _fseeki64 takes the whole offset.
#include "large_files.h"

#include <io.h>
#include <windows.h>

namespace veltrax::platform {

int seek_stream(std::FILE *fp, int64_t offset, int origin) { return _fseeki64(fp, offset, origin); }

std::optional<uint64_t> regular_file_size(std::FILE *fp) {
    const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(fp)));
    LARGE_INTEGER size;
    if (file == INVALID_HANDLE_VALUE || GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size))
        return std::nullopt;
    return static_cast<uint64_t>(size.QuadPart);
}

} // namespace veltrax::platform
