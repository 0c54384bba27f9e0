#include "filter_pass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>

#include "Veltrax_LiDAR.h"
#include "file_io.h"
#include "interrupt.h"
#include "large_files.h"
#include "paths.h"
#include "record_filter.h"
#include "record_windows.h"
#include "run_end.h"
#include "usage.h"

using veltrax::FilePtr;
using veltrax::load_le;

namespace tamsift {

namespace {

constexpr std::size_t kCopyBlockBytes = std::size_t{1} << 20;

[[noreturn]] void write_failed(FilePtr &fout, const char *filenameout) {
    fail_and_remove_output("\nCannot write output LAS file %s\n\n", filenameout, fout);
}

void write_or_fail(const unsigned char *bytes, std::size_t size, FilePtr &fout, const char *filenameout) {
    if (std::fwrite(bytes, 1, size, fout.get()) != size) write_failed(fout, filenameout);
}

struct FilterCounts {
    uint64_t written = 0, read = 0;
};

[[noreturn]] void read_failed(FilePtr &fout, const RunState &run) {
    fail_and_remove_output("\nCannot read input LAS file %s\n\n", run.filenamein, fout);
}

// The portable path: streams the records from the input's position to its
// end in large blocks of whole records, compacts the retained ones of each
// block in place and writes them in one write.
FilterCounts filter_streamed(std::FILE *fin, std::size_t record_length, RangeFilter filter, double min, double max,
                             FilePtr &fout, const RunState &run) {
    veltrax::RecordBlocks blocks(fin, record_length);
    if (!blocks.allocated())
        fail_and_remove_output("\nCannot allocate memory for the point records of %s\n\n", run.filenamein, fout);
    FilterCounts counts;
    unsigned char *records = nullptr;
    while (const std::size_t n = blocks.next(records)) {
        const std::size_t kept = filter.keep(records, n, records, min, max);
        write_or_fail(records, kept * record_length, fout, run.filenameout);
        counts.written += kept;
        counts.read += n;
    }
    if (blocks.failed()) read_failed(fout, run);
    return counts;
}

// The retained records of a mapped input on their way to the output, in
// order: what has been gathered in the buffer, then a pending run of input
// bytes kept whole. Runs are written straight from the mapping; scattered
// records are gathered and written from the buffer.
class MappedOutput {
public:
    MappedOutput(const veltrax::RecordWindows &input, FilePtr &fout, uint64_t offset, const RunState &run)
        : input_(input), fout_(fout), offset_(offset), run_(run),
          buffer_(new (std::nothrow) unsigned char[kBufferBytes]) {
        if (!buffer_)
            fail_and_remove_output("\nCannot allocate memory for the point records of %s\n\n", run.filenamein, fout);
    }

    // Room for up to `bytes` (at most one block) after what is gathered.
    unsigned char *room(std::size_t bytes) {
        if (gathered_ + bytes > kBufferBytes) write_gathered();
        return buffer_.get() + gathered_;
    }

    // The first `bytes` of the room are records to keep, after the run.
    void keep_room(std::size_t bytes) {
        if (run_size_ > 0) {
            const std::size_t at = gathered_;
            write_gathered();
            write_run();
            std::memmove(buffer_.get(), buffer_.get() + at, bytes);
        }
        gathered_ += bytes;
    }

    // Input bytes [offset, offset + size), mapped at `bytes`, kept whole.
    void keep_run(uint64_t offset, const unsigned char *bytes, std::size_t size) {
        if (run_size_ > 0 && run_offset_ + run_size_ != offset) write_all();
        if (run_size_ == 0) {
            run_offset_ = offset;
            run_bytes_ = bytes;
        }
        run_size_ += size;
    }

    // Writes everything held, in order; needed before the mapping of a run
    // goes away.
    void write_all() {
        write_gathered();
        write_run();
    }

    // Writes everything out and leaves the output stream after the last
    // record written.
    void finish() {
        write_all();
        if (!veltrax::seek_to(fout_.get(), offset_)) write_failed(fout_, run_.filenameout);
    }

private:
    static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

    void write_gathered() {
        write_at(offset_, buffer_.get(), gathered_);
        offset_ += gathered_;
        gathered_ = 0;
    }

    void write_run() {
        write_at(offset_, run_bytes_, run_size_);
        offset_ += run_size_;
        run_size_ = 0;
    }

    void write_at(uint64_t offset, const unsigned char *bytes, std::size_t size) {
        if (size > 0 && !veltrax::platform::write_file_bytes(fout_.get(), offset, bytes, size)) failed_writing();
    }

    // A write from the mapping also fails when the input lost the bytes it
    // was to take: that is the input's fault, not the output's.
    [[noreturn]] void failed_writing() {
        if (input_.lost_bytes()) read_failed(fout_, run_);
        write_failed(fout_, run_.filenameout);
    }

    const veltrax::RecordWindows &input_;
    FilePtr &fout_;
    uint64_t offset_; // where the next byte written goes in the output
    const RunState &run_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t gathered_ = 0;
    uint64_t run_offset_ = 0;
    std::size_t run_size_ = 0; // within one window
    const unsigned char *run_bytes_ = nullptr;
};

// The mapped path: the input is read through bounded windows of its mapping,
// the range is tested block by block, and only the retained bytes are
// copied. Returns false, having read and written nothing, when the input
// cannot be mapped or the output is not a regular file.
bool filter_mapped(std::FILE *fin, uint64_t data_offset, std::size_t record_length, RangeFilter filter, double min,
                   double max, FilePtr &fout, const RunState &run, FilterCounts &counts) {
    // Blocks of a few thousand records stay in the caches between the range
    // test and the copy.
    constexpr std::size_t kBlockRecords = 4096;
    veltrax::RecordWindows input(fin, data_offset, record_length);
    if (!input.usable() || !veltrax::platform::writes_at_offsets(fout.get())) return false;

    // The header and the variable-length records go first.
    if (std::fflush(fout.get()) != 0) write_failed(fout, run.filenameout);
    MappedOutput output(input, fout, data_offset, run);
    std::size_t kept_before = 0;
    const unsigned char *window = nullptr;
    while (const std::size_t n = input.next(window)) {
        for (std::size_t at = 0; at < n; at += kBlockRecords) {
            const std::size_t block = std::min(kBlockRecords, n - at);
            const std::size_t bytes = block * record_length;
            const unsigned char *records_at = window + at * record_length;
            // A block like the one before is the best guess: after a block
            // kept whole, counting first spares the copy of another; after
            // one that kept few records, only those are moved; after any
            // other, every record is moved and the retained ones stay.
            std::size_t kept;
            if (kept_before == kBlockRecords) {
                kept = filter.count(records_at, block, min, max);
                if (kept != block && kept > 0)
                    output.keep_room(filter.keep(records_at, block, output.room(bytes), min, max) * record_length);
            } else {
                const RangeFilter::Keep keep = kept_before < kBlockRecords / 32 ? filter.keep_few : filter.keep;
                kept = keep(records_at, block, output.room(bytes), min, max);
                if (kept != block && kept > 0) output.keep_room(kept * record_length);
            }
            if (kept == block) output.keep_run(input.offset() + at * record_length, records_at, bytes);
            kept_before = kept == block ? kBlockRecords : kept;
            counts.written += kept;
        }
        output.write_all(); // while the window is still mapped
        counts.read += n;
    }
    if (input.refused()) return false; // the portable path takes over
    if (input.failed()) read_failed(fout, run);
    output.finish();
    return true;
}

// Whether two names reach the same file: through another path, a symbolic
// link or a hard link.
bool same_file(const char *a, const char *b) {
    std::error_code ignored;
    return std::filesystem::equivalent(veltrax::platform::path_of(a), veltrax::platform::path_of(b), ignored);
}

[[noreturn]] void fail(const char *format, const char *filename) {
    std::printf(format, filename);
    end_run();
}

// Copies the input's bytes from the end of the header to the first record
// verbatim: the variable-length records, and with them the coordinate
// reference system. Blocks of zeros become holes in the output, so that a
// sparse input does not turn into gigabytes of written zeros.
void copy_variable_length_records(std::FILE *fin, uint64_t bytes, FilePtr &fout, const RunState &run) {
    static constexpr unsigned char kZeros[4096] = {};
    const std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[kCopyBlockBytes]);
    if (!block)
        fail_and_remove_output("\nCannot allocate memory for the variable-length records of %s\n\n", run.filenamein,
                               fout);
    while (bytes > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(bytes, kCopyBlockBytes));
        const std::size_t got = std::fread(block.get(), 1, want, fin);
        bool zeros = got > 0;
        for (std::size_t at = 0; zeros && at < got; at += sizeof kZeros)
            zeros = std::memcmp(block.get() + at, kZeros, std::min(sizeof kZeros, got - at)) == 0;
        if (!zeros) write_or_fail(block.get(), got, fout, run.filenameout);
        else if (veltrax::platform::seek_stream(fout.get(), static_cast<int64_t>(got), SEEK_CUR) != 0)
            write_failed(fout, run.filenameout);
        if (got < want) break; // the input ends before its first record
        bytes -= got;
    }
    if (std::ferror(fin)) read_failed(fout, run);
}

// Opens the output, creating or emptying it, and arms its removal for a
// failed or an interrupted run. What is removed is the file written: through
// a symbolic link, the link's target. An interruption during the open waits
// until the file is armed, so that it cannot leave the file created or
// emptied behind; except when the name reaches an existing file that is not
// a regular one (a device, a pipe): nothing is armed for that, and the open
// of a pipe waits for a reader, which must stay interruptible.
FilePtr open_output(const char *filenameout) {
    std::error_code error;
    const std::filesystem::path path = veltrax::platform::path_of(filenameout);
    const std::filesystem::file_status existing = std::filesystem::status(path, error);
    if (std::filesystem::exists(existing) && !std::filesystem::is_regular_file(existing))
        return veltrax::open_file(filenameout, "w+b");
    const veltrax::platform::HeldInterruptions held;
    FilePtr fout = veltrax::open_file(filenameout, "w+b");
    if (fout) {
        const std::filesystem::path written = std::filesystem::canonical(path, error);
        if (!error) veltrax::platform::arm_output_removal(written, fout.get());
    }
    return fout;
}

} // namespace

void fail_and_remove_output(const char *format, const char *filename, FilePtr &fout) {
    std::printf(format, filename);
    fout.reset();
    veltrax::platform::remove_armed_output();
    end_run();
}

RawBounds raw_bounds(double min, double max, double offset, double scale) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Every coordinate is the offset: all points qualify or none does.
    if (scale == 0) return (min <= offset && offset <= max) ? RawBounds{-inf, inf} : RawBounds{inf, -inf};

    // A bound that lies within the rounding error of this computation of an
    // integer is that integer: 1000.23 with offset 1000 and scale 0.01 must
    // give raw 23, not 23.00000000000182, or the point at 1000.23 is lost.
    // Genuine fractions (0.75 / 0.5 = 1.5) are far outside that error.
    const auto to_raw = [&](double bound) {
        const double raw = (bound - offset) / scale;
        const double eps = std::numeric_limits<double>::epsilon();
        const double error = 4 * eps * ((std::fabs(bound) + std::fabs(offset)) / std::fabs(scale) + std::fabs(raw));
        const double nearest = std::nearbyint(raw);
        return std::fabs(raw - nearest) <= error ? nearest : raw;
    };
    const double lo = to_raw(min), hi = to_raw(max);
    // A negative scale reverses the order of real-world and raw values.
    return scale < 0 ? RawBounds{hi, lo} : RawBounds{lo, hi};
}

PassResult run_filter_pass(const RunState &run) {
    PassResult pass;
    pass.fin = veltrax::open_file(run.filenamein, "rb");
    if (!pass.fin) {
        std::printf("\nCannot open input LAS file %s for reading\n\n", run.filenamein);
        usage();
        end_run();
    }
    // Opening the output would empty the input before it is read.
    if (same_file(run.filenamein, run.filenameout)) {
        error_msg(3, run.filenameout);
        end_run();
    }
    // The whole header is read, and checked, before any output exists.
    if (std::fread(pass.ph12, 1, sizeof pass.ph12, pass.fin.get()) != sizeof pass.ph12)
        fail(std::ferror(pass.fin.get()) ? "\nCannot read input LAS file %s\n\n"
                                         : "\nInput LAS file %s is shorter than its 227-byte header\n\n",
             run.filenamein);
    const std::size_t record_length = veltrax::record_length_of(run.LASType);
    const uint32_t offset_to_data = VELTRAX_FIELD(LAS12Header, OffsetToData, pass.ph12);
    if (record_length != 0 && offset_to_data < veltrax::kPublicHeaderSize)
        fail("\nOffsetToData of input LAS file %s lies inside its 227-byte header\n\n", run.filenamein);

    pass.fout = open_output(run.filenameout);
    if (!pass.fout) {
        std::printf("\nCannot open output LAS file %s for writing\n\n", run.filenameout);
        usage();
        end_run();
    }
    write_or_fail(pass.ph12, sizeof pass.ph12, pass.fout, run.filenameout);

    if (record_length == 0) return pass; // rejected input, or no record layout: nothing to filter
    const RangeFilter filter = select_range_filter(record_length, run.AttrID);
    if (!filter) {
        // The refusal leaves the header copy in place, interrupted or not.
        std::fflush(pass.fout.get());
        veltrax::platform::disarm_output_removal();
        fail("\nInput file (%s) does not carry GPS Time Information (Attribute 13)\n\n", run.filenamein);
    }

    copy_variable_length_records(pass.fin.get(), offset_to_data - veltrax::kPublicHeaderSize, pass.fout, run);

    double min = run.AttrMin, max = run.AttrMax;
    if (run.AttrID >= 1 && run.AttrID <= 3) {
        const std::size_t axis = static_cast<std::size_t>(run.AttrID - 1);
        const RawBounds raw = raw_bounds(min, max, load_le<double>(pass.ph12 + offsetof(LAS12Header, XOffset) + 8 * axis),
                                         load_le<double>(pass.ph12 + offsetof(LAS12Header, XScaleFactor) + 8 * axis));
        min = raw.min;
        max = raw.max;
    }

    FilterCounts counts;
    if (!filter_mapped(pass.fin.get(), offset_to_data, record_length, filter, min, max, pass.fout, run, counts))
        counts = filter_streamed(pass.fin.get(), record_length, filter, min, max, pass.fout, run);
    if (std::fflush(pass.fout.get()) != 0) write_failed(pass.fout, run.filenameout);
    pass.rec_cnt = counts.written;
    pass.records_read = counts.read;
    return pass;
}

} // namespace tamsift
