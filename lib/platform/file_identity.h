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
    // What the file looks like at the moment it was identified: its size and
    // the times of its last write and last change, in the system's units.
    uint64_t size = 0;
    int64_t written = 0, changed = 0;

    // One file: the same volume and the same ID.
    friend bool operator==(const FileIdentity &a, const FileIdentity &b) {
        return a.volume == b.volume && a.id_high == b.id_high && a.id_low == b.id_low && a.kind == b.kind;
    }
};

// Whether two identities may belong to one file. Besides the same identity,
// one file seen through two file systems reports two volumes: an overlay
// mount and its upper folder give one inode number under two devices, and
// on Windows a network redirector may give only the older kind of ID for a
// file that its local name gives the newer kind for. There the same ID (or
// IDs of different kinds) with the same size and the same write and change
// times, to the system's finest unit, is taken for one file; a copy, even
// one that keeps the write time, has a change time of its own.
inline bool may_be_same_file(const FileIdentity &a, const FileIdentity &b) {
    if (a == b) return true;
    const bool ids_agree = a.kind != b.kind || (a.id_high == b.id_high && a.id_low == b.id_low);
    return ids_agree && a.size == b.size && a.written == b.written && a.changed == b.changed;
}

// The file open behind `stream`; nothing when the system cannot tell.
std::optional<FileIdentity> identity_of(std::FILE *stream);

// The file that `filename` reaches now, symbolic links followed; nothing
// when no file can be reached by that name or the system cannot tell.
std::optional<FileIdentity> identity_of(const char *filename);

} // namespace veltrax::platform

#endif
