// What an interruption leaves: the output that a run is writing is removed
// when the run is interrupted, and the process then ends as the interruption
// would have ended it.
//
// Interruptions are SIGINT, SIGTERM and SIGHUP on POSIX systems; Ctrl-C,
// Ctrl-Break and the closing of the console on Windows. The removal follows
// one rule, for an interruption and for a failed run alike: only the regular
// file that was armed is removed, and only while the name armed still reaches
// that same file. The name is prepared before the first byte is written, so
// that the interruption's handler does nothing but compare and remove.
// Shared by the library and the program; not installed.
#ifndef VELTRAX_PLATFORM_INTERRUPT_H
#define VELTRAX_PLATFORM_INTERRUPT_H

#include <cstdio>
#include <filesystem>

namespace veltrax::platform {

// Once, at the start of the process: interruptions remove the armed output
// and then end the process with the system's default action for them. An
// interruption that the process was started ignoring (nohup) stays ignored.
void handle_interruptions();

// For its lifetime, an interruption that arrives waits, and takes effect when
// the object goes away. It brackets the open of the output and the arming,
// so that no interruption finds the file created or emptied but not armed.
class HeldInterruptions {
public:
    HeldInterruptions();
    ~HeldInterruptions();
    HeldInterruptions(const HeldInterruptions &) = delete;
    HeldInterruptions &operator=(const HeldInterruptions &) = delete;
};

// Arms the removal of `written`, the resolved name (symbolic links followed)
// of the file that `stream` has just created or emptied. Nothing is armed
// unless the stream's file is a regular file and `written` names it now: a
// device or a pipe is never removed. Called while interruptions are held.
void arm_output_removal(const std::filesystem::path &written, std::FILE *stream);

// Removes the armed file, if `written` still names it, and disarms: the
// cleanup of a failed run. On Windows the file's streams must be closed first.
void remove_armed_output();

// The output is complete: an interruption from now on leaves it in place.
void disarm_output_removal();

} // namespace veltrax::platform

#endif
