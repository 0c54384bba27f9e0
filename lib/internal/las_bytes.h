// Little-endian access to the fields of LAS records held as raw bytes, and the
// record layout that each file class (LASType) selects. Shared by the library
// and the program; not installed.
#ifndef VELTRAX_LAS_BYTES_H
#define VELTRAX_LAS_BYTES_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Veltrax_LiDAR.h"

namespace veltrax {

inline constexpr std::size_t kPublicHeaderSize = sizeof(LAS12Header);

// Reads a field stored little-endian at `p`, whatever the host byte order.
template <typename T>
inline T load_le(const unsigned char *p) {
    static_assert(std::is_arithmetic_v<T>);
    if constexpr (std::endian::native == std::endian::little) {
        T value;
        std::memcpy(&value, p, sizeof value);
        return value;
    } else {
        unsigned char swapped[sizeof(T)];
        for (std::size_t k = 0; k < sizeof(T); ++k) swapped[k] = p[sizeof(T) - 1 - k];
        T value;
        std::memcpy(&value, swapped, sizeof value);
        return value;
    }
}

// Writes `value` little-endian at `p`, whatever the host byte order.
template <typename T>
inline void store_le(unsigned char *p, T value) {
    static_assert(std::is_arithmetic_v<T>);
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof value);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, bytes, sizeof bytes);
    } else {
        for (std::size_t k = 0; k < sizeof(T); ++k) p[k] = bytes[sizeof(T) - 1 - k];
    }
}

// Reads field `member` of record type `Record` from the record's raw bytes.
#define VELTRAX_FIELD(Record, member, bytes) \
    ::veltrax::load_le<decltype(Record::member)>((bytes) + offsetof(Record, member))
#define VELTRAX_SET_FIELD(Record, member, bytes, value) \
    ::veltrax::store_le<decltype(Record::member)>((bytes) + offsetof(Record, member), (value))

// The point record length of a file class: 20 for classes 1, 3, 5; 28 for 2,
// 4, 6; 26 for 7; 34 for 8. Every other class has no record layout (0).
constexpr std::size_t record_length_of(int16_t las_type) {
    switch (las_type) {
    case 1: case 3: case 5: return sizeof(LAS12fm0);
    case 2: case 4: case 6: return sizeof(LAS12fm1);
    case 7: return sizeof(LAS12fm2);
    case 8: return sizeof(LAS12fm3);
    default: return 0;
    }
}

// The class of an accepted LAS 1.x version and point format (minor version
// 0-2, format 0-3) with its record length: 1-8; 0 for formats 2 and 3 in LAS
// 1.0 and 1.1, which define no layout for them; -1 when the record length is
// not the format's.
constexpr int16_t las_type_of(uint8_t minor, uint8_t format, uint16_t record_length) {
    constexpr uint16_t kRecordLength[4] = {20, 28, 26, 34};
    if (minor < 2 && format >= 2) return 0;
    return record_length == kRecordLength[format] ? static_cast<int16_t>(2 * minor + format + 1) : -1;
}

// The class that a 227-byte public header gives by the fields check_las
// judges (signature, version, point format, record length); -1 for one that
// it rejects.
inline int16_t las_type_of_header(const unsigned char *header) {
    const uint8_t major = VELTRAX_FIELD(LAS12Header, VersionMajor, header);
    const uint8_t minor = VELTRAX_FIELD(LAS12Header, VersionMinor, header);
    const uint8_t format = VELTRAX_FIELD(LAS12Header, PointDataFormatID, header);
    if (std::memcmp(header, "LASF", 4) != 0 || major != 1 || minor > 2 || format > 3) return -1;
    return las_type_of(minor, format, VELTRAX_FIELD(LAS12Header, PointDataRecordLength, header));
}

} // namespace veltrax

#endif
