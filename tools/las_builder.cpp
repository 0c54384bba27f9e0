/*
 * Builds the bytes of a LAS file from a LasFile description and reads or writes whole files.
 * file_bytes lays out the 227-byte header from header_bytes, then the variable-length record
 * bytes, then the point records from record_bytes, then any trailing bytes. record_bytes encodes
 * each point with encode_point_into at the chosen record length. Unset optional header fields
 * (data offset, record length, point count) default to values derived from the file's contents,
 * while set ones are written as given, so tests can build deliberately inconsistent headers.
 */
#include "las_builder.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "las_bytes.h"
#include "paths.h"

using veltrax::store_le;

namespace lasfix {

uint16_t standard_record_length(uint8_t format) {
    static constexpr uint16_t kLengths[4] = {20, 28, 26, 34};
    // Formats above 3 fall back to the 20-byte length of format 0.
    return format < 4 ? kLengths[format] : 20;
}

// Encodes into a zeroed 34-byte buffer laid out as format 3; GPS time goes at offset 20 only for
// formats 1 and 3, and colour follows at 20 or 28, so format 2's colour fills bytes 20 to 25 of a
// 26-byte record.
void encode_point_into(unsigned char *out, const Point &p, uint8_t format, std::size_t record_length) {
    unsigned char record[34] = {};
    VELTRAX_SET_FIELD(LAS12fm3, X, record, p.x);
    VELTRAX_SET_FIELD(LAS12fm3, Y, record, p.y);
    VELTRAX_SET_FIELD(LAS12fm3, Z, record, p.z);
    VELTRAX_SET_FIELD(LAS12fm3, Intensity, record, p.intensity);
    VELTRAX_SET_FIELD(LAS12fm3, bitfield, record, p.bitfield);
    VELTRAX_SET_FIELD(LAS12fm3, Classification, record, p.classification);
    VELTRAX_SET_FIELD(LAS12fm3, ScanAngleRank, record, p.scan_angle);
    VELTRAX_SET_FIELD(LAS12fm3, UserData, record, p.user_data);
    VELTRAX_SET_FIELD(LAS12fm3, PointSourceID, record, p.point_source_id);
    std::size_t colour_at = 20;
    if (format == 1 || format == 3) {
        store_le(record + 20, p.gps_time);
        colour_at = 28;
    }
    if (format == 2 || format == 3) {
        store_le(record + colour_at, p.red);
        store_le(record + colour_at + 2, p.green);
        store_le(record + colour_at + 4, p.blue);
    }
    // Copies no more than the format's standard length; a longer record_length is zero-filled,
    // e.g. format 1 with 32-byte records gets 28 encoded bytes and 4 zeros, and a shorter one
    // truncates.
    const std::size_t used = std::min<std::size_t>(record_length, standard_record_length(format));
    std::memcpy(out, record, used);
    std::fill(out + used, out + record_length, 0);
}

static uint16_t record_length_of(const Header &h) {
    return h.record_length.value_or(standard_record_length(h.format));
}

std::array<unsigned char, 227> header_bytes(const LasFile &file) {
    const Header &h = file.header;
    std::array<unsigned char, 227> bytes{};
    unsigned char *b = bytes.data();
    std::memcpy(b, "LASF", 4);
    VELTRAX_SET_FIELD(LAS12Header, VersionMajor, b, h.version_major);
    VELTRAX_SET_FIELD(LAS12Header, VersionMinor, b, h.version_minor);
    std::memcpy(b + offsetof(LAS12Header, SystemIdentifier), h.system_identifier.data(),
                std::min<std::size_t>(h.system_identifier.size(), 32));
    std::memcpy(b + offsetof(LAS12Header, GeneratingSoftware), h.generating_software.data(),
                std::min<std::size_t>(h.generating_software.size(), 32));
    VELTRAX_SET_FIELD(LAS12Header, FileCreationDay, b, uint16_t{100});
    VELTRAX_SET_FIELD(LAS12Header, FileCreationYear, b, uint16_t{2026});
    VELTRAX_SET_FIELD(LAS12Header, HeaderSize, b, uint16_t{227});
    VELTRAX_SET_FIELD(LAS12Header, OffsetToData, b,
                      h.offset_to_data.value_or(static_cast<uint32_t>(227 + file.vlr_bytes.size())));
    VELTRAX_SET_FIELD(LAS12Header, NumberOfVariableLengthRecords, b, h.vlr_count);
    VELTRAX_SET_FIELD(LAS12Header, PointDataFormatID, b, h.format);
    VELTRAX_SET_FIELD(LAS12Header, PointDataRecordLength, b, record_length_of(h));
    VELTRAX_SET_FIELD(LAS12Header, NumberOfPointReturns, b,
                      h.point_count.value_or(static_cast<uint32_t>(file.points.size())));
    for (std::size_t k = 0; k < 5; ++k)
        store_le(b + offsetof(LAS12Header, NumberOfPointsByReturn) + 4 * k, h.points_by_return[k]);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        store_le(b + offsetof(LAS12Header, XScaleFactor) + 8 * axis, h.scale[axis]);
        store_le(b + offsetof(LAS12Header, XOffset) + 8 * axis, h.offset[axis]);
        store_le(b + offsetof(LAS12Header, MaxX) + 16 * axis, h.max[axis]);
        store_le(b + offsetof(LAS12Header, MinX) + 16 * axis, h.min[axis]);
    }
    return bytes;
}

Bytes record_bytes(const LasFile &file) {
    const std::size_t length = record_length_of(file.header);
    Bytes records(length * file.points.size());
    for (std::size_t k = 0; k < file.points.size(); ++k)
        encode_point_into(records.data() + k * length, file.points[k], file.header.format, length);
    return records;
}

Bytes file_bytes(const LasFile &file) {
    const auto header = header_bytes(file);
    const std::size_t data_at = std::max<std::size_t>(
        227, file.header.offset_to_data.value_or(static_cast<uint32_t>(227 + file.vlr_bytes.size())));
    const Bytes records = record_bytes(file);
    Bytes bytes(data_at + records.size() + file.trailing.size(), 0);
    std::copy(header.begin(), header.end(), bytes.begin());
    std::copy_n(file.vlr_bytes.begin(), std::min(file.vlr_bytes.size(), data_at - 227), bytes.begin() + 227);
    std::copy(records.begin(), records.end(), bytes.begin() + static_cast<std::ptrdiff_t>(data_at));
    std::copy(file.trailing.begin(), file.trailing.end(),
              bytes.begin() + static_cast<std::ptrdiff_t>(data_at + records.size()));
    return bytes;
}

void write_bytes(const std::string &path, const Bytes &bytes) {
    std::ofstream out(veltrax::platform::path_of(path.c_str()), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Checked after writing, so a failure to open or to write both throw.
    if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes read_bytes(const std::string &path) {
    std::ifstream in(veltrax::platform::path_of(path.c_str()), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace lasfix
