#include "filter_pass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>

#include "Tamsift.h"
#include "Veltrax_LiDAR.h"
#include "large_files.h"
#include "paths.h"
#include "record_filter.h"

using veltrax::FilePtr;
using veltrax::load_le;

namespace tamsift {

namespace {

constexpr std::size_t kCopyBlockBytes = std::size_t{1} << 20;

[[noreturn]] void write_failed(FilePtr &fout, const char *filenameout) {
    fail_and_remove_output("\nCannot write output LAS file %s\n\n", filenameout, fout, filenameout);
}

void write_or_fail(const unsigned char *bytes, std::size_t size, FilePtr &fout, const char *filenameout) {
    if (std::fwrite(bytes, 1, size, fout.get()) != size) write_failed(fout, filenameout);
}

struct FilterCounts {
    uint64_t written = 0, read = 0;
};

// Streams the records from the input's position to its end in large blocks
// of whole records and writes the retained ones, each block in one write.
FilterCounts filter_records(std::FILE *fin, std::size_t record_length, KeepInRange keep, double min, double max,
                            FilePtr &fout, const RunState &run) {
    veltrax::RecordBlocks blocks(fin, record_length);
    if (!blocks.allocated())
        fail_and_remove_output("\nCannot allocate memory for the point records of %s\n\n", run.filenamein, fout,
                               run.filenameout);
    FilterCounts counts;
    unsigned char *records = nullptr;
    while (const std::size_t n = blocks.next(records)) {
        const std::size_t kept = keep(records, n, min, max);
        write_or_fail(records, kept * record_length, fout, run.filenameout);
        counts.written += kept;
        counts.read += n;
    }
    return counts;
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
                               fout, run.filenameout);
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
    if (std::ferror(fin))
        fail_and_remove_output("\nCannot read input LAS file %s\n\n", run.filenamein, fout, run.filenameout);
}

} // namespace

void remove_output(const char *filenameout) {
    std::error_code error;
    const std::filesystem::path path = veltrax::platform::path_of(filenameout);
    if (!std::filesystem::is_regular_file(std::filesystem::status(path, error))) return;
    // Through a symbolic link the file written is the link's target: removing
    // the link would leave that partial file behind.
    const std::filesystem::path written = std::filesystem::canonical(path, error);
    if (!error) std::filesystem::remove(written, error);
}

void fail_and_remove_output(const char *format, const char *filename, FilePtr &fout, const char *filenameout) {
    std::printf(format, filename);
    fout.reset();
    remove_output(filenameout);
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

    pass.fout = veltrax::open_file(run.filenameout, "w+b");
    if (!pass.fout) {
        std::printf("\nCannot open output LAS file %s for writing\n\n", run.filenameout);
        usage();
        end_run();
    }
    write_or_fail(pass.ph12, sizeof pass.ph12, pass.fout, run.filenameout);

    if (record_length == 0) return pass; // rejected input, or no record layout: nothing to filter
    const KeepInRange keep = select_keep_in_range(record_length, run.AttrID);
    if (!keep) {
        std::fflush(pass.fout.get());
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

    const FilterCounts counts =
        filter_records(pass.fin.get(), record_length, keep, min, max, pass.fout, run);
    if (std::ferror(pass.fin.get()))
        fail_and_remove_output("\nCannot read input LAS file %s\n\n", run.filenamein, pass.fout, run.filenameout);
    if (std::fflush(pass.fout.get()) != 0) write_failed(pass.fout, run.filenameout);
    pass.rec_cnt = counts.written;
    pass.records_read = counts.read;
    return pass;
}

} // namespace tamsift
