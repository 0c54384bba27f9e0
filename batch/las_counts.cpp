/*
 * Reads a LAS file's fixed public header for the point count it declares and, from the file's
 * size, counts the whole records that follow the data offset. is_complete_output compares the two
 * counts.
 */
#include "las_counts.h"

#include <cstring>

#include "las_bytes.h"
#include "stdio_file.h"

namespace batch {

std::optional<LasCounts> las_counts(const std::string &filename) {
    const veltrax::FilePtr file = veltrax::open_file(filename.c_str(), "rb");
    if (!file) return std::nullopt;
    unsigned char header[veltrax::kPublicHeaderSize];
    // A short read or a wrong signature gives nothing, so a file with a cut header is never
    // counted.
    if (std::fread(header, 1, sizeof header, file.get()) != sizeof header || std::memcmp(header, "LASF", 4) != 0)
        return std::nullopt;
    const std::optional<uint64_t> size = veltrax::platform::regular_file_size(file.get());
    const uint64_t data_at = VELTRAX_FIELD(LAS12Header, OffsetToData, header);
    const uint64_t record_length = VELTRAX_FIELD(LAS12Header, PointDataRecordLength, header);
    LasCounts counts;
    counts.declared = VELTRAX_FIELD(LAS12Header, NumberOfPointReturns, header);
    // Only whole records count: size 1000, offset 227 and length 20 give 773 / 20 = 38. When the
    // size is unknown, the length is 0 or the offset reaches the end, held stays 0.
    if (size && record_length != 0 && *size > data_at) counts.held = (*size - data_at) / record_length;
    return counts;
}

bool is_complete_output(const std::string &filename) {
    const std::optional<LasCounts> counts = las_counts(filename);
    return counts && counts->declared == counts->held;
}

} // namespace batch
