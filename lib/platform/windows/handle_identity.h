// The identity of a file open behind a Windows handle, for the Windows
// units of the platform layer.
#ifndef VELTRAX_PLATFORM_WINDOWS_HANDLE_IDENTITY_H
#define VELTRAX_PLATFORM_WINDOWS_HANDLE_IDENTITY_H

#include <optional>
#include <windows.h>

#include "file_identity.h"

namespace veltrax::platform {

// The file behind `file`, a handle on a disk file or directory: the 128-bit
// file ID with its volume's 64-bit serial number where the file system gives
// them, else the older 64-bit index with the 32-bit serial number.
std::optional<FileIdentity> identity_of_handle(HANDLE file);

// The file that `name` reaches. With `follow_links` false a symbolic link
// (a reparse point) is itself the file reached.
std::optional<FileIdentity> identity_of_name(const wchar_t *name, bool follow_links);

} // namespace veltrax::platform

#endif
