// Child processes on POSIX systems, shared by the test support's runners.
#ifndef TESTS_POSIX_CHILD_PROCESS_H
#define TESTS_POSIX_CHILD_PROCESS_H

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "test_support.h"

namespace testsupport {

struct ForkedChild {
    pid_t pid;
    int out; // the read end of the pipe that is the child's standard output
};

// Forks a child whose standard output goes into a pipe; the child runs
// `in_child`, which ends it by exec or _exit (status 127 when it returns).
ForkedChild fork_with_output(const std::function<void()> &in_child);

// Reads the child's standard output to its end and waits for it to end.
ChildResult collect(const ForkedChild &child);

// The argument vector that execs `program` with `args`; it points into them.
std::vector<char *> exec_arguments(const std::string &program, const std::vector<std::string> &args);

} // namespace testsupport

#endif
