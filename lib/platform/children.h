// Running other programs: each run in a slot of its own, its console text
// (standard output and error together) captured, and every running one
// stopped when this process is interrupted. Used by the batch driver; not
// installed.
#ifndef VELTRAX_PLATFORM_CHILDREN_H
#define VELTRAX_PLATFORM_CHILDREN_H

#include <string>
#include <vector>

namespace veltrax::platform {

struct ChildEnd {
    bool started = false; // false: the program could not be started (`cause` says why)
    bool exited = false;  // ended by exiting, with `status`
    // 0-255, as a POSIX shell shows it: exit(-1), whose code is 0xFFFFFFFF
    // on Windows, is 255 here too.
    int status = 0;
    std::string cause;  // when it did not exit: the signal or exception that ended it
    std::string output; // everything it wrote to its standard output and error
};

// Once, before any child runs, with the number of slots that children may
// run in at once. From then on an interruption (SIGINT, SIGTERM, SIGHUP;
// on Windows Ctrl-C, Ctrl-Break, closing the console) no longer ends this
// process: it is passed on to every running child, no further child starts,
// and interruption() tells which it was. An interruption that the process was
// started ignoring stays ignored.
void stop_children_on_interruption(int slots);

// Runs `program` with `arguments` (UTF-8) in slot `slot` (0 to slots - 1,
// one caller thread per slot) and waits for it to end. Its standard input is
// the null device. Does not start it once an interruption has arrived.
ChildEnd run_child(int slot, const std::string &program, const std::vector<std::string> &arguments);

// The interruption that arrived (the signal number on POSIX systems, 1 on
// Windows); 0 when none has.
int interruption();

// Ends the process as the interruption `which` would have ended it.
[[noreturn]] void end_by_interruption(int which);

// The program named `name` in the folder of the running program, with the
// system's suffix for programs (".exe" on Windows); `fallback_argv0` (main's
// argv[0]) locates it where the system cannot tell.
std::string program_beside_this_one(const char *name, const char *fallback_argv0);

} // namespace veltrax::platform

#endif
