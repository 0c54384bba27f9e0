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

} // namespace veltrax

#endif
