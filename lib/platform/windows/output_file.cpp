// Outputs on Windows, opened with delete sharing like every file here, so
// that a failed or interrupted run can remove its output while streams are
// still open on it.
#include "output_file.h"

#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <windows.h>

#include "paths.h"

namespace veltrax::platform {

OutputFile open_output_file(const char *filename) {
    OutputFile output;
    const HANDLE file = CreateFileW(path_of(filename).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return output;
    const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
    const DWORD type = GetFileType(file);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
    if (fd == -1) {
        CloseHandle(file);
        return output;
    }
    output.stream = _wfdopen(fd, L"r+b");
    if (!output.stream) {
        _close(fd);
        return output;
    }
    output.created = created;
    output.regular = type == FILE_TYPE_DISK;
    output.positionable = type != FILE_TYPE_PIPE;
    return output;
}

bool names_special_file(const char *filename) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path_of(filename), error);
    return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

bool empty_file(std::FILE *stream) {
    return std::fflush(stream) == 0 && _chsize_s(_fileno(stream), 0) == 0 && _fseeki64(stream, 0, SEEK_SET) == 0;
}

} // namespace veltrax::platform
