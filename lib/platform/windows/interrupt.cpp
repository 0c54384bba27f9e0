// Interruptions on Windows: the console's Ctrl-C, Ctrl-Break and close
// events. The system runs the control handler on a thread of its own, so the
// handler may wait for a lock, and may make any call.
#include "interrupt.h"

#include <io.h>
#include <string>
#include <windows.h>

namespace veltrax::platform {

namespace {

// The armed file: its resolved name, and which file that name reached when
// it was armed.
struct ArmedOutput {
    std::wstring name;
    DWORD volume = 0, index_high = 0, index_low = 0;
    bool active = false;
};

// Guards `armed`. Held by the main thread while the output is opened and
// armed; the control handler waits for it.
SRWLOCK lock = SRWLOCK_INIT;
// Never destroyed: an event can arrive while exit() runs the destructors of
// static objects, with the output still armed after a failure.
ArmedOutput &armed = *new ArmedOutput;

bool identity_of(HANDLE file, BY_HANDLE_FILE_INFORMATION &info) {
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info);
}

bool is_armed_file(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    return identity_of(file, info) && info.dwVolumeSerialNumber == armed.volume &&
           info.nFileIndexHigh == armed.index_high && info.nFileIndexLow == armed.index_low;
}

// The file that `name` reaches now, not following a symbolic link. Opened for
// its attributes only, which no other open's sharing mode refuses.
HANDLE open_named(const std::wstring &name) {
    return CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Removes the armed file while its name still reaches it, and disarms. The
// caller holds the lock.
void remove_if_unchanged() {
    if (!armed.active) return;
    armed.active = false;
    const HANDLE named = open_named(armed.name);
    if (named == INVALID_HANDLE_VALUE) return;
    const bool same = is_armed_file(named);
    CloseHandle(named);
    if (same) DeleteFileW(armed.name.c_str());
}

BOOL WINAPI on_control_event(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    AcquireSRWLockExclusive(&lock);
    if (armed.active) {
        // Every stream on the file was opened with delete sharing: the file
        // goes with the last of them, which ends with the process.
        remove_if_unchanged();
        // As the system's own handler ends the process for these events, but
        // at once: the main thread may hold the C runtime's locks, which an
        // orderly exit would wait for.
        TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    }
    ReleaseSRWLockExclusive(&lock);
    return FALSE; // the system's own handler ends the process
}

} // namespace

void handle_interruptions() { SetConsoleCtrlHandler(on_control_event, TRUE); }

HeldInterruptions::HeldInterruptions() { AcquireSRWLockExclusive(&lock); }

HeldInterruptions::~HeldInterruptions() { ReleaseSRWLockExclusive(&lock); }

void arm_output_removal(const std::filesystem::path &written, std::FILE *stream) {
    armed.active = false;
    BY_HANDLE_FILE_INFORMATION opened;
    const HANDLE stream_handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (stream_handle == INVALID_HANDLE_VALUE || !identity_of(stream_handle, opened)) return;
    armed.name = written.wstring();
    armed.volume = opened.dwVolumeSerialNumber;
    armed.index_high = opened.nFileIndexHigh;
    armed.index_low = opened.nFileIndexLow;
    const HANDLE named = open_named(armed.name);
    if (named == INVALID_HANDLE_VALUE) return;
    armed.active = is_armed_file(named);
    CloseHandle(named);
}

void remove_armed_output() {
    AcquireSRWLockExclusive(&lock);
    remove_if_unchanged();
    ReleaseSRWLockExclusive(&lock);
}

void disarm_output_removal() {
    AcquireSRWLockExclusive(&lock);
    armed.active = false;
    ReleaseSRWLockExclusive(&lock);
}

} // namespace veltrax::platform
