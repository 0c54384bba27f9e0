/*
 * Provides the helpers that are the same on every system. ScratchDir creates a fresh temporary
 * directory, writes files into it, and removes it with its contents when destroyed. real_sample
 * builds paths into the shipped data directory.
 */
#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "paths.h"

namespace testsupport {

ScratchDir::ScratchDir() : path_(veltrax::platform::create_temporary_directory("tamsift-test-")) {
    if (path_.empty()) throw std::runtime_error("cannot create a scratch directory");
}

ScratchDir::~ScratchDir() {
    // Any value of KEEP_TEST_SCRATCH keeps the directory, whose path is printed for inspection.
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
    // symlink_status counts a dangling symbolic link as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(veltrax::platform::path_of(path.c_str()), ignored));
}

std::string real_sample(const std::string &name) { return std::string(TEST_DATA_DIR) + "/real/" + name; }

} // namespace testsupport
