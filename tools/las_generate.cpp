// Writes a synthetic airborne LAS 1.2 tile of N points: a 1 km square of
// rolling terrain with ground, vegetation, buildings, water and a little
// noise, multiple returns, intensities, scan angles and GPS times, scale 0.01
// with projected-coordinate offsets, and one projection VLR. The same seed
// gives the same bytes. Memory stays constant: points are written in blocks
// and the header is rewritten once the statistics are known.
//
// usage: las_generate <output.las> <points> [format 0-3] [seed]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "las_builder.h"
#include "las_bytes.h"

namespace {

// A GeoKeyDirectory VLR (UTM zone 33N, WGS 84) as survey tiles usually carry.
lasfix::Bytes projection_vlr() {
    // Keys are stored as 16-bit little-endian words after the 54-byte VLR header, so the record is
    // 54 + 32 = 86 bytes.
    const uint16_t keys[] = {1, 1, 0, 3, 1024, 0, 1, 1, 1025, 0, 1, 1, 3072, 0, 1, 32633};
    lasfix::Bytes vlr(54 + sizeof keys, 0);
    // Header layout per the LAS standard: 2 reserved bytes, user ID at 2, record ID at 18, payload
    // length at 20, description at 22; the zero fill leaves each string NUL-padded.
    std::copy_n("LASF_Projection", 15, vlr.begin() + 2);
    veltrax::store_le<uint16_t>(vlr.data() + 18, 34735);
    veltrax::store_le<uint16_t>(vlr.data() + 20, sizeof keys);
    std::copy_n("GeoKeyDirectoryTag", 18, vlr.begin() + 22);
    for (std::size_t k = 0; k < std::size(keys); ++k) veltrax::store_le(vlr.data() + 54 + 2 * k, keys[k]);
    return vlr;
}

struct Terrain {
    double height(double x, double y) const {
        // Heights stay within 120 ± 28 m, so the fixed water level of 118 m can lie above or below
        // the local ground.
        return 120.0 + 15.0 * std::sin(x / 180.0) + 10.0 * std::cos(y / 140.0) + 3.0 * std::sin((x + y) / 35.0);
    }
};

} // namespace

int main(int argc, char **argv) {
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: las_generate <output.las> <points> [format 0-3] [seed]\n");
        return 2;
    }
    const char *path = argv[1];
    const unsigned long long count = std::strtoull(argv[2], nullptr, 10);
    const int format = argc > 3 ? std::atoi(argv[3]) : 3;
    const unsigned long long seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;
    // A non-numeric count parses as 0, which writes a header-only file. The 32-bit limit exists
    // because the header's point count is uint32_t.
    if (format < 0 || format > 3 || count > std::numeric_limits<uint32_t>::max()) {
        std::fprintf(stderr, "las_generate: format must be 0-3 and points at most 4294967295\n");
        return 2;
    }

    lasfix::LasFile file;
    file.header.format = static_cast<uint8_t>(format);
    file.header.scale = {0.01, 0.01, 0.01};
    file.header.offset = {500000.0, 4100000.0, 0.0};
    file.header.system_identifier = "Synthetic airborne survey";
    file.header.generating_software = "las_generate";
    file.header.vlr_count = 1;
    file.vlr_bytes = projection_vlr();
    file.header.point_count = static_cast<uint32_t>(count);

    std::FILE *out = std::fopen(path, "wb");
    if (!out) {
        std::perror(path);
        return 1;
    }
    // The placeholder header is 227 bytes and OffsetToData defaults to 227 + 86, matching what is
    // written here. That lets the final header be written over it without moving the records.
    const auto placeholder = lasfix::header_bytes(file);
    std::fwrite(placeholder.data(), 1, placeholder.size(), out);
    std::fwrite(file.vlr_bytes.data(), 1, file.vlr_bytes.size(), out);

    std::mt19937_64 rng(seed);
    // The top 53 bits scaled by 2^-53 give a double uniformly in [0, 1).
    auto uniform = [&rng] { return (rng() >> 11) * 0x1.0p-53; };
    const Terrain terrain;
    const std::size_t length = lasfix::standard_record_length(static_cast<uint8_t>(format));
    // One block holds 65536 records, for example 65536 × 34 bytes for format 3.
    std::vector<unsigned char> block(length * 65536);
    std::array<uint32_t, 5> by_return{};
    // The bounds start at the extremes. With zero points they stay there, which is why the min/max
    // loop tests count.
    int32_t lo[3] = {INT32_MAX, INT32_MAX, INT32_MAX}, hi[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
    double gps_time = 302400.0;

    unsigned long long written = 0;
    while (written < count) {
        const std::size_t n = static_cast<std::size_t>(std::min<unsigned long long>(65536, count - written));
        for (std::size_t k = 0; k < n; ++k) {
            lasfix::Point p;
            const double x = 1000.0 * uniform(), y = 1000.0 * uniform();
            const double ground = terrain.height(x, y);
            const double pick = uniform();
            double z = ground + 0.05 * (uniform() - 0.5);
            uint16_t intensity_base = 300;
            // Class shares: 35% ground, 10% unclassified, 35% vegetation, 15% building, 4.5%
            // water, 0.5% noise.
            if (pick < 0.35) {
                p.classification = 2; // ground
            } else if (pick < 0.45) {
                p.classification = 1; // unclassified
                z += 2.0 * uniform();
            } else if (pick < 0.80) {
                // Classes 3, 4 and 5 each occur about a third of the time and rise up to 6, 12 and
                // 18 m above ground.
                p.classification = static_cast<uint8_t>(3 + static_cast<int>(3 * uniform())); // vegetation
                z += (p.classification - 2) * 6.0 * uniform();
                intensity_base = 120;
            } else if (pick < 0.95) {
                p.classification = 6; // building
                z += 8.0 + 0.2 * uniform();
                intensity_base = 600;
            } else if (pick < 0.995) {
                p.classification = 9; // water
                z = 118.0;
                intensity_base = 40;
            } else {
                p.classification = 7; // noise
                // Noise lands between 45 m below and 105 m above ground.
                z += 150.0 * (uniform() - 0.3);
            }
            // Only vegetation gets several returns (1 to 4). The return number is drawn in
            // 1..returns.
            const unsigned returns = p.classification >= 3 && p.classification <= 5 ? 1 + static_cast<unsigned>(4 * uniform()) : 1;
            const unsigned return_number = 1 + static_cast<unsigned>(returns * uniform());
            // The scan angle runs from -20° at x = 0 to +20° at x = 1000. The edge bit 0x80 is set
            // only where x < 5 or x > 995.
            const double scan = -20.0 + 40.0 * x / 1000.0;
            // Raw coordinates are metres × 100 to match scale 0.01. The real easting is 500000 +
            // 0.01 × raw.
            p.x = static_cast<int32_t>(std::lround(x * 100.0));
            p.y = static_cast<int32_t>(std::lround(y * 100.0));
            p.z = static_cast<int32_t>(std::lround(z * 100.0));
            p.intensity = static_cast<uint16_t>(intensity_base + 200 * uniform());
            // Return number fills bits 0–2, number of returns bits 3–5, and 0x40 is set at random
            // half the time.
            p.bitfield = static_cast<uint8_t>(return_number | returns << 3 | (uniform() < 0.5 ? 0x40 : 0) |
                                              (std::fabs(scan) > 19.8 ? 0x80 : 0));
            p.scan_angle = static_cast<int8_t>(std::lround(scan));
            p.user_data = static_cast<uint8_t>(rng() & 0x0F);
            // Splits the points into thirds with source IDs 1 to 3; for count 9, index 3 gives 1 +
            // 9/9 = 2.
            p.point_source_id = static_cast<uint16_t>(1 + (written + k) * 3 / count);
            // Each step adds 5–15 µs, so GPS times strictly increase.
            gps_time += 1.0e-5 * (0.5 + uniform());
            p.gps_time = gps_time;
            // Colour levels are scaled by 256 into the 16-bit range, for example red spans
            // 10240–35840.
            p.red = static_cast<uint16_t>(256 * (40 + 100 * uniform()));
            p.green = static_cast<uint16_t>(256 * (60 + 120 * uniform()));
            p.blue = static_cast<uint16_t>(256 * (30 + 80 * uniform()));
            lasfix::encode_point_into(block.data() + k * length, p, static_cast<uint8_t>(format), length);

            if (return_number <= 5) ++by_return[return_number - 1];
            const int32_t raw[3] = {p.x, p.y, p.z};
            for (int axis = 0; axis < 3; ++axis) {
                lo[axis] = std::min(lo[axis], raw[axis]);
                hi[axis] = std::max(hi[axis], raw[axis]);
            }
        }
        // Only n records are written, so a partial last block never emits leftover bytes.
        std::fwrite(block.data(), 1, n * length, out);
        written += n;
    }

    file.header.points_by_return = by_return;
    for (int axis = 0; axis < 3; ++axis) {
        const double scale = file.header.scale[axis], offset = file.header.offset[axis];
        // Bounds are converted back from raw integers as offset + scale × raw.
        file.header.max[axis] = count ? offset + scale * hi[axis] : 0.0;
        file.header.min[axis] = count ? offset + scale * lo[axis] : 0.0;
    }
    const auto header = lasfix::header_bytes(file);
    // Rewinding overwrites the placeholder in place. The VLR and records after it keep their
    // positions because the header size is fixed.
    std::rewind(out);
    std::fwrite(header.data(), 1, header.size(), out);
    // ferror catches a failure in any earlier fwrite, and fclose flushes buffered data and can
    // fail too.
    if (std::ferror(out) || std::fclose(out) != 0) {
        std::fprintf(stderr, "las_generate: cannot write %s\n", path);
        return 1;
    }
    return 0;
}
