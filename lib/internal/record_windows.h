// The whole point records of a mapped file, handed out one bounded window at
// a time. Shared by the library and the program; not installed.
#ifndef VELTRAX_RECORD_WINDOWS_H
#define VELTRAX_RECORD_WINDOWS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "file_io.h"

namespace veltrax {

// The records from `data_offset` to the end of the file as it was when the
// view was opened, and before `end`; a trailing partial record is never
// handed out. Windows of a few MiB keep the mapped pages, which count as the
// process's own memory, few whatever the size of the file.
class RecordWindows {
public:
    static constexpr std::size_t kWindowBytes = std::size_t{4} << 20;

    RecordWindows(std::FILE *fp, uint64_t data_offset, std::size_t record_length, uint64_t end = UINT64_MAX)
        : file_(fp), data_offset_(data_offset), record_length_(record_length),
          records_(std::min(file_.size(), end) > data_offset
                       ? (std::min(file_.size(), end) - data_offset) / record_length
                       : 0),
          window_records_(kWindowBytes / record_length) {}

    // Whether the file can be mapped at all; when not, read it as a stream.
    bool usable() const { return file_.usable(); }

    // Maps the next window, points `records` at it and returns how many
    // records it holds; 0 at the end, and when the file lost bytes under the
    // window before (a caller is done with a window when it asks for the
    // next) or a mapping was refused: see failed() and refused().
    std::size_t next(const unsigned char *&records) {
        if (handed_out_ > 0 && file_.lost_bytes()) {
            failed_ = true;
            return 0;
        }
        if (handed_out_ == records_) return 0;
        const std::size_t n = static_cast<std::size_t>(std::min(window_records_, records_ - handed_out_));
        offset_ = data_offset_ + handed_out_ * record_length_;
        records = file_.map(offset_, n * record_length_);
        if (!records) {
            failed_ = handed_out_ > 0;
            refused_ = handed_out_ == 0;
            return 0;
        }
        handed_out_ += n;
        return n;
    }

    // The file offset of the window handed out last.
    uint64_t offset() const { return offset_; }
    // Whether the records ended because the file lost bytes or a mapping
    // failed part of the way: the file cannot be read.
    bool failed() const { return failed_; }
    // Whether the system refused the very first mapping: nothing was handed
    // out, and the stream can take over.
    bool refused() const { return refused_; }
    // Whether the file is now shorter than it was, or lost bytes under a window.
    bool lost_bytes() const { return file_.lost_bytes(); }

private:
    platform::FileWindows file_;
    uint64_t data_offset_;
    std::size_t record_length_;
    uint64_t records_, window_records_;
    uint64_t handed_out_ = 0, offset_ = 0;
    bool failed_ = false, refused_ = false;
};

} // namespace veltrax

#endif
