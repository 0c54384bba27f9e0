/*
 * Scratch files and a silenced output for the fuzz targets. The scratch directory is made on the
 * first scratch_path call. It is removed with everything in it when static objects are destroyed
 * at exit.
 */
#include "fuzz_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "paths.h"

namespace fuzzfiles {

namespace {

struct ScratchDirectory {
    std::string path;
    ScratchDirectory() : path(veltrax::platform::create_temporary_directory("tamsift-fuzz-")) {
        if (path.empty()) throw std::runtime_error("cannot create a scratch directory");
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

std::string scratch_path(const std::string &name) {
    // A function-local static, made once on first use with thread-safe initialisation; if creating
    // the directory fails, that first call throws.
    static const ScratchDirectory directory;
    return directory.path + "/" + name;
}

void write_file(const std::string &path, const uint8_t *data, std::size_t size) {
    std::FILE *fp = std::fopen(path.c_str(), "wb");
    // Any failure to open, write or close aborts, so a target never checks a file that was only
    // partly written.
    if (!fp || std::fwrite(data, 1, size, fp) != size || std::fclose(fp) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
}

std::vector<uint8_t> read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // A stream that could not be opened gives an empty vector rather than an error.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void silence_stdout() {
    // If standard output cannot be redirected to the null device, the process aborts.
    if (!std::freopen(veltrax::platform::null_device(), "w", stdout)) std::abort();
}

} // namespace fuzzfiles
