// File names on Windows: the names arrive in UTF-8 and are opened through the
// wide-character functions, so that any name works whatever the ANSI code
// page; the narrow functions would read the bytes in that code page.
#include "paths.h"

#include <string>
#include <windows.h>

namespace veltrax::platform {

namespace {

std::wstring widen(const char *utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (n <= 1) return {};
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), n);
    wide.pop_back(); // the terminator, which the string holds anyway
    return wide;
}

} // namespace

std::filesystem::path path_of(const char *filename) { return widen(filename); }

std::FILE *open_file(const char *filename, const char *mode) {
    return _wfopen(widen(filename).c_str(), widen(mode).c_str());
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
