// What differs between the operating systems that the toolkit and Tamsift run
// on, behind one interface. Each facility is written once per system:
// platform_posix.cpp for Linux and the other POSIX systems,
// platform_windows.cpp for Windows; the build compiles exactly one of them.
// Where a system offers nothing better than the standard library, its
// implementation says so and the caller takes the portable path, which gives
// the same bytes. Shared by the library and the program; not installed.
#ifndef VELTRAX_PLATFORM_H
#define VELTRAX_PLATFORM_H

namespace veltrax::platform {

// A closed pipe on standard output must be a write failure to report, not a
// silent death of the process.
void ignore_broken_pipe();

} // namespace veltrax::platform

#endif
