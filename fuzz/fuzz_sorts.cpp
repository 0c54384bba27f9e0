// The index-carrying quicksorts against a reference written from the
// sorts' documented steps: the plain and the depth-limited member of each element type, side by
// side, must leave the values and the index array exactly as the reference.
//
// Input: [type and repeat][values...]. The low bit of the first byte picks
// int32 or double values (4 or 8 bytes each; doubles of any bit pattern,
// NaN included); the rest of that byte repeats the values up to 127 more
// times, so that parts large enough for the helper threads come up.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>

#include "Veltrax_LiDAR.h"
#include "reference_sort.h"

namespace {

template <typename T>
void check(const uint8_t *data, std::size_t size, unsigned repeat, void (*plain)(T *, int32_t, int32_t *),
           void (*parallel)(T *, int32_t, int32_t *)) {
    const std::size_t n = size / sizeof(T);
    if (n == 0) return;
    std::vector<T> values(n * repeat);
    for (std::size_t k = 0; k < values.size(); ++k) std::memcpy(&values[k], data + (k % n) * sizeof(T), sizeof(T));
    std::vector<int32_t> ind(values.size());
    std::iota(ind.begin(), ind.end(), 0);

    std::vector<T> ref = values;
    std::vector<int32_t> ref_ind = ind;
    lasfix::reference_qs(ref.data(), 0, static_cast<int64_t>(ref.size()) - 1, ref_ind.data());
    for (auto sort : {plain, parallel}) {
        std::vector<T> got = values;
        std::vector<int32_t> got_ind = ind;
        sort(got.data(), static_cast<int32_t>(got.size()), got_ind.data());
        // Compared as bit patterns, so that NaN compares too.
        if (std::memcmp(got.data(), ref.data(), got.size() * sizeof(T)) != 0 || got_ind != ref_ind) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    const unsigned repeat = 1u + (data[0] >> 1);
    if (data[0] & 1) check<double>(data + 1, size - 1, repeat, d_quicksort, d_parallel_quicksort);
    else check<int32_t>(data + 1, size - 1, repeat, l_quicksort, l_parallel_quicksort);
    return 0;
}
