// sort_by_height: rewrites a LAS file with its points ordered from the lowest
// to the highest, as a tool of the Veltrax LiDAR Utilities does with the
// toolkit: check_las validates the input, d_quicksort orders the heights and
// carries each point's position along, and update_header refreshes the new
// file's header before check_las validates it in turn.
//
// The file is read whole, which suits the tiles this example is meant for.
//
// usage: sort_by_height <input.las> <output.las>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <numeric>
#include <vector>

#include "Veltrax_LiDAR.h"

namespace {

template <class T> T field_at(const unsigned char *bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sort_by_height <input.las> <output.las>\n");
        return 2;
    }
    const int16_t las_type = check_las(argv[1]);
    if (las_type < 1) {
        std::fprintf(stderr, "sort_by_height: %s holds no point records this tool can read\n", argv[1]);
        return 1;
    }

    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    LAS12Header header;
    if (file.size() < sizeof header) {
        std::fprintf(stderr, "sort_by_height: %s is shorter than its header\n", argv[1]);
        return 1;
    }
    std::memcpy(&header, file.data(), sizeof header);
    const std::size_t first = header.OffsetToData, length = header.PointDataRecordLength;
    const std::size_t count = file.size() > first ? (file.size() - first) / length : 0;
    if (count > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        std::fprintf(stderr, "sort_by_height: %s holds too many points\n", argv[1]);
        return 1;
    }

    std::vector<double> z(count);
    std::vector<int32_t> index(count);
    std::iota(index.begin(), index.end(), 0);
    for (std::size_t k = 0; k < count; ++k)
        z[k] = header.ZOffset + header.ZScaleFactor * field_at<int32_t>(&file[first + k * length + offsetof(LAS12fm0, Z)]);
    d_quicksort(z.data(), static_cast<int32_t>(count), index.data());

    // The header and the variable-length records as they are, then the records
    // in height order.
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char *>(file.data()), static_cast<std::streamsize>(std::min(first, file.size())));
    for (const int32_t k : index)
        out.write(reinterpret_cast<const char *>(&file[first + static_cast<std::size_t>(k) * length]),
                  static_cast<std::streamsize>(length));
    out.close();
    if (!out) {
        std::fprintf(stderr, "sort_by_height: cannot write %s\n", argv[2]);
        return 1;
    }

    update_header(argv[2]); // ends the process with status 255 if it fails
    if (check_las(argv[2]) != las_type) {
        std::fprintf(stderr, "sort_by_height: %s did not come out as a file of the input's kind\n", argv[2]);
        return 1;
    }
    if (count > 0) std::printf("\n%s: %zu points from %.2f m to %.2f m\n", argv[2], count, z.front(), z.back());
    return 0;
}
