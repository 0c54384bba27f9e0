// File validation: readability, the name's extension, and the classification
// of a LAS file by its version, point format and record length.
#include <cstdio>
#include <cstring>

#include "Veltrax_LiDAR.h"
#include "file_names.h"
#include "las_bytes.h"
#include "stdio_file.h"

using veltrax::FilePtr;
using veltrax::open_file;

namespace {

// The character that a "%c" conversion prints for a header byte: '0' plus its
// value, modulo 256 (10 prints as ':').
int digit_of(uint8_t value) { return '0' + value; }

int16_t reject_as_not_las(const char *filename) {
    std::printf("\n%s is not a valid .las file\n\n", filename);
    return -1;
}

// Reads exactly `size` bytes; a short read (the file ends early) fails.
bool read_exactly(std::FILE *fp, void *into, std::size_t size) {
    return std::fread(into, 1, size, fp) == size;
}

} // namespace

extern "C" {

int16_t file_access(const char *filename) {
    FilePtr fp = open_file(filename, "r");
    if (fp) return 0;
    std::printf("Unable to open file %s in file_access()\n", filename);
    return -1;
}

int16_t check_file_extension(const char *filename, const char *extension) {
    switch (veltrax::extension_fault(filename, extension)) {
    case veltrax::NameFault::none: return 0;
    case veltrax::NameFault::too_short: std::printf("\nFile name (%s) is too short\n", filename); break;
    case veltrax::NameFault::no_dot:
        std::printf("\nExtension of file %s should be preceeded by a dot (.)\n", filename);
        break;
    case veltrax::NameFault::other_extension:
        std::printf("\nFile extension of %s is not .%s\n", filename, extension);
        break;
    }
    return -1;
}

void error_msg(int i, const char *text) {
    switch (i) {
    case 1: std::printf("\nFile %s does NOT exist\n", text); break;
    case 2: std::printf("\nFile %s already exists\n", text); break;
    case 3: std::printf("\nSame file name (%s) has been specified twice\n", text); break;
    default: break;
    }
}

int16_t check_las(const char *filename) {
    if (file_access(filename) < 0) {
        error_msg(1, filename);
        return -1;
    }
    if (check_file_extension(filename, "las") < 0) return -1;

    FilePtr fp = open_file(filename, "rb");
    if (!fp) {
        // The file went away or was locked since file_access looked at it.
        std::printf("\nCannot open file %s for reading\n", filename);
        return -1;
    }

    // The fields are read in file order, each only once the tests before it
    // have passed; a file that ends before a field is not a LAS file.
    char signature[4];
    if (!read_exactly(fp.get(), signature, sizeof signature) || std::memcmp(signature, "LASF", 4) != 0)
        return reject_as_not_las(filename);

    uint8_t major = 0;
    if (std::fseek(fp.get(), 20, SEEK_CUR) != 0 || !read_exactly(fp.get(), &major, 1))
        return reject_as_not_las(filename);
    if (major != 1) {
        std::printf("\nCannot handle las files of version %c.x\n", digit_of(major));
        return -1;
    }

    uint8_t minor = 0;
    if (!read_exactly(fp.get(), &minor, 1)) return reject_as_not_las(filename);
    if (minor > 2) {
        std::printf("\nCannot handle las files of version %c.%c\n", digit_of(major), digit_of(minor));
        return -1;
    }

    uint8_t format = 0;
    if (std::fseek(fp.get(), 78, SEEK_CUR) != 0 || !read_exactly(fp.get(), &format, 1))
        return reject_as_not_las(filename);
    if (format > 3) {
        std::printf("\nPointDataFormatID in %s is %c. Only 0, 1, 2, or 3 is accepted\n", filename,
                    digit_of(format));
        return -1;
    }

    unsigned char length_bytes[2];
    if (!read_exactly(fp.get(), length_bytes, sizeof length_bytes)) return reject_as_not_las(filename);
    const uint16_t record_length = veltrax::load_le<uint16_t>(length_bytes);

    const int16_t las_type = veltrax::las_type_of(minor, format, record_length);
    if (las_type < 0)
        std::printf("\nData format of %s (%c) is incompatible with Length of Data Record (%d)\n", filename,
                    digit_of(format), record_length);
    return las_type;
}

} // extern "C"
