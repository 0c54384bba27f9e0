// Argument validators for the tools' command lines: plain decimal numbers,
// yes/no flags and DEM file names.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Veltrax_LiDAR.h"

namespace {

// The longest text that is examined; longer ones are rejected outright, as
// the tools count characters in 16 bits.
constexpr std::size_t kMaxNumericLength = 65535;

bool is_numeric_character(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; }

} // namespace

extern "C" {

void check_numeric_argument(const char *str) {
    const std::size_t n = std::strlen(str);
    bool valid = n <= kMaxNumericLength && std::all_of(str, str + n, is_numeric_character);
    if (valid) {
        // Where the sign and the point stand plays no part.
        const auto ndots = std::count(str, str + n, '.');
        const auto ndashes = std::count(str, str + n, '-');
        valid = ndots <= 1 && ndashes <= 1 && !(n == 1 && ndots + ndashes == 1);
    }
    if (valid) return;
    std::printf("\nInvalid argument value (%s)\n", str);
    std::exit(-1);
}

int16_t check_YN(const char *text) {
    const char c = text[0];
    if ((c == 'Y' || c == 'N' || c == 'y' || c == 'n') && text[1] == '\0') return 0;
    std::puts("\nASCII Header Flag should be either Y (y) or N (n)");
    return -1;
}

void check_DEM(const char *str) {
    // A failing extension test prints its own message, also where it only
    // tells an ASCII name from a binary one.
    if (check_file_extension(str, "asc") != 0 && check_file_extension(str, "flt") != 0) {
        std::puts("\nDEM file extension should be either '.asc' (ASCII) or '.flt' (floating point binary)");
        std::exit(-1);
    }
    if (check_file_extension(str, "flt") != 0) return;

    // A binary DEM file needs its ASCII header file beside it: the same name
    // with ".hdr" in place of ".flt", however long the name is.
    const std::string FileCore(str, std::strlen(str) - 4);
    const std::string filename = FileCore + ".hdr";
    if (file_access(filename.c_str()) < 0) {
        std::puts("\nFloating point binary DEM files also require a ASCII header file ('.hdr')");
        std::exit(-1);
    }
}

} // extern "C"
