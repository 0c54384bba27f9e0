// Fast file access where the system offers it: bounded read-only mappings of
// a file, and writes at chosen offsets. Callers always keep a portable path
// (standard streams) beside them and take it whenever a call here reports
// that it cannot help, so that the same bytes come out on every system, file
// and file system.
#ifndef VELTRAX_PLATFORM_FILE_IO_H
#define VELTRAX_PLATFORM_FILE_IO_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace veltrax::platform {

// Whether this process may map files: not when the environment variable
// VELTRAX_IO is "portable" (standard streams only).
bool mapping_allowed();

// A read-only view of a regular file, mapped one bounded window at a time so
// that the memory it occupies stays small whatever the size of the file.
//
// A file that another process truncates while it is mapped would kill the
// process on the first touch of a page past its new end. Instead, such a page
// reads as zeros and lost_bytes() turns true: a caller checks it after it has
// used a window and treats the file as unreadable. The bus-error handler that
// does this is in place only while a view is open; the disposition it
// replaced is given back when the last view closes, and any bus error that
// is not a load from a window goes to it.
class FileWindows {
public:
    // A view of the file open behind `file`; the stream itself is not moved.
    explicit FileWindows(std::FILE *file);
    ~FileWindows();
    FileWindows(const FileWindows &) = delete;
    FileWindows &operator=(const FileWindows &) = delete;

    // Whether the file can be mapped: a regular file on a system and file
    // system that allow it, and the fast path not turned off.
    bool usable() const { return usable_; }
    // The size of the file when the view was opened.
    uint64_t size() const { return size_; }

    // Maps bytes [offset, offset + length) of the file, which must lie within
    // size(), in place of the previous window, and returns their address;
    // null when the system refuses.
    const unsigned char *map(uint64_t offset, std::size_t length);

    // Whether the file has lost bytes since the view was opened: it is now
    // shorter than it was, or a byte read through a window lay past its end.
    bool lost_bytes() const;

private:
    void unmap();

    int fd_ = -1;
    void *slot_ = nullptr; // where the fault handler finds the window
    bool usable_ = false;
    uint64_t size_ = 0;
    void *base_ = nullptr;
    std::size_t mapped_ = 0;
};

// Whether bytes can be written to the file behind `to` at chosen offsets by
// write_file_bytes: a regular file, and mappings allowed.
bool writes_at_offsets(std::FILE *to);

// Writes `size` bytes at `offset` of the file behind `to`, bypassing the
// stream's buffer and position (flush it first); false when the file did not
// take them all.
bool write_file_bytes(std::FILE *to, uint64_t offset, const void *bytes, std::size_t size);

} // namespace veltrax::platform

#endif
