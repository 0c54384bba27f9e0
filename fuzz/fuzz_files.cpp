#include "fuzz_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fuzzfiles {

namespace {

struct ScratchDirectory {
    std::string path;
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tamsift-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch directory");
        path = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

std::string scratch_path(const std::string &name) {
    static const ScratchDirectory directory;
    return directory.path + "/" + name;
}

void write_file(const std::string &path, const uint8_t *data, std::size_t size) {
    std::FILE *fp = std::fopen(path.c_str(), "wb");
    if (!fp || std::fwrite(data, 1, size, fp) != size || std::fclose(fp) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
}

std::vector<uint8_t> read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void silence_stdout() {
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
}

} // namespace fuzzfiles
