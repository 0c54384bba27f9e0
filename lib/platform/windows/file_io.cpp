// Windows takes the portable path: standard streams for every file.
#include "file_io.h"

namespace veltrax::platform {

bool mapping_allowed() { return false; }

FileWindows::FileWindows(std::FILE *) {}
FileWindows::~FileWindows() = default;
void FileWindows::unmap() {}
const unsigned char *FileWindows::map(uint64_t, std::size_t) { return nullptr; }
bool FileWindows::lost_bytes() const { return false; }

bool writes_at_offsets(std::FILE *) { return false; }
bool write_file_bytes(std::FILE *, uint64_t, const void *, std::size_t) { return false; }

} // namespace veltrax::platform
