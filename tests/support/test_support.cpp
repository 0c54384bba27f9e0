#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "paths.h"

namespace testsupport {

namespace {

std::string utf8(const std::filesystem::path &path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

ScratchDir::ScratchDir() {
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "tamsift-test-%08llx", static_cast<unsigned long long>(random() >> 32));
        if (std::filesystem::create_directory(temp / name)) path_ = utf8(temp / name);
    }
    if (path_.empty()) throw std::runtime_error("cannot create a scratch directory");
}

ScratchDir::~ScratchDir() {
    if (std::getenv("KEEP_TEST_SCRATCH")) {
        std::fprintf(stderr, "scratch kept: %s\n", path_.c_str());
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(veltrax::platform::path_of(path_.c_str()), ignored);
}

std::string ScratchDir::write(const std::string &name, const lasfix::Bytes &bytes) const {
    const std::string path = file(name);
    lasfix::write_bytes(path, bytes);
    return path;
}

bool file_exists(const std::string &path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(veltrax::platform::path_of(path.c_str()), ignored));
}

std::string real_sample(const std::string &name) { return std::string(TEST_DATA_DIR) + "/real/" + name; }

} // namespace testsupport
