// Running other programs on Windows: CreateProcessW with a wide command line,
// a pipe for the console text. The console's control events reach every
// process attached to it, the children included, so an interruption needs
// only to be noted here: the children stop on their own, and this process
// lives on to report what finished.
#include "children.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <windows.h>

#include "command_line.h"
#include "paths.h"

namespace veltrax::platform {

namespace {

std::atomic<int> interrupted{0};

BOOL WINAPI on_control_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    interrupted.store(1);
    return TRUE;
}

std::wstring wide(const std::string &utf8) { return path_of(utf8.c_str()).wstring(); }


std::string error_text(const char *what) { return std::string(what) + ": Windows error " + std::to_string(GetLastError()); }

struct Handle {
    HANDLE h = nullptr;
    ~Handle() {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

} // namespace

void stop_children_on_interruption(int) { SetConsoleCtrlHandler(on_control_event, TRUE); }

ChildEnd run_child(int, const std::string &program, const std::vector<std::string> &arguments) {
    ChildEnd end;
    if (interrupted.load() != 0) {
        end.cause = "not started: interrupted";
        return end;
    }
    std::wstring command_line = veltrax::platform::command_line_of(program, arguments);

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Handle read_end, write_end, null_input;
    if (!CreatePipe(&read_end.h, &write_end.h, &inherit, 0)) {
        end.cause = error_text("cannot start");
        return end;
    }
    SetHandleInformation(read_end.h, HANDLE_FLAG_INHERIT, 0);
    null_input.h = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                               nullptr);
    // Only this child's own handles are inherited: the pipes of children
    // that other slots start meanwhile stay out of it.
    HANDLE handles[] = {write_end.h, null_input.h};
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::string attribute_bytes(size, '\0');
    auto *attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_bytes.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size) ||
        !UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, sizeof handles, nullptr,
                                   nullptr)) {
        end.cause = error_text("cannot start");
        return end;
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = null_input.h;
    startup.StartupInfo.hStdOutput = write_end.h;
    startup.StartupInfo.hStdError = write_end.h;
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION child{};
    const std::wstring image = wide(program);
    const BOOL started = CreateProcessW(image.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                        EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo, &child);
    DeleteProcThreadAttributeList(attributes);
    if (!started) {
        end.cause = error_text("cannot start");
        return end;
    }
    CloseHandle(write_end.h);
    write_end.h = nullptr;
    end.started = true;
    char chunk[16384];
    DWORD got = 0;
    while (ReadFile(read_end.h, chunk, sizeof chunk, &got, nullptr) && got > 0) end.output.append(chunk, got);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    // Exception codes (access violations, Ctrl-C's exit) have the top two
    // bits set; exit(-1) leaves all bits set.
    if (code == 0xFFFFFFFF || code <= 255) {
        end.exited = true;
        end.status = static_cast<int>(code & 0xFF);
    } else {
        char text[64];
        std::snprintf(text, sizeof text, "ended by exception 0x%08lX", static_cast<unsigned long>(code));
        end.cause = text;
    }
    return end;
}

int interruption() { return interrupted.load(); }

void end_by_interruption(int) {
    std::fflush(nullptr);
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

std::string program_beside_this_one(const char *name, const char *) {
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (n < self.size()) {
            self.resize(n);
            break;
        }
        self.resize(self.size() * 2);
    }
    const std::u8string beside = (std::filesystem::path(self).parent_path() / (std::string(name) + ".exe")).u8string();
    return std::string(beside.begin(), beside.end());
}

} // namespace veltrax::platform
