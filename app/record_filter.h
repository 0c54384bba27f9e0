// The per-record range test of Tamsift, one loop for each record length and
// attribute. Header-only so that the benchmarks measure the very loop the
// program runs.
#ifndef TAMSIFT_RECORD_FILTER_H
#define TAMSIFT_RECORD_FILTER_H

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "las_bytes.h"

namespace tamsift {

// The value of attribute `AttrID` (1-13) of one record, as the range test
// sees it: coordinates as raw integers, the rest in their own units.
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

// Copies one record to the same or an earlier position of its block, as a
// few 16-byte moves (the last one overlapping the one before it) that are
// all loaded before any is stored. A library call per record would dominate
// the loop, and a copy through a byte array on the stack stalls the loads.
template <std::size_t RecordLength>
inline void move_record(unsigned char *to, const unsigned char *from) {
    static_assert(RecordLength >= 16);
    struct Chunk {
        uint64_t low, high;
    };
    constexpr std::size_t kChunks = (RecordLength + 15) / 16;
    Chunk chunks[kChunks];
    for (std::size_t k = 0; k < kChunks; ++k) std::memcpy(&chunks[k], from + std::min(16 * k, RecordLength - 16), 16);
    for (std::size_t k = 0; k < kChunks; ++k) std::memcpy(to + std::min(16 * k, RecordLength - 16), &chunks[k], 16);
}

// Copies the records of a block whose attribute lies in [min, max] to `to`,
// in order, and returns how many there are; `to` may be the block itself,
// which compacts it in place. Every record is moved and the write position
// advances only for a retained one, which keeps the loop free of
// unpredictable branches; `to` must have room for all `n` records.
template <std::size_t RecordLength, int AttrID>
std::size_t keep_in_range(const unsigned char *from, std::size_t n, unsigned char *to, double min, double max) {
    std::size_t kept = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const unsigned char *record = from + k * RecordLength;
        const double value = attribute_value<AttrID>(record);
        move_record<RecordLength>(to + kept * RecordLength, record);
        kept += (min <= value) & (value <= max);
    }
    return kept;
}

// The same for blocks that retain few records: the tests of 64 records at a
// time set the bits of a mask without any branch, and only the records of
// its set bits are moved.
template <std::size_t RecordLength, int AttrID>
std::size_t keep_few_in_range(const unsigned char *from, std::size_t n, unsigned char *to, double min, double max) {
    std::size_t kept = 0;
    for (std::size_t first = 0; first < n; first += 64) {
        const unsigned char *records = from + first * RecordLength;
        const std::size_t count = std::min<std::size_t>(64, n - first);
        uint64_t in_range = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const double value = attribute_value<AttrID>(records + k * RecordLength);
            in_range |= static_cast<uint64_t>((min <= value) & (value <= max)) << k;
        }
        for (; in_range != 0; in_range &= in_range - 1)
            move_record<RecordLength>(to + kept++ * RecordLength,
                                      records + static_cast<std::size_t>(std::countr_zero(in_range)) * RecordLength);
    }
    return kept;
}

// How many records of a block keep_in_range would retain, without moving any.
template <std::size_t RecordLength, int AttrID>
std::size_t count_in_range(const unsigned char *records, std::size_t n, double min, double max) {
    std::size_t kept = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double value = attribute_value<AttrID>(records + k * RecordLength);
        kept += (min <= value) & (value <= max);
    }
    return kept;
}

// The range test of one record length and attribute.
struct RangeFilter {
    using Keep = std::size_t (*)(const unsigned char *from, std::size_t n, unsigned char *to, double min, double max);
    Keep keep, keep_few;
    std::size_t (*count)(const unsigned char *records, std::size_t n, double min, double max);

    explicit operator bool() const { return keep != nullptr; }
};

constexpr bool carries_gps_time(std::size_t record_length) {
    return record_length == sizeof(LAS12fm1) || record_length == sizeof(LAS12fm3);
}

namespace detail {

// GPS time exists only in records of formats 1 and 3: no loop for the others.
template <std::size_t RecordLength, int AttrID>
constexpr RangeFilter loops_for() {
    if constexpr (AttrID == 13 && !carries_gps_time(RecordLength)) return {nullptr, nullptr, nullptr};
    else
        return {&keep_in_range<RecordLength, AttrID>, &keep_few_in_range<RecordLength, AttrID>,
                &count_in_range<RecordLength, AttrID>};
}

template <std::size_t RecordLength, int... AttrIDs>
RangeFilter select_attribute(int AttrID, std::integer_sequence<int, AttrIDs...>) {
    constexpr RangeFilter table[] = {loops_for<RecordLength, AttrIDs + 1>()...};
    return table[AttrID - 1];
}

} // namespace detail

// The loops for a record length (20, 26, 28 or 34) and attribute, chosen once
// before any record is read; empty for GPS time on records without it.
inline RangeFilter select_range_filter(std::size_t record_length, int AttrID) {
    const auto all = std::make_integer_sequence<int, 13>{};
    switch (record_length) {
    case sizeof(LAS12fm0): return detail::select_attribute<sizeof(LAS12fm0)>(AttrID, all);
    case sizeof(LAS12fm1): return detail::select_attribute<sizeof(LAS12fm1)>(AttrID, all);
    case sizeof(LAS12fm2): return detail::select_attribute<sizeof(LAS12fm2)>(AttrID, all);
    default: return detail::select_attribute<sizeof(LAS12fm3)>(AttrID, all);
    }
}

} // namespace tamsift

#endif
