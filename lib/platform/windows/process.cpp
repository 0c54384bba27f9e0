// Process-wide settings on Windows.
#include "process.h"

#include <bit>
#include <windows.h>

namespace veltrax::platform {

// Windows raises no signal for these: the write already fails.
void fail_writes_instead_of_signals() {}

int usable_processors() {
    DWORD_PTR process_mask = 0, system_mask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) && process_mask != 0)
        return std::popcount(static_cast<unsigned long long>(process_mask));
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

} // namespace veltrax::platform
