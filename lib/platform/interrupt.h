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

// Arms the removal of the output open behind `stream`, which the user named
// `filename`: the file itself is what is removed, through a symbolic link its
// target, by a name relative to the working folder (never an absolute path,
// which may be too long to resolve). A device or a pipe is never armed.
// Returns false, having armed nothing, when the stream's regular file cannot
// be identified or no name is found that reaches it: such an output could not
// be removed, and the run must not write it. Called while interruptions are
// held.
bool arm_output_removal(const char *filename, std::FILE *stream);

// Removes the armed file, if its name still reaches it, and disarms: the
// cleanup of a failed run, and the program's exit hook. Interruptions are
// held meanwhile, so that one arriving in between still finds the file
// removed.
void remove_armed_output();

// The output is complete: an interruption from now on leaves it in place.
void disarm_output_removal();

} // namespace veltrax::platform

#endif
