// File identity on Windows. Names cannot tell: a file is reached through
// drive letters, \\?\ prefixes, mapped drives against their UNC paths,
// substituted drives and mount points. The file system's own IDs can.
#include "file_identity.h"
#include "handle_identity.h"

#include <cstring>
#include <io.h>

#include "paths.h"

namespace veltrax::platform {

std::optional<FileIdentity> identity_of_handle(HANDLE file) {
    if (file == INVALID_HANDLE_VALUE || GetFileType(file) != FILE_TYPE_DISK) return std::nullopt;
    FileIdentity identity;
    FILE_ID_INFO id;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id)) {
        std::memcpy(&identity.id_low, id.FileId.Identifier, 8);
        std::memcpy(&identity.id_high, id.FileId.Identifier + 8, 8);
        identity.volume = id.VolumeSerialNumber;
        identity.kind = 1;
    } else if (GetFileInformationByHandle(file, &info)) {
        identity.volume = info.dwVolumeSerialNumber;
        identity.id_low = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    } else {
        return std::nullopt;
    }
    FILE_BASIC_INFO times;
    FILE_STANDARD_INFO standard;
    if (GetFileInformationByHandleEx(file, FileBasicInfo, &times, sizeof times)) {
        identity.written = times.LastWriteTime.QuadPart;
        identity.changed = times.ChangeTime.QuadPart;
    }
    if (GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard))
        identity.size = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
    return identity;
}

std::optional<FileIdentity> identity_of_name(const wchar_t *name, bool follow_links) {
    // Opened for its attributes only, which no other open's sharing refuses;
    // directories open too, with backup semantics.
    const HANDLE file = CreateFileW(name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    const std::optional<FileIdentity> identity = identity_of_handle(file);
    CloseHandle(file);
    return identity;
}

std::optional<FileIdentity> identity_of(std::FILE *stream) {
    return identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
}

std::optional<FileIdentity> identity_of(const char *filename) {
    return identity_of_name(path_of(filename).c_str(), true);
}

} // namespace veltrax::platform
