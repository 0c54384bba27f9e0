// The command line and the console on Windows. main's argv is in the ANSI
// code page, where a name like Höhe_été.las may not exist; the wide command
// line holds every character, and is converted to UTF-8 here.
#include "console.h"

#include <cstdlib>
#include <windows.h>
#include <shellapi.h>

namespace veltrax::platform {

namespace {

std::string narrow(const wchar_t *wide) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string utf8(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), n, nullptr, nullptr);
    utf8.pop_back(); // the terminator, which the string holds anyway
    return utf8;
}

} // namespace

std::vector<std::string> utf8_arguments(int argc, char **argv) {
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return {argv, argv + argc};
    std::vector<std::string> arguments;
    for (int k = 0; k < count; ++k) arguments.push_back(narrow(wide[k]));
    LocalFree(wide);
    return arguments;
}

namespace {

UINT console_code_page = 0; // the user's, given back at exit

void restore_console_code_page() { SetConsoleOutputCP(console_code_page); }

} // namespace

void use_utf8_console() {
    console_code_page = GetConsoleOutputCP();
    if (console_code_page != 0 && console_code_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
        std::atexit(restore_console_code_page);
}

bool standard_error_is_terminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

} // namespace veltrax::platform
