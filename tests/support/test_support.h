// Shared test helpers: scratch directories, running code or the program in a
// child process with its standard output captured. File names are UTF-8
// strings on every system.
#ifndef TESTS_TEST_SUPPORT_H
#define TESTS_TEST_SUPPORT_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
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
    std::string out; // everything written to standard output, with "\n" line ends
    int status = -1; // exit status, or -1 when the child did not exit normally
    int signal = 0;  // on POSIX systems the signal that ended it, if one did
};

// What differs between systems below is implemented once per system in
// posix/ and windows/.

// Whether the tests run on Windows, where cases that need a POSIX facility
// (symbolic links as POSIX has them, devices, permission bits) are skipped.
extern const bool kWindows;

// Runs `body` with standard output captured and returns what it printed and
// its status: what `body` returns (as a byte), or what the toolkit passes to
// exit(). On POSIX systems it runs in a forked child.
ChildResult run_in_child(const std::function<int()> &body);

// Runs `program` with `args` (UTF-8) in a child process, standard output
// captured and standard input closed. A Windows program's "\r\n" line ends
// come back as "\n" (any other line end fails the case), and its exit code
// 0xFFFFFFFF, what exit(-1) gives there, as 255, the status POSIX gives.
ChildResult run_program(const std::string &program, const std::vector<std::string> &args);

// Whether permission bits fail to stop the current user (root).
bool permissions_ignored();

// Where the first data at or after `at` lies in a file that may have holes
// (the file's size when only a hole follows), and how many bytes the file
// occupies on disk; nothing where the system does not tell.
std::optional<uint64_t> next_data(const std::string &path, uint64_t at);
std::optional<uint64_t> allocated_bytes(const std::string &path);

bool file_exists(const std::string &path);

// The same file named through Wine's drive for the host's root folder
// ("Z:\...\drive_c\..."), a second drive that reaches a file another
// one reaches too, as a subst drive or a mapped share does on Windows.
// Nothing outside Wine.
std::optional<std::string> host_root_spelling(const std::string &path);

// The bytes of a real sample file shipped with the tests.
std::string real_sample(const std::string &name);

} // namespace testsupport

#endif
