// File names and opens of the platform layer.
#include <gtest/gtest.h>

#include <filesystem>

#include "paths.h"
#include "test_support.h"

namespace {

// An interrupted run removes its output while streams are still open on it:
// on Windows only opens that share deletion allow that.
TEST(Paths, a_file_open_for_writing_and_for_update_can_be_removed) {
    testsupport::ScratchDir dir;
    const std::string name = dir.file("out.las");
    std::FILE *written = veltrax::platform::open_file(name.c_str(), "w+b");
    ASSERT_NE(written, nullptr);
    ASSERT_GE(std::fputs("LASF", written), 0);
    ASSERT_EQ(std::fflush(written), 0);
    std::FILE *updated = veltrax::platform::open_file(name.c_str(), "r+b");
    ASSERT_NE(updated, nullptr);
    std::error_code error;
    EXPECT_TRUE(std::filesystem::remove(veltrax::platform::path_of(name.c_str()), error)) << error.message();
    std::fclose(updated);
    std::fclose(written);
    EXPECT_FALSE(testsupport::file_exists(name));
}

} // namespace
