// check_las on arbitrary file contents: it must classify every file without
// a fault, and accept none whose header it could not read whole.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Veltrax_LiDAR.h"
#include "fuzz_files.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzfiles::silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    static const std::string path = fuzzfiles::scratch_path("input.las");
    fuzzfiles::write_file(path, data, size);
    const int16_t las_type = check_las(path.c_str());
    if (las_type < -1 || las_type > 8) std::abort();
    // An accepted class rests on the record length at bytes 105 and 106.
    if (las_type >= 0 && (size < 107 || std::memcmp(data, "LASF", 4) != 0)) std::abort();
    return 0;
}
