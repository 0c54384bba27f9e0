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

} // namespace veltrax::platform
