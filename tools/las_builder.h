// Crafts LAS files byte by byte for tests and benchmarks: any version, point
// format, record length, OffsetToData, bytes between header and points, and
// trailing bytes, so that both valid and malformed files can be made.
#ifndef TOOLS_LAS_BUILDER_H
#define TOOLS_LAS_BUILDER_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lasfix {

using Bytes = std::vector<unsigned char>;

struct Point {
    int32_t x = 0, y = 0, z = 0;
    uint16_t intensity = 0;
    uint8_t bitfield = 0x09; // return 1 of 1
    uint8_t classification = 1;
    int8_t scan_angle = 0;
    uint8_t user_data = 0;
    uint16_t point_source_id = 0;
    double gps_time = 0.0;
    uint16_t red = 0, green = 0, blue = 0;
};

// The record length that the LAS standard fixes for point formats 0-3.
uint16_t standard_record_length(uint8_t format);

// Encodes one point of `format` (0-3) into `record_length` bytes at `out`; a
// longer record is padded with zeros, a shorter one truncated.
void encode_point_into(unsigned char *out, const Point &point, uint8_t format, std::size_t record_length);

struct Header {
    uint8_t version_major = 1;
    uint8_t version_minor = 2;
    uint8_t format = 0;
    std::optional<uint16_t> record_length;      // default: the format's own
    std::optional<uint32_t> offset_to_data;     // default: 227 + size of the VLR bytes
    std::optional<uint32_t> point_count;        // default: number of points given
    uint32_t vlr_count = 0;
    std::array<uint32_t, 5> points_by_return{};
    std::array<double, 3> scale{0.01, 0.01, 0.01};
    std::array<double, 3> offset{0.0, 0.0, 0.0};
    std::array<double, 3> max{0.0, 0.0, 0.0};
    std::array<double, 3> min{0.0, 0.0, 0.0};
    std::string system_identifier = "Tamsift test fixture";
    std::string generating_software = "las_builder";
};

struct LasFile {
    Header header;
    Bytes vlr_bytes; // written between the header and OffsetToData
    std::vector<Point> points;
    Bytes trailing; // written after the last record
};

// The 227-byte public header of `file`.
std::array<unsigned char, 227> header_bytes(const LasFile &file);

// The whole file: header, VLR bytes (padded with zeros, or cut, to reach
// OffsetToData), records and trailing bytes.
Bytes file_bytes(const LasFile &file);

// The encoded point records of `file`, back to back.
Bytes record_bytes(const LasFile &file);

void write_bytes(const std::string &path, const Bytes &bytes);
Bytes read_bytes(const std::string &path);

} // namespace lasfix

#endif
