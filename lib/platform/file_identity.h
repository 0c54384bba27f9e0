// Which file a name or an open stream reaches, told by what the system
// knows of the file itself rather than by its name: device and inode on
// POSIX systems; on Windows the volume serial number and the file ID. Two
// names of one file (another path, a link, another drive letter or prefix
// for the same volume) have one identity.
#ifndef VELTRAX_PLATFORM_FILE_IDENTITY_H
#define VELTRAX_PLATFORM_FILE_IDENTITY_H

#include <cstdint>
#include <cstdio>
#include <optional>

namespace veltrax::platform {

struct FileIdentity {
    uint64_t volume = 0;
    uint64_t id_high = 0, id_low = 0;
    // Windows: which of the system's two kinds of file ID this is; IDs of
    // different kinds are never compared (they come from different file
    // systems).
    int kind = 0;

    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

// The file open behind `stream`; nothing when the system cannot tell.
std::optional<FileIdentity> identity_of(std::FILE *stream);

// The file that `filename` reaches now, symbolic links followed; nothing
// when no file can be reached by that name or the system cannot tell.
std::optional<FileIdentity> identity_of(const char *filename);

} // namespace veltrax::platform

#endif
