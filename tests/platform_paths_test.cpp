// File names and opens of the platform layer.
#include <gtest/gtest.h>

#include <filesystem>

#include "file_identity.h"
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

namespace {

// One file seen through two file systems (an overlay mount and its upper
// folder; a local name and a network redirector's) gives one file number,
// or IDs of two kinds, under two volumes: its size and times tell it apart
// from another file. A copy has a change time of its own.
TEST(FileIdentity, one_file_seen_through_two_file_systems_is_told_by_its_number_size_and_times) {
    using veltrax::platform::FileIdentity;
    const FileIdentity file{42, 0, 7, 0, 1000, 111, 222};
    const auto with = [&](auto change) {
        FileIdentity other = file;
        change(other);
        return other;
    };
    const struct {
        const char *name;
        FileIdentity other;
        bool same;
    } cases[] = {
        {"itself", file, true},
        {"another volume, the same number, size and times", with([](FileIdentity &f) { f.volume = 65024; }), true},
        {"another volume, another change time", with([](FileIdentity &f) { f.volume = 65024, f.changed = 223; }), false},
        {"another volume, another size", with([](FileIdentity &f) { f.volume = 65024, f.size = 999; }), false},
        {"another volume, another number", with([](FileIdentity &f) { f.volume = 65024, f.id_low = 8; }), false},
        {"the same volume, another number", with([](FileIdentity &f) { f.id_low = 8; }), false},
        {"an ID of the other kind, the same size and times", with([](FileIdentity &f) { f.kind = 1, f.id_high = 5; }),
         true},
        {"an ID of the other kind, another write time", with([](FileIdentity &f) { f.kind = 1, f.written = 1; }),
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(veltrax::platform::may_be_same_file(file, c.other), c.same);
        EXPECT_EQ(veltrax::platform::may_be_same_file(c.other, file), c.same);
    }
}

} // namespace
