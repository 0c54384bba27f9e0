#include "filter_pass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include "Tamsift.h"
#include "Veltrax_LiDAR.h"

using veltrax::FilePtr;
using veltrax::load_le;

namespace tamsift {

namespace {

constexpr std::size_t kCopyBlockBytes = std::size_t{1} << 20;

// Output written in large blocks; every failure is noticed and ends the run.
class OutputBlocks {
public:
    OutputBlocks(FilePtr &fout, const char *filenameout)
        : fout_(fout), filenameout_(filenameout), buffer_(std::make_unique<unsigned char[]>(kCapacity)) {}

    // Room for `bytes` more at the write position, flushing first if needed.
    unsigned char *reserve(std::size_t bytes) {
        if (kCapacity - fill_ < bytes) flush();
        return buffer_.get() + fill_;
    }
    void commit(std::size_t bytes) { fill_ += bytes; }

    void flush() {
        if (fill_ > 0 && std::fwrite(buffer_.get(), 1, fill_, fout_.get()) != fill_) write_failed();
        fill_ = 0;
    }

    [[noreturn]] void write_failed() {
        fail_and_remove_output("\nCannot write output LAS file %s\n\n", filenameout_, fout_, filenameout_);
    }

    static constexpr std::size_t kCapacity = 2 * veltrax::RecordBlocks::kBlockBytes;

private:
    FilePtr &fout_;
    const char *filenameout_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t fill_ = 0;
};

// The value of attribute `AttrID` of one record, as the range test sees it.
template <int AttrID>
inline double attribute_value(const unsigned char *record) {
    const uint8_t bitfield = VELTRAX_FIELD(LAS12fm0, bitfield, record);
    if constexpr (AttrID == 1) return VELTRAX_FIELD(LAS12fm0, X, record);
    else if constexpr (AttrID == 2) return VELTRAX_FIELD(LAS12fm0, Y, record);
    else if constexpr (AttrID == 3) return VELTRAX_FIELD(LAS12fm0, Z, record);
    else if constexpr (AttrID == 4) return VELTRAX_FIELD(LAS12fm0, Intensity, record);
    else if constexpr (AttrID == 5) return bitfield & 0x07u;
    else if constexpr (AttrID == 6) return (bitfield >> 3) & 0x07u;
    else if constexpr (AttrID == 7) return (bitfield >> 6) & 0x01u;
    else if constexpr (AttrID == 8) return (bitfield >> 7) & 0x01u;
    else if constexpr (AttrID == 9) return VELTRAX_FIELD(LAS12fm0, Classification, record);
    else if constexpr (AttrID == 10) return VELTRAX_FIELD(LAS12fm0, ScanAngleRank, record);
    else if constexpr (AttrID == 11) return VELTRAX_FIELD(LAS12fm0, UserData, record);
    else if constexpr (AttrID == 12) return VELTRAX_FIELD(LAS12fm0, PointSourceID, record);
    else return VELTRAX_FIELD(LAS12fm1, GPSTime, record);
}

struct FilterCounts {
    uint64_t written = 0, read = 0;
};

// The record loop of one record length and attribute. Every record is copied
// to the output position and the position advances only for a retained one,
// which keeps the loop free of unpredictable branches.
template <std::size_t RecordLength, int AttrID>
FilterCounts filter_records(std::FILE *fin, OutputBlocks &out, double min, double max) {
    veltrax::RecordBlocks blocks(fin, RecordLength);
    FilterCounts counts;
    const unsigned char *records = nullptr;
    while (const std::size_t n = blocks.next(records)) {
        unsigned char *to = out.reserve(n * RecordLength);
        std::size_t kept = 0;
        for (std::size_t k = 0; k < n; ++k, records += RecordLength) {
            const double value = attribute_value<AttrID>(records);
            std::memcpy(to + kept * RecordLength, records, RecordLength);
            kept += (min <= value) & (value <= max);
        }
        out.commit(kept * RecordLength);
        counts.written += kept;
        counts.read += n;
    }
    return counts;
}

using FilterFunction = FilterCounts (*)(std::FILE *, OutputBlocks &, double, double);

constexpr bool carries_gps_time(std::size_t record_length) {
    return record_length == sizeof(LAS12fm1) || record_length == sizeof(LAS12fm3);
}

// GPS time exists only in records of formats 1 and 3: no loop for the others.
template <std::size_t RecordLength, int AttrID>
constexpr FilterFunction loop_for() {
    if constexpr (AttrID == 13 && !carries_gps_time(RecordLength)) return nullptr;
    else return &filter_records<RecordLength, AttrID>;
}

template <std::size_t RecordLength, int... AttrIDs>
FilterFunction select_attribute(int AttrID, std::integer_sequence<int, AttrIDs...>) {
    constexpr FilterFunction table[] = {loop_for<RecordLength, AttrIDs + 1>()...};
    return table[AttrID - 1];
}

// The record loop for a record group and attribute, chosen once.
FilterFunction select_filter(std::size_t record_length, int AttrID) {
    const auto all = std::make_integer_sequence<int, 13>{};
    switch (record_length) {
    case sizeof(LAS12fm0): return select_attribute<sizeof(LAS12fm0)>(AttrID, all);
    case sizeof(LAS12fm1): return select_attribute<sizeof(LAS12fm1)>(AttrID, all);
    case sizeof(LAS12fm2): return select_attribute<sizeof(LAS12fm2)>(AttrID, all);
    default: return select_attribute<sizeof(LAS12fm3)>(AttrID, all);
    }
}

// Whether two names reach the same file: through another path, a symbolic
// link or a hard link.
bool same_file(const char *a, const char *b) {
    std::error_code ignored;
    return std::filesystem::equivalent(a, b, ignored);
}

[[noreturn]] void fail(const char *format, const char *filename) {
    std::printf(format, filename);
    end_run();
}

// Copies the input's bytes from the end of the header to the first record
// verbatim: the variable-length records, and with them the coordinate
// reference system. Blocks of zeros become holes in the output, so that a
// sparse input does not turn into gigabytes of written zeros.
void copy_variable_length_records(std::FILE *fin, uint64_t bytes, OutputBlocks &out, FilePtr &fout,
                                  const RunState &run) {
    static constexpr unsigned char kZeros[4096] = {};
    auto block = std::make_unique<unsigned char[]>(kCopyBlockBytes);
    while (bytes > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(bytes, kCopyBlockBytes));
        const std::size_t got = std::fread(block.get(), 1, want, fin);
        bool zeros = got > 0;
        for (std::size_t at = 0; zeros && at < got; at += sizeof kZeros)
            zeros = std::memcmp(block.get() + at, kZeros, std::min(sizeof kZeros, got - at)) == 0;
        if (zeros) {
            out.flush();
            if (std::fseek(fout.get(), static_cast<long>(got), SEEK_CUR) != 0) out.write_failed();
        } else {
            std::memcpy(out.reserve(got), block.get(), got);
            out.commit(got);
        }
        if (got < want) break; // the input ends before its first record
        bytes -= got;
    }
    if (std::ferror(fin))
        fail_and_remove_output("\nCannot read input LAS file %s\n\n", run.filenamein, fout, run.filenameout);
}

} // namespace

void remove_output(const char *filenameout) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::status(filenameout, error))) return;
    // Through a symbolic link the file written is the link's target: removing
    // the link would leave that partial file behind.
    const std::filesystem::path written = std::filesystem::canonical(filenameout, error);
    if (!error) std::remove(written.c_str());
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
    OutputBlocks out(pass.fout, run.filenameout);
    std::memcpy(out.reserve(sizeof pass.ph12), pass.ph12, sizeof pass.ph12);
    out.commit(sizeof pass.ph12);

    if (record_length == 0) { // rejected input, or no record layout: nothing to filter
        out.flush();
        return pass;
    }
    if (run.AttrID == 13 && !carries_gps_time(record_length)) {
        out.flush();
        fail("\nInput file (%s) does not carry GPS Time Information (Attribute 13)\n\n", run.filenamein);
    }

    copy_variable_length_records(pass.fin.get(), offset_to_data - veltrax::kPublicHeaderSize, out, pass.fout, run);

    double min = run.AttrMin, max = run.AttrMax;
    if (run.AttrID >= 1 && run.AttrID <= 3) {
        const std::size_t axis = static_cast<std::size_t>(run.AttrID - 1);
        const RawBounds raw = raw_bounds(min, max, load_le<double>(pass.ph12 + offsetof(LAS12Header, XOffset) + 8 * axis),
                                         load_le<double>(pass.ph12 + offsetof(LAS12Header, XScaleFactor) + 8 * axis));
        min = raw.min;
        max = raw.max;
    }

    const FilterCounts counts = select_filter(record_length, run.AttrID)(pass.fin.get(), out, min, max);
    if (std::ferror(pass.fin.get()))
        fail_and_remove_output("\nCannot read input LAS file %s\n\n", run.filenamein, pass.fout, run.filenameout);
    out.flush();
    if (std::fflush(pass.fout.get()) != 0) out.write_failed();
    pass.rec_cnt = counts.written;
    pass.records_read = counts.read;
    return pass;
}

} // namespace tamsift
