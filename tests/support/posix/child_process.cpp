// Child processes and file-system queries of the tests on POSIX systems.
#include "test_support.h"
#include "child_process.h"

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

const bool kWindows = false;

// The loop ends at end of file or on a read error. End of file comes only once every write end of
// the pipe is closed.
static std::string read_all(int fd) {
    std::string out;
    char chunk[65536];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0) out.append(chunk, static_cast<std::size_t>(got));
    return out;
}

// The pipe is read to its end before waitpid, because a child that fills the pipe would block
// forever if the parent waited first.
ChildResult collect(const ForkedChild &child) {
    ChildResult result;
    result.out = read_all(child.out);
    close(child.out);
    int status = 0;
    waitpid(child.pid, &status, 0);
    // A child ended by a signal gets status -1 and that signal's number; a normal exit gets signal
    // 0.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

ForkedChild fork_with_output(const std::function<void()> &in_child) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    // Flushing first keeps output still buffered in the parent from being written a second time by
    // the child's copy.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        in_child();
        // This is reached only when in_child returns, for example after a failed execv. _exit
        // skips the stdio buffers copied from the parent.
        _exit(127);
    }
    // The parent closes its write end so that read_all in collect can reach end of file.
    close(fds[1]);
    return {pid, fds[0]};
}

std::vector<char *> exec_arguments(const std::string &program, const std::vector<std::string> &args) {
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

ChildResult run_in_child(const std::function<int()> &body) {
    const ForkedChild child = fork_with_output([&] {
        const int status = body();
        std::fflush(stdout);
        // _exit does not flush stdio, so stdout is flushed by hand first. The status keeps its low
        // byte: -1 becomes 255.
        _exit(status & 0xFF);
    });
    return collect(child);
}

ChildResult run_program(const std::string &program, const std::vector<std::string> &args) {
    const std::vector<char *> argv = exec_arguments(program, args);
    const ForkedChild child = fork_with_output([&] {
        close(STDIN_FILENO);
        execv(program.c_str(), argv.data());
    });
    return collect(child);
}

// An effective user id of 0 is taken to mean permission bits do not stop the process.
bool permissions_ignored() { return geteuid() == 0; }

std::optional<std::string> host_root_spelling(const std::string &) { return std::nullopt; }

std::optional<uint64_t> next_data(const std::string &path, uint64_t at) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return std::nullopt;
    const off_t found = lseek(fd, static_cast<off_t>(at), SEEK_DATA);
    close(fd);
    // Any failed lseek, including the one when only a hole follows, gives the file's size.
    return found < 0 ? std::filesystem::file_size(path) : static_cast<uint64_t>(found);
}

std::optional<uint64_t> allocated_bytes(const std::string &path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    // st_blocks counts 512-byte units.
    return uint64_t(info.st_blocks) * 512;
}

} // namespace testsupport
