// Header update: the point count, the counts by return and the bounding box
// of a LAS file, recomputed from its point records and rewritten in place.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Veltrax_LiDAR.h"
#include "header_update.h"
#include "las_bytes.h"
#include "point_summary.h"
#include "record_windows.h"
#include "stdio_file.h"

using veltrax::HeaderUpdate;
using veltrax::load_le;
using veltrax::store_le;

namespace {

// The per-block summary is compiled a second time for x86 processors with
// SSE4.1, whose packed 32-bit minimum and maximum do in one instruction what
// the baseline instruction set needs four for; the loader picks the variant
// once. (GCC only: clang cannot flatten a function it multiversions. The
// loader's choice is an ELF indirect function, which glibc resolves; other
// targets, Windows among them, run the baseline variant.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__ELF__) && defined(__GLIBC__)
#define VELTRAX_SSE41_VARIANT __attribute__((flatten, target_clones("sse4.1", "default")))
#else
#define VELTRAX_SSE41_VARIANT
#endif

VELTRAX_SSE41_VARIANT void summarize_block(std::size_t record_length, const unsigned char *records, std::size_t n,
                                           veltrax::PointSummary &summary) {
    veltrax::summarize_records(record_length, records, n, summary);
}

// One sequential pass over the whole records from `data_offset` to the end
// of the file; the count that the header declares plays no part. The file
// is read through bounded windows of its mapping where it can be mapped,
// through the stream otherwise.
HeaderUpdate summarize_file(std::FILE *fp, uint64_t data_offset, std::size_t record_length,
                            veltrax::PointSummary &summary) {
    veltrax::RecordWindows windows(fp, data_offset, record_length);
    if (windows.usable()) {
        const unsigned char *records = nullptr;
        while (const std::size_t n = windows.next(records)) summarize_block(record_length, records, n, summary);
        if (!windows.refused()) return windows.failed() ? HeaderUpdate::cannot_read_records : HeaderUpdate::updated;
        // Refused from the start: the stream takes over.
    }
    if (!veltrax::seek_to(fp, data_offset)) return HeaderUpdate::cannot_read_records;
    veltrax::RecordBlocks blocks(fp, record_length);
    if (!blocks.allocated()) return HeaderUpdate::cannot_allocate;
    unsigned char *records = nullptr;
    while (const std::size_t n = blocks.next(records)) summarize_block(record_length, records, n, summary);
    return blocks.failed() ? HeaderUpdate::cannot_read_records : HeaderUpdate::updated;
}

// Stores one axis's box. The extremes come from the records; a file without
// records keeps the conventional empty box (maximum below minimum). With a
// negative scale the smaller raw value is the larger real-world one.
void store_axis(unsigned char *header, std::size_t axis, const veltrax::PointSummary &summary, int32_t empty_max) {
    const double scale = load_le<double>(header + offsetof(LAS12Header, XScaleFactor) + 8 * axis);
    const double offset = load_le<double>(header + offsetof(LAS12Header, XOffset) + 8 * axis);
    double max, min;
    if (summary.count == 0) {
        max = offset + scale * empty_max;
        min = offset + scale * -empty_max;
    } else if (scale < 0) {
        max = offset + scale * summary.min[axis];
        min = offset + scale * summary.max[axis];
    } else {
        max = offset + scale * summary.max[axis];
        min = offset + scale * summary.min[axis];
    }
    store_le(header + offsetof(LAS12Header, MaxX) + 16 * axis, max);
    store_le(header + offsetof(LAS12Header, MinX) + 16 * axis, min);
}

} // namespace

HeaderUpdate veltrax::rewrite_header_summary(const char *filename) {
    const int16_t las_type = check_las(filename);
    if (las_type < 0) return HeaderUpdate::rejected;
    const std::size_t record_length = record_length_of(las_type);
    if (record_length == 0) return HeaderUpdate::no_record_layout;

    FilePtr fp = open_file(filename, "r+b");
    if (!fp) return HeaderUpdate::cannot_open;

    unsigned char header[kPublicHeaderSize] = {};
    if (std::fread(header, 1, sizeof header, fp.get()) != sizeof header) return HeaderUpdate::cannot_read_header;

    const uint32_t offset_to_data = VELTRAX_FIELD(LAS12Header, OffsetToData, header);
    veltrax::PointSummary summary;
    if (const HeaderUpdate scanned = summarize_file(fp.get(), offset_to_data, record_length, summary);
        scanned != HeaderUpdate::updated)
        return scanned;

    // Counts beyond 32 bits wrap as the header's own fields do.
    VELTRAX_SET_FIELD(LAS12Header, NumberOfPointReturns, header, static_cast<uint32_t>(summary.count));
    for (std::size_t k = 0; k < 5; ++k)
        store_le(header + offsetof(LAS12Header, NumberOfPointsByReturn) + 4 * k,
                 static_cast<uint32_t>(summary.by_return_number[k + 1]));
    store_axis(header, 0, summary, -2147483646);
    store_axis(header, 1, summary, -2147483646);
    store_axis(header, 2, summary, -10000000);

    std::rewind(fp.get());
    if (std::fwrite(header, 1, sizeof header, fp.get()) != sizeof header || !close_file(fp))
        return HeaderUpdate::cannot_write;
    return HeaderUpdate::updated;
}

extern "C" void update_header(const char *filename) {
    const char *message = nullptr;
    switch (veltrax::rewrite_header_summary(filename)) {
    case HeaderUpdate::updated:
        std::printf("\rHeader of file %s has been updated    ", filename);
        return;
    case HeaderUpdate::rejected: std::exit(-1); // check_las has said why
    case HeaderUpdate::no_record_layout:
        message = "\nNo point record layout for the version and format of %s: header not updated\n\n";
        break;
    case HeaderUpdate::cannot_open: message = "\nCannot open binary file %s for header update\n\n"; break;
    case HeaderUpdate::cannot_read_header:
        message = "\nCannot read the 227-byte header of %s for header update\n\n";
        break;
    case HeaderUpdate::cannot_allocate:
        message = "\nCannot allocate memory for storing a record of information from %s\n";
        break;
    case HeaderUpdate::cannot_read_records:
        message = "\nCannot read the point records of %s for header update\n\n";
        break;
    case HeaderUpdate::cannot_write: message = "\nCannot write the header of %s\n\n"; break;
    }
    std::printf(message, filename);
    std::exit(-1);
}
