// Header update: the point count, the counts by return and the bounding box
// of a LAS file, recomputed from its point records and rewritten in place.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Veltrax_LiDAR.h"
#include "las_bytes.h"
#include "point_summary.h"
#include "stdio_file.h"

using veltrax::load_le;
using veltrax::store_le;

namespace {

[[noreturn]] void fail(const char *format, const char *filename) {
    std::printf(format, filename);
    std::exit(-1);
}

// One sequential pass over the whole records from the stream's position to
// the end of the file; the count that the header declares plays no part.
bool summarize_file(std::FILE *fp, std::size_t record_length, veltrax::PointSummary &summary) {
    veltrax::RecordBlocks blocks(fp, record_length);
    unsigned char *records = nullptr;
    while (const std::size_t n = blocks.next(records)) veltrax::summarize_records(record_length, records, n, summary);
    return !blocks.failed();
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

extern "C" void update_header(const char *filename) {
    const int16_t las_type = check_las(filename);
    if (las_type < 0) std::exit(-1);
    const std::size_t record_length = veltrax::record_length_of(las_type);
    if (record_length == 0)
        fail("\nNo point record layout for the version and format of %s: header not updated\n\n", filename);

    veltrax::FilePtr fp = veltrax::open_file(filename, "r+b");
    if (!fp) fail("\nCannot open binary file %s for header update\n\n", filename);

    unsigned char header[veltrax::kPublicHeaderSize] = {};
    if (std::fread(header, 1, sizeof header, fp.get()) != sizeof header)
        fail("\nCannot read the 227-byte header of %s for header update\n\n", filename);

    const uint32_t offset_to_data = VELTRAX_FIELD(LAS12Header, OffsetToData, header);
    veltrax::PointSummary summary;
    if (!veltrax::seek_to(fp.get(), offset_to_data) || !summarize_file(fp.get(), record_length, summary))
        fail("\nCannot read the point records of %s for header update\n\n", filename);

    // Counts beyond 32 bits wrap as the header's own fields do.
    VELTRAX_SET_FIELD(LAS12Header, NumberOfPointReturns, header, static_cast<uint32_t>(summary.count));
    for (std::size_t k = 0; k < 5; ++k)
        store_le(header + offsetof(LAS12Header, NumberOfPointsByReturn) + 4 * k,
                 static_cast<uint32_t>(summary.by_return_number[k + 1]));
    store_axis(header, 0, summary, -2147483646);
    store_axis(header, 1, summary, -2147483646);
    store_axis(header, 2, summary, -10000000);

    std::rewind(fp.get());
    if (std::fwrite(header, 1, sizeof header, fp.get()) != sizeof header || !veltrax::close_file(fp))
        fail("\nCannot write the header of %s\n\n", filename);

    std::printf("\rHeader of file %s has been updated    ", filename);
}
