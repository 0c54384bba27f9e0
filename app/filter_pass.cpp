#include "filter_pass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "Veltrax_LiDAR.h"
#include "file_io.h"
#include "file_names.h"
#include "interrupt.h"
#include "large_files.h"
#include "file_identity.h"
#include "output_file.h"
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

[[noreturn]] void write_failed(const char *filenameout) { fail_run("\nCannot write output LAS file %s\n\n", filenameout); }

void write_or_fail(const unsigned char *bytes, std::size_t size, FilePtr &fout, const char *filenameout) {
    if (std::fwrite(bytes, 1, size, fout.get()) != size) write_failed(filenameout);
}

struct FilterCounts {
    uint64_t written = 0, read = 0;
};

[[noreturn]] void read_failed(const RunState &run) { fail_run("\nCannot read input LAS file %s\n\n", run.filenamein); }

// The portable path: streams at most `max_records` records from the input's
// position in large blocks of whole records, compacts the retained ones of
// each block in place and writes them in one write.
FilterCounts filter_streamed(std::FILE *fin, std::size_t record_length, uint64_t max_records, RangeFilter filter,
                             double min, double max, FilePtr &fout, const RunState &run) {
    veltrax::RecordBlocks blocks(fin, record_length, max_records);
    if (!blocks.allocated())
        fail_run("\nCannot allocate memory for the point records of %s\n\n", run.filenamein);
    FilterCounts counts;
    unsigned char *records = nullptr;
    while (const std::size_t n = blocks.next(records)) {
        const std::size_t kept = filter.keep(records, n, records, min, max);
        write_or_fail(records, kept * record_length, fout, run.filenameout);
        counts.written += kept;
        counts.read += n;
    }
    if (blocks.failed()) read_failed(run);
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
            fail_run("\nCannot allocate memory for the point records of %s\n\n", run.filenamein);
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
        if (!veltrax::seek_to(fout_.get(), offset_)) write_failed(run_.filenameout);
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
        if (input_.lost_bytes()) read_failed(run_);
        write_failed(run_.filenameout);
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

// The mapped path: the input is read, up to byte `end`, through bounded
// windows of its mapping, the range is tested block by block, and only the
// retained bytes are copied. Returns false, having read and written nothing,
// when the input cannot be mapped or the output is not a regular file.
bool filter_mapped(std::FILE *fin, uint64_t data_offset, uint64_t end, std::size_t record_length, RangeFilter filter,
                   double min, double max, FilePtr &fout, const RunState &run, FilterCounts &counts) {
    // Blocks of a few thousand records stay in the caches between the range
    // test and the copy.
    constexpr std::size_t kBlockRecords = 4096;
    veltrax::RecordWindows input(fin, data_offset, record_length, end);
    if (!input.usable() || !veltrax::platform::writes_at_offsets(fout.get())) return false;

    // The header and the variable-length records go first.
    if (std::fflush(fout.get()) != 0) write_failed(run.filenameout);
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
    if (input.failed()) read_failed(run);
    output.finish();
    return true;
}

// Copies the input's bytes from the end of the header to the first record
// verbatim: the variable-length records, and with them the coordinate
// reference system. Blocks of zeros become holes in the output, so that a
// sparse input does not turn into gigabytes of written zeros.
void copy_variable_length_records(std::FILE *fin, uint64_t bytes, FilePtr &fout, const RunState &run) {
    static constexpr unsigned char kZeros[4096] = {};
    const std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[kCopyBlockBytes]);
    if (!block)
        fail_run("\nCannot allocate memory for the variable-length records of %s\n\n", run.filenamein);
    while (bytes > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(bytes, kCopyBlockBytes));
        const std::size_t got = std::fread(block.get(), 1, want, fin);
        bool zeros = got > 0;
        for (std::size_t at = 0; zeros && at < got; at += sizeof kZeros)
            zeros = std::memcmp(block.get() + at, kZeros, std::min(sizeof kZeros, got - at)) == 0;
        if (!zeros) write_or_fail(block.get(), got, fout, run.filenameout);
        else if (veltrax::platform::seek_stream(fout.get(), static_cast<int64_t>(got), SEEK_CUR) != 0)
            write_failed(run.filenameout);
        if (got < want) break; // the input ends before its first record
        bytes -= got;
    }
    if (std::ferror(fin)) read_failed(run);
}

[[noreturn]] void refuse_output(const char *filenameout) {
    std::printf("\nCannot open output LAS file %s for writing\n\n", filenameout);
    usage();
    end_run();
}

[[noreturn]] void refuse_same_file(const char *filenameout) {
    error_msg(3, filenameout);
    end_run();
}

struct Output {
    FilePtr stream;
    bool created = false; // this run made the file
    bool regular = false; // not a device or a pipe
};

// Opens the output without emptying what it holds: until the run knows that
// it will write there, an earlier file of that name stays as it was. A file
// that the open creates is the run's own and armed for removal at once; an
// interruption during the open waits until then, so that it cannot leave the
// new file behind. Except when the name reaches an existing file that is not
// a regular one (a device, a pipe): nothing is armed for that, and the open
// of a pipe waits for a reader, which must stay interruptible.
Output open_output(const char *filenameout) {
    std::optional<veltrax::platform::HeldInterruptions> held;
    if (!veltrax::platform::names_special_file(filenameout)) held.emplace();
    const veltrax::platform::OutputFile opened = veltrax::platform::open_output_file(filenameout);
    Output output{FilePtr(opened.stream), opened.created, opened.regular};
    if (!output.stream || (output.created && !veltrax::platform::arm_output_removal(filenameout, opened.stream)))
        refuse_output(filenameout);
    // The header is written again at the start once the records are out,
    // and the header update reopens the name: a pipe can take neither, and
    // its reader would get a second header.
    if (!opened.positionable) refuse_output(filenameout);
    return output;
}

// From here the run writes the output: an earlier file of that name is
// emptied, and armed for removal at the same moment.
void take_over_output(const Output &output, const char *filenameout) {
    if (output.created || !output.regular) return;
    const veltrax::platform::HeldInterruptions held;
    if (!veltrax::platform::arm_output_removal(filenameout, output.stream.get())) refuse_output(filenameout);
    if (!veltrax::platform::empty_file(output.stream.get())) {
        veltrax::platform::disarm_output_removal(); // the earlier file is as it was
        write_failed(filenameout);
    }
}

} // namespace

void fail_run(const char *format, const char *filename) {
    std::printf(format, filename);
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
    const std::optional<veltrax::platform::FileIdentity> input = veltrax::platform::identity_of(pass.fin.get());
    // Records are read up to the size the input had when it was opened, so
    // that one that grows meanwhile gives the same bytes on every path.
    const uint64_t input_end = veltrax::platform::regular_file_size(pass.fin.get()).value_or(UINT64_MAX);
    // Opening the output would empty the input before it is read. Told here
    // by the names, before anything else is looked at, and again below by
    // the open files themselves.
    if (const auto named = veltrax::platform::identity_of(run.filenameout);
        input && named && veltrax::platform::may_be_same_file(*named, *input))
        refuse_same_file(run.filenameout);
    // The whole header is read, and checked, before any output exists.
    if (std::fread(pass.ph12, 1, sizeof pass.ph12, pass.fin.get()) != sizeof pass.ph12)
        fail_run(std::ferror(pass.fin.get()) ? "\nCannot read input LAS file %s\n\n"
                                             : "\nInput LAS file %s is shorter than its 227-byte header\n\n",
                 run.filenamein);
    const std::size_t record_length = veltrax::record_length_of(run.LASType);
    // The record layout comes from the class that check_las gave the file it
    // opened by name; the header read from this stream must give the same,
    // or the name now reaches another file, whose records that layout would
    // cut wrongly.
    if (record_length != 0 && veltrax::las_type_of_header(pass.ph12) != run.LASType)
        fail_run("\nCannot read input LAS file %s\n\n", run.filenamein);
    const uint32_t offset_to_data = VELTRAX_FIELD(LAS12Header, OffsetToData, pass.ph12);
    if (record_length != 0 && offset_to_data < veltrax::kPublicHeaderSize)
        fail_run("\nOffsetToData of input LAS file %s lies inside its 227-byte header\n\n", run.filenamein);

    Output output = open_output(run.filenameout);
    const std::optional<veltrax::platform::FileIdentity> written = veltrax::platform::identity_of(output.stream.get());
    if (input && written && veltrax::platform::may_be_same_file(*written, *input)) refuse_same_file(run.filenameout);
    // A regular output that cannot be told apart from the input is not written.
    if (output.regular && (!input || !written)) refuse_output(run.filenameout);

    const RangeFilter filter = record_length != 0 ? select_range_filter(record_length, run.AttrID) : RangeFilter{};
    // Known from the header alone: the output name is left as it was (a
    // file this run created goes with the exit).
    if (record_length != 0 && !filter)
        fail_run("\nInput file (%s) does not carry GPS Time Information (Attribute 13)\n\n", run.filenamein);

    const uint64_t max_records = record_length == 0              ? 0
                                 : input_end == UINT64_MAX       ? UINT64_MAX
                                 : input_end > offset_to_data ? (input_end - offset_to_data) / record_length
                                                                 : 0;
    // A run that can keep no record, or whose output name the header update
    // will refuse, fails whatever it writes: an earlier file of that name
    // stays as it was. Such a run writes nothing there (a file it created
    // goes with the exit), or, to reach the same end with the same console
    // text, writes into a stream that keeps nothing.
    if (output.regular && max_records == 0) {
        pass.fout = std::move(output.stream);
        return pass;
    }
    if (output.regular && veltrax::extension_fault(run.filenameout, "las") != veltrax::NameFault::none) {
        output.stream = veltrax::open_file(veltrax::platform::null_device(), "r+b");
        if (!output.stream) refuse_output(run.filenameout);
        output.regular = false;
    }

    take_over_output(output, run.filenameout);
    pass.fout = std::move(output.stream);
    // While the records are written, a file cut short (the process killed,
    // the machine stopped) must not pass for a LAS file: the header copy goes
    // out without its signature, which the rewrite of the header after the
    // pass puts in place. A device gets the header as it is.
    unsigned char header_copy[sizeof pass.ph12];
    std::memcpy(header_copy, pass.ph12, sizeof header_copy);
    if (output.regular) std::memset(header_copy, 0, 4);
    write_or_fail(header_copy, sizeof header_copy, pass.fout, run.filenameout);

    if (record_length == 0) return pass; // rejected input, or no record layout: nothing to filter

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
    if (!filter_mapped(pass.fin.get(), offset_to_data, input_end, record_length, filter, min, max, pass.fout, run,
                       counts))
        counts = filter_streamed(pass.fin.get(), record_length, max_records, filter, min, max, pass.fout, run);
    if (std::fflush(pass.fout.get()) != 0) write_failed(run.filenameout);
    pass.rec_cnt = counts.written;
    pass.records_read = counts.read;
    return pass;
}

} // namespace tamsift
