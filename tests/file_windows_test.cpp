// Mapped windows of a file that another process truncates while they are
// read: the pages past the new end read as zeros, the view says so, and the
// process lives on.
#include <gtest/gtest.h>

#include <filesystem>

#include "file_io.h"
#include "las_builder.h"
#include "stdio_file.h"
#include "test_support.h"

using testsupport::ScratchDir;

namespace {

TEST(FileWindows, a_file_truncated_under_a_window_reads_as_zeros_and_is_reported) {
    ScratchDir dir;
    const std::size_t size = 3 * 65536;
    lasfix::Bytes bytes(size);
    for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<unsigned char>(1 + k % 251);
    const std::string path = dir.write("file.bin", bytes);

    veltrax::FilePtr file = veltrax::open_file(path.c_str(), "rb");
    ASSERT_TRUE(file);
    veltrax::platform::FileWindows view(file.get());
    if (!view.usable()) GTEST_SKIP() << "this system reads files through streams only";
    ASSERT_EQ(view.size(), size);
    const unsigned char *window = view.map(100, size - 100);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window[0], bytes[100]);
    EXPECT_FALSE(view.lost_bytes());

    std::filesystem::resize_file(path, 65536);
    unsigned sum_past_end = 0;
    for (std::size_t k = 65536 - 100; k < size - 100; ++k) sum_past_end += window[k];
    EXPECT_EQ(sum_past_end, 0u);
    EXPECT_EQ(window[65535 - 100], bytes[65535]);
    EXPECT_TRUE(view.lost_bytes());
}

} // namespace
