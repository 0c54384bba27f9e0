// Ownership of C stdio streams, and whole-record block reads from them.
// Shared by the library and the program; not installed.
#ifndef VELTRAX_STDIO_FILE_H
#define VELTRAX_STDIO_FILE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>

#include "large_files.h"
#include "paths.h"

namespace veltrax {

struct FileCloser {
    void operator()(std::FILE *fp) const noexcept { std::fclose(fp); }
};

// Closes the stream when it goes out of scope; release() it and fclose()
// explicitly where the result of the close matters.
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens a file by its name, in UTF-8 on every system.
inline FilePtr open_file(const char *filename, const char *mode) {
    return FilePtr(platform::open_file(filename, mode));
}

// Closes the stream and reports whether every byte reached the file.
inline bool close_file(FilePtr &fp) { return std::fclose(fp.release()) == 0; }

// Positions the stream at a byte offset from the start of the file, also
// beyond what one `long` holds.
inline bool seek_to(std::FILE *fp, uint64_t offset) {
    return offset <= INT64_MAX && platform::seek_stream(fp, static_cast<int64_t>(offset), SEEK_SET) == 0;
}

// Hands out the point records of a stream in large blocks of whole records,
// read sequentially from the stream's current position, at most
// `max_records` of them. A read that does not deliver a whole record ends the
// sequence, exactly as reading one record at a time would: a trailing
// partial record is never handed out.
class RecordBlocks {
public:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

    RecordBlocks(std::FILE *fp, std::size_t record_length, uint64_t max_records = UINT64_MAX)
        : fp_(fp), record_length_(record_length), records_left_(max_records),
          capacity_(kBlockBytes / record_length * record_length),
          buffer_(new (std::nothrow) unsigned char[capacity_]()) {}

    // Whether the block buffer could be allocated; without it, next() hands
    // out nothing.
    bool allocated() const { return buffer_ != nullptr; }

    // Points `records` at the next block and returns how many whole records
    // it holds; 0 at the end of the records. The block is the caller's to
    // rearrange until the next call.
    std::size_t next(unsigned char *&records) {
        if (done_ || !buffer_ || records_left_ == 0) return 0;
        const std::size_t want = records_left_ < capacity_ / record_length_
                                     ? static_cast<std::size_t>(records_left_) * record_length_
                                     : capacity_;
        const std::size_t got = std::fread(buffer_.get(), 1, want, fp_);
        if (got < want) done_ = true;
        records = buffer_.get();
        const std::size_t n = got / record_length_;
        records_left_ -= n;
        return n;
    }

    // Whether the sequence ended on a read error rather than the end of file.
    bool failed() const { return std::ferror(fp_) != 0; }

private:
    std::FILE *fp_;
    std::size_t record_length_;
    uint64_t records_left_;
    std::size_t capacity_;
    std::unique_ptr<unsigned char[]> buffer_;
    bool done_ = false;
};

} // namespace veltrax

#endif
