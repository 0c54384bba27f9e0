// The processors a process may use, on Windows.
#include "processors.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>

namespace veltrax::platform {

namespace {

// Not in every SDK's headers (mingw-w64's lack it): a minimum and maximum
// rate instead of a hard cap.
constexpr DWORD kCpuRateMinMax = 0x10;

// A job object's hard cap on CPU time, as processors (rounded up); INT_MAX
// when there is none.
int job_processors(int processors_of_machine) {
    JOBOBJECT_CPU_RATE_CONTROL_INFORMATION rate{};
    if (!QueryInformationJobObject(nullptr, JobObjectCpuRateControlInformation, &rate, sizeof rate, nullptr))
        return INT_MAX;
    const DWORD flags = rate.ControlFlags;
    if (!(flags & JOB_OBJECT_CPU_RATE_CONTROL_ENABLE) || !(flags & JOB_OBJECT_CPU_RATE_CONTROL_HARD_CAP) ||
        (flags & (JOB_OBJECT_CPU_RATE_CONTROL_WEIGHT_BASED | kCpuRateMinMax)))
        return INT_MAX;
    // CpuRate: the share of all the machine's processors, in 1/10000.
    const int64_t share = static_cast<int64_t>(rate.CpuRate) * processors_of_machine;
    return static_cast<int>(std::max<int64_t>((share + 9999) / 10000, 1));
}

} // namespace

int usable_processors() {
    DWORD_PTR process_mask = 0, system_mask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) || process_mask == 0) return 1;
    const int processors = std::popcount(static_cast<uint64_t>(process_mask));
    const int machine = std::popcount(static_cast<uint64_t>(system_mask));
    return std::max(std::min(processors, job_processors(machine)), 1);
}

} // namespace veltrax::platform
