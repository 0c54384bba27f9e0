// Interruptions on Windows: the console's Ctrl-C, Ctrl-Break and close
// events. The system runs the control handler on a thread of its own, so the
// handler may wait for a lock, and may make any call.
#include "interrupt.h"

#include <io.h>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

#include "handle_identity.h"
#include "paths.h"

namespace veltrax::platform {

namespace {

// The armed file: the name that reaches it, and which file that is.
struct ArmedOutput {
    std::wstring name;
    FileIdentity identity;
    bool active = false;
};

// Guards `armed`. Held by the main thread while the output is opened and
// armed; the control handler waits for it. A critical section, because holds
// nest: a run that fails while the open is held ends, and the exit hook takes
// the lock again on the same thread.
CRITICAL_SECTION &lock = *[] {
    auto *section = new CRITICAL_SECTION;
    InitializeCriticalSection(section);
    return section;
}();
// Never destroyed: an event can arrive while exit() runs the destructors of
// static objects, with the output still armed after a failure.
ArmedOutput &armed = *new ArmedOutput;

// Removes the armed file while its name still reaches it (a link put in its
// place is not followed), and disarms. The caller holds the lock.
void remove_if_unchanged() {
    if (!armed.active) return;
    armed.active = false;
    if (identity_of_name(armed.name.c_str(), false) == armed.identity) DeleteFileW(armed.name.c_str());
}

BOOL WINAPI on_control_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    EnterCriticalSection(&lock);
    if (armed.active) {
        // Every stream on the file was opened with delete sharing: the file
        // goes with the last of them, which ends with the process.
        remove_if_unchanged();
        // As the system's own handler ends the process for these events, but
        // at once: the main thread may hold the C runtime's locks, which an
        // orderly exit would wait for.
        TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    }
    LeaveCriticalSection(&lock);
    return FALSE; // the system's own handler ends the process
}

// The name by which the system itself knows the file open behind `file`,
// past any symbolic link: \\?\C:\..., which no length limit stops.
std::wstring final_name(HANDLE file) {
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return {};
        if (n < name.size()) return std::wstring(name.data(), n);
        name.resize(n + 1);
    }
}

} // namespace

void handle_interruptions() { SetConsoleCtrlHandler(on_control_event, TRUE); }

HeldInterruptions::HeldInterruptions() { EnterCriticalSection(&lock); }

HeldInterruptions::~HeldInterruptions() { LeaveCriticalSection(&lock); }

bool arm_output_removal(const char *filename, std::FILE *stream) {
    armed.active = false;
    const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (file == INVALID_HANDLE_VALUE) return false;
    if (GetFileType(file) != FILE_TYPE_DISK) return true; // a device or a pipe is never removed
    const std::optional<FileIdentity> opened = identity_of_handle(file);
    if (!opened) return false;
    // DeleteFileW removes a symbolic link, not its target: when the name
    // given is a link, the file is armed under its final name.
    std::wstring name = path_of(filename).wstring();
    if (identity_of_name(name.c_str(), false) != opened) {
        name = final_name(file);
        if (name.empty() || identity_of_name(name.c_str(), false) != opened) return false;
    }
    armed.name = name;
    armed.identity = *opened;
    armed.active = true;
    return true;
}

void remove_armed_output() {
    EnterCriticalSection(&lock);
    remove_if_unchanged();
    LeaveCriticalSection(&lock);
}

void disarm_output_removal() {
    EnterCriticalSection(&lock);
    armed.active = false;
    LeaveCriticalSection(&lock);
}

} // namespace veltrax::platform
