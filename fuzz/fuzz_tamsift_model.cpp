// A whole Tamsift run in-process, checked against an independent model: a
// plain loop that tests each record and keeps it in order, and the header
// that such a file must carry.
//
// The fuzzer chooses a structure, not a file: the version and point format,
// the attribute, the I/O path, the coordinate scale, the bytes between the
// header and the first record (OffsetToData), a trailing partial record, the
// bounds, and a run-length pattern of kept and dropped records that expands
// to up to 250,000 records, so that the pass's 4096-record blocks and its
// 4 MiB mapped windows are crossed. Records hinted as kept get a value in the
// range, dropped ones a value outside it where the attribute has one; the
// model decides from the values alone.
//
// Input: [class][attribute][flags][gap: 2][low: 4][span: 4][pattern...]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Tamsift.h"
#include "fuzz_files.h"
#include "interrupt.h"
#include "run_end.h"

namespace {

struct RunEnded {};

// Reads the fuzzer's bytes, with zeros once they run out.
struct Reader {
    const uint8_t *data;
    std::size_t size, at = 0;
    bool done() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint32_t u32() {
        uint32_t value = 0;
        for (int k = 0; k < 4; ++k) value |= uint32_t{byte()} << (8 * k);
        return value;
    }
};

uint64_t next_random(uint64_t &state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

template <typename T>
void put(std::vector<uint8_t> &bytes, std::size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof value); // little-endian hosts only, as the targets are
}

template <typename T>
T get(const uint8_t *bytes, std::size_t at) {
    T value;
    std::memcpy(&value, bytes + at, sizeof value);
    return value;
}

// The attribute's value of the record at `r`: integers in their own units;
// X, Y and Z as offset * 10^decimals + raw, in units of the scale 10^-decimals;
// GPS time in quarter seconds where it is a whole number of them.
struct Value {
    int64_t integer;
    double gps;
};

Value attribute_value(const uint8_t *r, int attribute, int64_t offset_units) {
    const uint8_t bits = r[14];
    switch (attribute) {
    case 1: return {offset_units + get<int32_t>(r, 0), 0};
    case 2: return {offset_units + get<int32_t>(r, 4), 0};
    case 3: return {offset_units + get<int32_t>(r, 8), 0};
    case 4: return {get<uint16_t>(r, 12), 0};
    case 5: return {bits & 7, 0};
    case 6: return {(bits >> 3) & 7, 0};
    case 7: return {(bits >> 6) & 1, 0};
    case 8: return {bits >> 7, 0};
    case 9: return {r[15], 0};
    case 10: return {static_cast<int8_t>(r[16]), 0};
    case 11: return {r[17], 0};
    case 12: return {get<uint16_t>(r, 18), 0};
    default: return {0, get<double>(r, 20)};
    }
}

// The domain of each attribute's values, in the units above.
void domain_of(int attribute, int64_t offset_units, int64_t &lowest, int64_t &highest) {
    static const int64_t kLow[13] = {0, 0, 0, 0, 0, 0, 0, 0, 0, -128, 0, 0, -4000000};
    static const int64_t kHigh[13] = {0, 0, 0, 65535, 7, 7, 1, 1, 255, 127, 255, 65535, 4000000};
    lowest = kLow[attribute - 1];
    highest = kHigh[attribute - 1];
    if (attribute <= 3) {
        lowest = offset_units - 100000;
        highest = offset_units + 100000;
    }
}

// A decimal text of `units` * 10^-decimals, exactly.
std::string decimal_text(int64_t units, int decimals) {
    const int64_t scale = decimals == 0 ? 1 : decimals == 1 ? 10 : decimals == 2 ? 100 : 1000;
    const uint64_t magnitude = units < 0 ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
    const unsigned long long whole = magnitude / static_cast<uint64_t>(scale),
                             fraction = magnitude % static_cast<uint64_t>(scale);
    char text[64];
    if (decimals == 0) std::snprintf(text, sizeof text, "%s%llu", units < 0 ? "-" : "", whole);
    else std::snprintf(text, sizeof text, "%s%llu.%0*llu", units < 0 ? "-" : "", whole, decimals, fraction);
    return text;
}

void set_io_path(bool portable) {
#if defined(_WIN32)
    _putenv_s("VELTRAX_IO", portable ? "portable" : "");
#else
    if (portable) setenv("VELTRAX_IO", "portable", 1);
    else unsetenv("VELTRAX_IO");
#endif
}

} // namespace

// Here a failed run ends only itself; its streams close as the stack unwinds,
// and what it wrote is removed as the program's exit would remove it.
[[noreturn]] void tamsift::end_run() {
    veltrax::platform::remove_armed_output();
    throw RunEnded{};
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzfiles::silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    static const uint8_t kMinor[8] = {0, 0, 1, 1, 2, 2, 2, 2}, kFormat[8] = {0, 1, 0, 1, 0, 1, 2, 3};
    static const std::size_t kLength[4] = {20, 28, 26, 34};
    constexpr std::size_t kMaxRecords = 250'000;
    Reader in{data, size};

    const int cls = in.byte() % 8;
    const uint8_t minor = kMinor[cls], format = kFormat[cls];
    const std::size_t length = kLength[format];
    const bool gps = format == 1 || format == 3;
    int attribute = 1 + in.byte() % 13;
    if (attribute == 13 && !gps) attribute = 9;
    const uint8_t flags = in.byte();
    const bool portable = flags & 1;
    const int decimals = (flags >> 1) & 3;
    const std::size_t trailing = std::min<std::size_t>((flags >> 3) & 31, length - 1);
    const std::size_t gap = (in.byte() | std::size_t{in.byte()} << 8) % 4096;
    const uint32_t low_seed = in.u32(), span_seed = in.u32();

    uint64_t random = 0x5EED;
    for (std::size_t k = 0; k < size; ++k) random = random * 131 + data[k];

    // Coordinates: offsets of whole units, scale 10^-decimals.
    const int64_t unit = decimals == 0 ? 1 : decimals == 1 ? 10 : decimals == 2 ? 100 : 1000;
    const int32_t offsets[3] = {static_cast<int32_t>(low_seed % 2001) - 1000, 4100, -50};
    const int64_t offset_units = attribute <= 3 ? offsets[attribute - 1] * unit : 0;
    int64_t lowest, highest;
    domain_of(attribute, offset_units, lowest, highest);
    const int64_t width = highest - lowest + 1;
    const int64_t low = lowest + static_cast<int64_t>(low_seed % static_cast<uint64_t>(width));
    const int64_t high = std::min(highest, low + static_cast<int64_t>(span_seed % static_cast<uint64_t>(width)));

    // The records, from the pattern: a byte gives a kept or dropped run of 1
    // to 64 records, or of 512 to 32,256 in steps of 512 (4096 is 8 steps).
    std::vector<bool> hints;
    while (!in.done() && hints.size() < kMaxRecords) {
        const uint8_t b = in.byte();
        const std::size_t n = (b >> 1) < 64 ? (b >> 1) + 1u : ((b >> 1) - 63u) * 512u;
        hints.insert(hints.end(), std::min(n, kMaxRecords - hints.size()), (b & 1) != 0);
    }
    const std::size_t data_offset = 227 + gap;
    std::vector<uint8_t> file(data_offset + hints.size() * length + trailing);
    for (std::size_t k = 0; k < 227; ++k) file[k] = static_cast<uint8_t>(next_random(random));
    std::memcpy(file.data(), "LASF", 4);
    file[24] = 1;
    file[25] = minor;
    put<uint16_t>(file, 94, 227);
    put<uint32_t>(file, 96, static_cast<uint32_t>(data_offset));
    put<uint32_t>(file, 100, 0);
    file[104] = format;
    put<uint16_t>(file, 105, static_cast<uint16_t>(length));
    put<uint32_t>(file, 107, static_cast<uint32_t>(hints.size()));
    for (int axis = 0; axis < 3; ++axis) {
        put<double>(file, 131 + 8 * axis, std::pow(10.0, -decimals));
        put<double>(file, 155 + 8 * axis, offsets[axis]);
    }
    for (std::size_t k = 227; k < data_offset; ++k) file[k] = static_cast<uint8_t>(next_random(random) % 3);
    for (std::size_t k = 0; k < hints.size(); ++k) {
        uint8_t *r = file.data() + data_offset + k * length;
        for (std::size_t b = 0; b < length; ++b) r[b] = static_cast<uint8_t>(next_random(random));
        put<int32_t>(file, data_offset + k * length, static_cast<int32_t>(next_random(random) % 200001) - 100000);
        put<int32_t>(file, data_offset + k * length + 4, static_cast<int32_t>(next_random(random) % 200001) - 100000);
        put<int32_t>(file, data_offset + k * length + 8, static_cast<int32_t>(next_random(random) % 200001) - 100000);
        if (gps) put<double>(file, data_offset + k * length + 20, static_cast<double>(next_random(random) % 64) / 4);
        // The chosen attribute: in the range for a kept hint, outside for a
        // dropped one where the domain leaves room.
        int64_t v = low + static_cast<int64_t>(next_random(random) % static_cast<uint64_t>(high - low + 1));
        if (!hints[k]) {
            if (low > lowest) v = lowest + static_cast<int64_t>(next_random(random) % static_cast<uint64_t>(low - lowest));
            else if (high < highest)
                v = high + 1 + static_cast<int64_t>(next_random(random) % static_cast<uint64_t>(highest - high));
        }
        const std::size_t at = data_offset + k * length;
        switch (attribute) {
        case 1: case 2: case 3: put<int32_t>(file, at + 4 * (attribute - 1), static_cast<int32_t>(v - offset_units)); break;
        case 4: put<uint16_t>(file, at + 12, static_cast<uint16_t>(v)); break;
        case 5: r[14] = static_cast<uint8_t>((r[14] & ~0x07) | v); break;
        case 6: r[14] = static_cast<uint8_t>((r[14] & ~0x38) | (v << 3)); break;
        case 7: r[14] = static_cast<uint8_t>((r[14] & ~0x40) | (v << 6)); break;
        case 8: r[14] = static_cast<uint8_t>((r[14] & ~0x80) | (v << 7)); break;
        case 9: r[15] = static_cast<uint8_t>(v); break;
        case 10: r[16] = static_cast<uint8_t>(static_cast<int8_t>(v)); break;
        case 11: r[17] = static_cast<uint8_t>(v); break;
        case 12: put<uint16_t>(file, at + 18, static_cast<uint16_t>(v)); break;
        default: put<double>(file, at + 20, static_cast<double>(v) / 4); break;
        }
    }
    for (std::size_t k = file.size() - trailing; k < file.size(); ++k) file[k] = 0xEE;

    // The model: every whole record tested in order; the input's header and
    // the bytes up to the first record, with the count, the counts by return
    // and the box of the records kept.
    std::vector<uint8_t> expected(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(data_offset));
    uint32_t count = 0, by_return[5] = {};
    int32_t min_raw[3] = {}, max_raw[3] = {};
    const double gps_low = static_cast<double>(low) / 4, gps_high = static_cast<double>(high) / 4;
    for (std::size_t k = 0; k < hints.size(); ++k) {
        const uint8_t *r = file.data() + data_offset + k * length;
        const Value value = attribute_value(r, attribute, offset_units);
        const bool keep =
            attribute == 13 ? gps_low <= value.gps && value.gps <= gps_high : low <= value.integer && value.integer <= high;
        if (!keep) continue;
        expected.insert(expected.end(), r, r + length);
        for (int axis = 0; axis < 3; ++axis) {
            const int32_t raw = get<int32_t>(r, 4 * axis);
            min_raw[axis] = count == 0 ? raw : std::min(min_raw[axis], raw);
            max_raw[axis] = count == 0 ? raw : std::max(max_raw[axis], raw);
        }
        if ((r[14] & 7) >= 1 && (r[14] & 7) <= 5) ++by_return[(r[14] & 7) - 1];
        ++count;
    }
    put<uint32_t>(expected, 107, count);
    for (int k = 0; k < 5; ++k) put<uint32_t>(expected, 111 + 4 * k, by_return[k]);
    for (int axis = 0; axis < 3; ++axis) {
        const double scale = get<double>(expected.data(), 131 + 8 * axis), offset = get<double>(expected.data(), 155 + 8 * axis);
        put<double>(expected, 179 + 16 * axis, offset + scale * max_raw[axis]);
        put<double>(expected, 187 + 16 * axis, offset + scale * min_raw[axis]);
    }

    static const std::string in_path = fuzzfiles::scratch_path("in.las"), out_path = fuzzfiles::scratch_path("out.las");
    fuzzfiles::write_file(in_path, file.data(), file.size());
    std::remove(out_path.c_str());
    const std::string min_text = attribute == 13  ? decimal_text(low * 25, 2)
                                 : attribute <= 3 ? decimal_text(low, decimals)
                                                  : std::to_string(low);
    const std::string max_text = attribute == 13  ? decimal_text(high * 25, 2)
                                 : attribute <= 3 ? decimal_text(high, decimals)
                                                  : std::to_string(high);
    std::string args[6] = {"Tamsift", in_path, out_path, std::to_string(attribute), min_text, max_text};
    char *argv[7] = {};
    for (int k = 0; k < 6; ++k) argv[k] = args[k].data();

    set_io_path(portable);
    bool succeeded = false;
    try {
        succeeded = tamsift::run(6, argv) == 0;
    } catch (const RunEnded &) {
    }
    std::fflush(stdout);
    set_io_path(false);

    if (count == 0) {
        if (succeeded || std::filesystem::exists(out_path)) std::abort(); // no point kept: a failure, no output
    } else if (!succeeded || fuzzfiles::read_file(out_path) != expected) {
        std::fprintf(stderr, "attribute %d, %s to %s, %s path: the output is not the model's\n", attribute,
                     min_text.c_str(), max_text.c_str(), portable ? "portable" : "default");
        std::abort();
    }
    return 0;
}
