// Process-wide settings that differ between operating systems.
//
// The platform layer: every facility that differs between the systems the
// toolkit and Tamsift run on has a header here, one concern each, and one
// implementation per system in posix/ (Linux and the other POSIX systems)
// and windows/; the build compiles the folder of the target system and no
// other. Where a system offers nothing better than the standard library, its
// implementation says so and the caller takes the portable path, which gives
// the same bytes. Shared by the library and the program; not installed.
#ifndef VELTRAX_PLATFORM_PROCESS_H
#define VELTRAX_PLATFORM_PROCESS_H

namespace veltrax::platform {

// A write that the system refuses must be a failure the program reports and
// cleans up after, not a silent death of the process: a closed pipe on
// standard output (SIGPIPE), an output that reaches the file-size limit
// (SIGXFSZ, `ulimit -f`), which would leave a cut file behind.
void fail_writes_instead_of_signals();

// How many processors this process may run on: those of its affinity, which
// a scheduler (taskset, Slurm, a container) may have narrowed; at least 1.
int usable_processors();

} // namespace veltrax::platform

#endif
