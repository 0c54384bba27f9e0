// Outputs on POSIX systems.
#include "output_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltrax::platform {

OutputFile open_output_file(const char *filename) {
    OutputFile output;
    int fd = open(filename, O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // Missing, or a symbolic link to a missing file: made here. Another
        // process could make it in between; then it counts as made here,
        // which only lets a refused run remove an empty file.
        fd = open(filename, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        output.created = fd >= 0;
    }
    if (fd < 0) return output;
    struct stat status;
    output.regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    output.positionable = lseek(fd, 0, SEEK_CUR) >= 0;
    output.stream = fdopen(fd, "r+b");
    if (!output.stream) {
        close(fd);
        output.created = false;
    }
    return output;
}

bool names_special_file(const char *filename) {
    struct stat status;
    return stat(filename, &status) == 0 && !S_ISREG(status.st_mode);
}

bool empty_file(std::FILE *stream) {
    return std::fflush(stream) == 0 && ftruncate(fileno(stream), 0) == 0 && fseeko(stream, 0, SEEK_SET) == 0;
}

} // namespace veltrax::platform
