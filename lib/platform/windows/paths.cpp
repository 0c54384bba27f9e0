// File names on Windows: the names arrive in UTF-8 and are opened through the
// wide-character functions, so that any name works whatever the ANSI code
// page; the narrow functions would read the bytes in that code page.
#include "paths.h"

#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>

namespace veltrax::platform {

namespace {

// A name that is not valid UTF-8 comes from a caller that still speaks the
// ANSI code page, as the narrow Windows functions do: it is read in that.
std::wstring widen(const char *name) {
    UINT code_page = CP_UTF8;
    DWORD flags = MB_ERR_INVALID_CHARS;
    int n = MultiByteToWideChar(code_page, flags, name, -1, nullptr, 0);
    if (n == 0) {
        code_page = CP_ACP;
        flags = 0;
        n = MultiByteToWideChar(code_page, flags, name, -1, nullptr, 0);
    }
    if (n <= 1) return {};
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(code_page, flags, name, -1, wide.data(), n);
    wide.pop_back(); // the terminator, which the string holds anyway
    return wide;
}

} // namespace

std::filesystem::path path_of(const char *filename) { return widen(filename); }

// Files are opened with delete sharing, which the C runtime's own opens
// refuse: an interrupted run must be able to remove its output while its own
// stream, or the header update's, is still open on it.
std::FILE *open_file(const char *filename, const char *mode) {
    const std::string how(mode);
    const bool update = how.find('+') != std::string::npos;
    DWORD access = 0, disposition = 0;
    int flags = how.find('b') != std::string::npos ? _O_BINARY : _O_TEXT;
    switch (how.empty() ? '\0' : how[0]) {
    case 'r':
        access = GENERIC_READ | (update ? GENERIC_WRITE : 0);
        disposition = OPEN_EXISTING;
        flags |= update ? _O_RDWR : _O_RDONLY;
        break;
    case 'w':
        access = GENERIC_WRITE | (update ? GENERIC_READ : 0);
        disposition = CREATE_ALWAYS;
        flags |= update ? _O_RDWR : _O_WRONLY;
        break;
    default: return _wfopen(widen(filename).c_str(), widen(mode).c_str()); // appending: not used here
    }
    const HANDLE file = CreateFileW(widen(filename).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), flags);
    if (fd == -1) {
        CloseHandle(file);
        return nullptr;
    }
    std::FILE *stream = _wfdopen(fd, widen(mode).c_str());
    if (!stream) _close(fd);
    return stream;
}

// Upper case as the file system compares names: by each character's
// simple upper-case mapping, without regard to the user's locale.
std::string folded_file_name(const std::string &name) {
    std::wstring wide = widen(name.c_str());
    if (!wide.empty())
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), static_cast<int>(wide.size()), wide.data(),
                      static_cast<int>(wide.size()), nullptr, nullptr, 0);
    const std::u8string folded = std::filesystem::path(wide).u8string();
    return std::string(folded.begin(), folded.end());
}

// Windows has no mkdtemp: a name from the process id and a counter, taken
// when no other process has it.
std::string create_temporary_directory(const char *prefix) {
    static unsigned counter = 0;
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::filesystem::path candidate =
            temp / (prefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++));
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            const std::u8string name = candidate.u8string();
            return std::string(name.begin(), name.end());
        }
    }
    return {};
}

const char *null_device() { return "NUL"; }

} // namespace veltrax::platform
