// File identity on POSIX systems: device and inode.
#include "file_identity.h"

#include <sys/stat.h>

namespace veltrax::platform {

namespace {

FileIdentity identity_from(const struct stat &status) {
    return {static_cast<uint64_t>(status.st_dev), 0, static_cast<uint64_t>(status.st_ino), 0};
}

} // namespace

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
