// How many processors this process may run on: the threads worth starting
// for work that keeps a processor busy.
//
// Not std::thread::hardware_concurrency(), which counts the machine's
// processors: a process pinned to a few of them (taskset, a scheduler's
// allocation) or a container given a CPU quota on a large host would start a
// thread per host processor, which then only wait for each other.
#ifndef VELTRAX_PLATFORM_PROCESSORS_H
#define VELTRAX_PLATFORM_PROCESSORS_H

namespace veltrax::platform {

// At least 1. Linux: the processors of the process's affinity mask, capped by
// the CPU quota of its control group (cgroup v2 cpu.max, cgroup v1
// cpu.cfs_quota_us / cpu.cfs_period_us, the tightest on the way to the
// root), rounded up. Other POSIX systems: the processors online. Windows: the
// processors of the process's affinity mask, capped by a hard CPU rate limit
// of its job object.
int usable_processors();

} // namespace veltrax::platform

#endif
