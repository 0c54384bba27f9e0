// Command lines on Windows.
#include "command_line.h"

#include "paths.h"

namespace veltrax::platform {

namespace {

std::wstring quoted(const std::wstring &argument) {
    // Passes through unchanged only when non-empty and free of blanks, tabs and quotes; an empty
    // argument becomes "" so that it still counts as an argument.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Pending backslashes stay literal unless a quote follows; then they double and one more
        // escapes the quote, so a\"b becomes "a\\\"b".
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // Trailing backslashes double so that the closing quote is not escaped.
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

} // namespace

std::wstring command_line_of(const std::string &program, const std::vector<std::string> &arguments) {
    std::wstring line = quoted(path_of(program.c_str()).wstring());
    for (const std::string &argument : arguments) line += L" " + quoted(path_of(argument.c_str()).wstring());
    return line;
}

} // namespace veltrax::platform
