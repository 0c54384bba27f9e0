// The public header that the initialisers prepare for a new LAS 1.0, 1.1 or
// 1.2 file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>

#include "Veltrax_LiDAR.h"

namespace {

using Record = std::array<unsigned char, 227>;

// Copies the raw bytes into the header type, runs the initialiser and copies them back, so the
// test sees every byte the initialiser changes or keeps; it relies on the header taking all 227
// bytes.
template <typename Header, void (*Initialize)(Header *)>
Record apply(const Record &before) {
    Header header;
    std::memcpy(&header, before.data(), sizeof header);
    Initialize(&header);
    Record after;
    std::memcpy(after.data(), &header, sizeof header);
    return after;
}

// `minor` is the value expected at byte 25, the only byte in which the three initialisers differ.
struct Version {
    const char *name;
    uint8_t minor;
    Record (*initialize)(const Record &);
};

const Version kVersions[] = {
    {"LAS 1.0", 0, apply<LAS10Header, initialize_header10>},
    {"LAS 1.1", 1, apply<LAS11Header, initialize_header11>},
    {"LAS 1.2", 2, apply<LAS12Header, initialize_header12>},
};

Record filled_with(unsigned char byte) {
    Record record;
    record.fill(byte);
    return record;
}

// The fixed seed gives identical bytes on every call, so failures reproduce and repeated calls
// within a test share one prior.
Record random_record() {
    std::mt19937 rng(227);
    Record record;
    for (unsigned char &byte : record) byte = static_cast<unsigned char>(rng());
    return record;
}

// The record an initialiser must leave, spelt out byte by byte in the file's
// little-endian order: 227 is E3 00, the double 1.0 is 00 00 00 00 00 00 F0 3F.
// Bytes 17-23, 27-57 and 82-89 (46 in all) keep what `r` held.
Record expected_from(Record r, uint8_t minor) {
    // Both bounds are inclusive: zero(24, 26) clears bytes 24, 25 and 26.
    const auto zero = [&](std::size_t first, std::size_t last) {
        std::fill(r.begin() + first, r.begin() + last + 1, 0);
    };
    zero(0, 16);
    zero(24, 26);
    zero(58, 81);
    zero(90, 226);
    std::memcpy(&r[0], "LASF", 4);
    r[24] = 1;
    r[25] = minor;
    std::memcpy(&r[58], "Veltrax LiDAR Utilities", 23);
    r[94] = 0xE3;
    r[96] = 0xE3;
    // Each of the three doubles at 131, 139 and 147 is already zero, so setting its top two bytes
    // makes it 1.0.
    for (std::size_t scale : {131, 139, 147}) {
        r[scale + 6] = 0xF0;
        r[scale + 7] = 0x3F;
    }
    return r;
}

// The 0x00 and 0xFF priors differ in every bit, so a byte the initialiser writes can never match a
// kept prior byte in both runs by chance.
TEST(HeaderInitializers, write_the_new_file_values_and_keep_the_callers_other_bytes) {
    const std::pair<const char *, Record> priors[] = {
        {"0xFF-filled", filled_with(0xFF)},
        {"zero-filled", filled_with(0x00)},
        {"random", random_record()},
    };
    for (const Version &version : kVersions) {
        for (const auto &[prior_name, prior] : priors) {
            SCOPED_TRACE(std::string(version.name) + ", " + prior_name);
            EXPECT_EQ(version.initialize(prior), expected_from(prior, version.minor));
        }
    }
}

// A second run over its own output changes nothing, so every written value depends only on the
// version.
TEST(HeaderInitializers, give_the_same_bytes_when_applied_twice) {
    for (const Version &version : kVersions) {
        SCOPED_TRACE(version.name);
        const Record once = version.initialize(random_record());
        EXPECT_EQ(version.initialize(once), once);
    }
}

// A single prior feeds all three versions, so any difference outside byte 25 would come from the
// initialisers themselves.
TEST(HeaderInitializers, differ_between_versions_only_in_the_minor_version_byte) {
    const Record prior = random_record();
    const Record v10 = kVersions[0].initialize(prior);
    const Record v11 = kVersions[1].initialize(prior);
    const Record v12 = kVersions[2].initialize(prior);
    EXPECT_EQ(v10[25], 0);
    EXPECT_EQ(v11[25], 1);
    EXPECT_EQ(v12[25], 2);
    for (std::size_t at = 0; at < prior.size(); ++at) {
        if (at == 25) continue;
        EXPECT_EQ(v10[at], v11[at]) << "byte " << at;
        EXPECT_EQ(v11[at], v12[at]) << "byte " << at;
    }
}

} // namespace
