// Header update: the point count, the counts by return and the bounding box
// of a LAS file, recomputed from its point records and rewritten in place.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "Veltrax_LiDAR.h"
#include "header_update.h"
#include "las_bytes.h"
#include "stdio_file.h"

using veltrax::HeaderUpdate;
using veltrax::load_le;
using veltrax::store_le;

namespace {

struct AxisRange {
    int32_t max = std::numeric_limits<int32_t>::min();
    int32_t min = std::numeric_limits<int32_t>::max();

    void take(int32_t raw) {
        if (raw > max) max = raw;
        if (raw < min) min = raw;
    }
};

struct PointStats {
    uint32_t count = 0;
    uint32_t by_return[5] = {};
    AxisRange x, y, z;
};

// One sequential pass over the whole records from the stream's position to
// the end of the file; the count that the header declares plays no part.
bool scan_records(std::FILE *fp, std::size_t record_length, PointStats &stats) {
    veltrax::RecordBlocks blocks(fp, record_length);
    const unsigned char *records = nullptr;
    while (const std::size_t n = blocks.next(records)) {
        for (std::size_t k = 0; k < n; ++k, records += record_length) {
            stats.x.take(VELTRAX_FIELD(LAS12fm0, X, records));
            stats.y.take(VELTRAX_FIELD(LAS12fm0, Y, records));
            stats.z.take(VELTRAX_FIELD(LAS12fm0, Z, records));
            const unsigned return_number = VELTRAX_FIELD(LAS12fm0, bitfield, records) & 0x07u;
            if (return_number >= 1 && return_number <= 5) ++stats.by_return[return_number - 1];
            ++stats.count;
        }
    }
    return !blocks.failed();
}

// Stores one axis's box. The extremes come from the records; a file without
// records keeps the conventional empty box (maximum below minimum). With a
// negative scale the smaller raw value is the larger real-world one.
void store_axis(unsigned char *header, std::size_t max_at, std::size_t min_at, double scale,
                double offset, const AxisRange &raw, bool has_points, int32_t empty_max) {
    double max, min;
    if (!has_points) {
        max = offset + scale * empty_max;
        min = offset + scale * -empty_max;
    } else if (scale < 0) {
        max = offset + scale * raw.min;
        min = offset + scale * raw.max;
    } else {
        max = offset + scale * raw.max;
        min = offset + scale * raw.min;
    }
    store_le(header + max_at, max);
    store_le(header + min_at, min);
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
    PointStats stats;
    if (!seek_to(fp.get(), offset_to_data) || !scan_records(fp.get(), record_length, stats))
        return HeaderUpdate::cannot_read_records;

    VELTRAX_SET_FIELD(LAS12Header, NumberOfPointReturns, header, stats.count);
    for (std::size_t k = 0; k < 5; ++k)
        store_le(header + offsetof(LAS12Header, NumberOfPointsByReturn) + 4 * k, stats.by_return[k]);

    const bool has_points = stats.count > 0;
    store_axis(header, offsetof(LAS12Header, MaxX), offsetof(LAS12Header, MinX),
               VELTRAX_FIELD(LAS12Header, XScaleFactor, header), VELTRAX_FIELD(LAS12Header, XOffset, header),
               stats.x, has_points, -2147483646);
    store_axis(header, offsetof(LAS12Header, MaxY), offsetof(LAS12Header, MinY),
               VELTRAX_FIELD(LAS12Header, YScaleFactor, header), VELTRAX_FIELD(LAS12Header, YOffset, header),
               stats.y, has_points, -2147483646);
    store_axis(header, offsetof(LAS12Header, MaxZ), offsetof(LAS12Header, MinZ),
               VELTRAX_FIELD(LAS12Header, ZScaleFactor, header), VELTRAX_FIELD(LAS12Header, ZOffset, header),
               stats.z, has_points, -10000000);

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
    case HeaderUpdate::cannot_read_records:
        message = "\nCannot read the point records of %s for header update\n\n";
        break;
    case HeaderUpdate::cannot_write: message = "\nCannot write the header of %s\n\n"; break;
    }
    std::printf(message, filename);
    std::exit(-1);
}
