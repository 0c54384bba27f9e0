// Child processes and file-system queries of the tests on Windows.
//
// Windows has no fork. run_in_child therefore runs the body in this process,
// standard output redirected to a file; the toolkit ends the process through
// exit() on some failures, so its DLL's import of exit is pointed at a
// function that jumps back to run_in_child with the status instead. A jump,
// not an exception: the DLL carries its own copy of the unwinder, which
// cannot resume an exception raised by another copy. The frames jumped over
// leak what they hold; the toolkit closes its files before it calls exit.
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <io.h>
#include <iterator>
#include <stdexcept>
#include <windows.h>

#include "paths.h"
#include "windows/command_line.h"

namespace testsupport {

const bool kWindows = true;

namespace {

// What exit(-1) leaves as a process's exit code on Windows.
constexpr DWORD kExitMinusOne = 0xFFFFFFFF;

constexpr int kLaunchAttempts = 5;

intptr_t exit_jump[5];
int exit_status = 0;

[[noreturn]] void __cdecl jumping_exit(int status) {
    exit_status = status;
    __builtin_longjmp(exit_jump, 1);
}

// Points the toolkit DLL's import of exit at jumping_exit.
void catch_the_toolkits_exit() {
    static const bool patched = [] {
        const auto base = reinterpret_cast<unsigned char *>(GetModuleHandleA(TOOLKIT_DLL_NAME));
        if (!base) return false;
        const auto dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
        const auto nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY &imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (auto module = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
             module->Name != 0; ++module) {
            auto name = reinterpret_cast<const IMAGE_THUNK_DATA *>(base + module->OriginalFirstThunk);
            auto address = reinterpret_cast<IMAGE_THUNK_DATA *>(base + module->FirstThunk);
            for (; name->u1.AddressOfData != 0; ++name, ++address) {
                if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) continue;
                const auto by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + name->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char *>(by_name->Name), "exit") != 0) continue;
                DWORD was = 0;
                VirtualProtect(&address->u1.Function, sizeof address->u1.Function, PAGE_READWRITE, &was);
                address->u1.Function = reinterpret_cast<ULONG_PTR>(&jumping_exit);
                VirtualProtect(&address->u1.Function, sizeof address->u1.Function, was, &was);
                return true;
            }
        }
        return false;
    }();
    if (!patched) throw std::runtime_error("cannot find the toolkit's import of exit");
}

// A console program's text as POSIX writes it: "\r\n" becomes "\n"; a bare
// "\n" is not how the C runtime writes a line end to a text stream.
std::string posix_line_ends(const std::string &text) {
    std::string out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\n' && (k == 0 || text[k - 1] != '\r')) ADD_FAILURE() << "a line end without \\r at byte " << k;
        if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') continue;
        out += text[k];
    }
    return out;
}

std::wstring wide(const std::string &utf8) { return veltrax::platform::path_of(utf8.c_str()).wstring(); }


} // namespace

ChildResult run_in_child(const std::function<int()> &body) {
    catch_the_toolkits_exit();
    const std::filesystem::path capture =
        std::filesystem::temp_directory_path() / ("tamsift-stdout-" + std::to_string(GetCurrentProcessId()));
    std::fflush(stdout);
    const int saved = _dup(1);
    const int into = _wopen(capture.c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_TEXT, _S_IREAD | _S_IWRITE);
    if (saved < 0 || into < 0) throw std::runtime_error("cannot redirect standard output");
    _dup2(into, 1);
    _close(into);
    ChildResult result;
    if (__builtin_setjmp(exit_jump) == 0) result.status = body() & 0xFF;
    else result.status = exit_status & 0xFF;
    std::fflush(stdout);
    _dup2(saved, 1);
    _close(saved);
    {
        std::ifstream printed(capture, std::ios::binary);
        result.out = posix_line_ends(std::string(std::istreambuf_iterator<char>(printed), {}));
    }
    std::filesystem::remove(capture);
    return result;
}

ChildResult run_program(const std::string &program, const std::vector<std::string> &args) {
    std::wstring command_line = veltrax::platform::command_line_of(program, args);

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) throw std::runtime_error("pipe failed");
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE; // closed
    startup.hStdOutput = write_end;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    std::fflush(nullptr);
    // Wine now and then fails to start a process on a loaded machine. The
    // program has not run then, so the launch is tried again before the case
    // is failed, and a failure names Windows's error rather than passing for
    // an exit status of the program.
    const std::wstring image = wide(program);
    for (int attempt = 1;; ++attempt) {
        if (CreateProcessW(image.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                           &child))
            break;
        const DWORD error = GetLastError();
        std::fprintf(stderr, "cannot start %s (Windows error %lu), attempt %d\n", program.c_str(),
                     static_cast<unsigned long>(error), attempt);
        if (attempt == kLaunchAttempts) {
            CloseHandle(write_end);
            CloseHandle(read_end);
            throw std::runtime_error("cannot start " + program + ": Windows error " + std::to_string(error));
        }
        Sleep(200 * attempt);
    }
    CloseHandle(write_end);
    ChildResult result;
    std::string out;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(read_end, chunk, sizeof chunk, &got, nullptr) && got > 0) out.append(chunk, got);
    CloseHandle(read_end);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    result.out = posix_line_ends(out);
    result.status = code == kExitMinusOne ? 255 : code <= 255 ? static_cast<int>(code) : -1;
    return result;
}

bool permissions_ignored() { return false; }

std::optional<std::string> host_root_spelling(const std::string &path) {
    // Wine's kernel32 tells a Windows name's host path; Windows has no such
    // export.
    using UnixName = char *(__cdecl *)(const wchar_t *);
    const auto unix_name = reinterpret_cast<UnixName>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unix_name) return std::nullopt;
    char *host = unix_name(wide(path).c_str());
    if (!host) return std::nullopt;
    std::string spelling = std::string("Z:") + host;
    HeapFree(GetProcessHeap(), 0, host);
    std::replace(spelling.begin(), spelling.end(), '/', '\\');
    return spelling;
}

std::optional<uint64_t> next_data(const std::string &, uint64_t) { return std::nullopt; }

std::optional<uint64_t> allocated_bytes(const std::string &) { return std::nullopt; }

} // namespace testsupport
