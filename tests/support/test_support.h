// Shared test helpers: scratch directories, running code or the program in a
// child process with its standard output captured.
#ifndef TESTS_TEST_SUPPORT_H
#define TESTS_TEST_SUPPORT_H

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "las_builder.h"

namespace testsupport {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes out of scope (unless the environment
// sets KEEP_TEST_SCRATCH, to inspect what a failing case left behind).
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    // Writes `bytes` to `name` in the directory and returns its path.
    std::string write(const std::string &name, const lasfix::Bytes &bytes) const;

private:
    std::string path_;
};

struct ChildResult {
    std::string out; // everything written to standard output
    int status = -1; // exit status, or -1 when the child did not exit normally
};

struct ForkedChild {
    pid_t pid;
    int out; // the read end of the pipe that is the child's standard output
};

// Forks a child whose standard output goes into a pipe; the child runs
// `in_child`, which ends it by exec or _exit (status 127 when it returns).
ForkedChild fork_with_output(const std::function<void()> &in_child);

// The argument vector that execs `program` with `args`; it points into them.
std::vector<char *> exec_arguments(const std::string &program, const std::vector<std::string> &args);

// Runs `body` in a forked child with standard output captured; the child's
// exit status is what `body` returns (as a byte), or what it passes to exit().
ChildResult run_in_child(const std::function<int()> &body);

// Runs `program` with `args` in a child process, standard output captured
// and standard input closed.
ChildResult run_program(const std::string &program, const std::vector<std::string> &args);

bool file_exists(const std::string &path);

// The bytes of a real sample file shipped with the tests.
std::string real_sample(const std::string &name);

} // namespace testsupport

#endif
