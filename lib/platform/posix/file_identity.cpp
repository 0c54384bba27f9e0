// File identity on POSIX systems: device and inode.
#include "file_identity.h"

#include <sys/stat.h>

namespace veltrax::platform {

namespace {

// Times become nanoseconds since the epoch, for example tv_sec 2 and tv_nsec 5 give 2000000005.
// The two zero fields are given no value from stat here.
FileIdentity identity_from(const struct stat &status) {
    const auto nanoseconds = [](const struct timespec &t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
    return {static_cast<uint64_t>(status.st_dev), 0,
            static_cast<uint64_t>(status.st_ino),     0,
            static_cast<uint64_t>(status.st_size),    nanoseconds(status.st_mtim),
            nanoseconds(status.st_ctim)};
}

} // namespace

// Returns nullopt when fstat fails, for example on a stream with no descriptor; the name overload
// below does the same when stat fails.
std::optional<FileIdentity> identity_of(std::FILE *stream) {
    struct stat status;
    if (fstat(fileno(stream), &status) != 0) return std::nullopt;
    return identity_from(status);
}

std::optional<FileIdentity> identity_of(const char *filename) {
    struct stat status;
    if (stat(filename, &status) != 0) return std::nullopt;
    return identity_from(status);
}

} // namespace veltrax::platform
