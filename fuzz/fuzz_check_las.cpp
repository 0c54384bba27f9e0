// check_las on arbitrary file contents: it must classify every file without
// a fault, and give exactly the class that the classification table gives for
// the header's bytes, worked out here apart from the library.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Veltrax_LiDAR.h"
#include "fuzz_files.h"

namespace {

// The class of a file whose bytes are `data`: the fields in file order, a
// file that ends before one being no LAS file.
int expected_class(const uint8_t *data, std::size_t size) {
    if (size < 4 || std::memcmp(data, "LASF", 4) != 0 || size < 25 || data[24] != 1) return -1;
    if (size < 26 || data[25] > 2) return -1;
    const int minor = data[25];
    if (size < 105 || data[104] > 3) return -1;
    const int format = data[104];
    if (size < 107) return -1;
    const int length = data[105] | data[106] << 8;
    if (minor < 2 && format >= 2) return 0; // LAS 1.0 and 1.1 with formats 2 and 3, any length
    static const int kLength[4] = {20, 28, 26, 34};
    if (length != kLength[format]) return -1;
    static const int kClass[3][4] = {{1, 2, 0, 0}, {3, 4, 0, 0}, {5, 6, 7, 8}};
    return kClass[minor][format];
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzfiles::silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    static const std::string path = fuzzfiles::scratch_path("input.las");
    fuzzfiles::write_file(path, data, size);
    if (check_las(path.c_str()) != expected_class(data, size)) std::abort();
    return 0;
}
