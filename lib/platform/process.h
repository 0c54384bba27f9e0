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

// A closed pipe on standard output must be a write failure to report, not a
// silent death of the process.
void ignore_broken_pipe();

} // namespace veltrax::platform

#endif
