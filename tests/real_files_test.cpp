// Files written by other LAS software: classification and header update.
#include <gtest/gtest.h>

#include <cmath>

#include "Veltrax_LiDAR.h"
#include "las_bytes.h"
#include "test_support.h"

using lasfix::Bytes;
using testsupport::ChildResult;
using testsupport::real_sample;
using testsupport::run_in_child;
using testsupport::ScratchDir;

namespace {

// A sample's file name and the status check_las must give for it in a child: a positive number for
// a file it accepts, -1 for one it rejects. The header-update test also passes the positive
// numbers to record_length_of.
struct RealFile {
    const char *name;
    int expected_class;
};

// Each entry with -1 must end with status 255 and print a message; every other entry must print
// nothing.
const RealFile kRealFiles[] = {
    {"liblas_1.0_0.las", 1}, {"liblas_1.0_1.las", 2}, {"liblas_1.1_0.las", 3}, {"liblas_1.1_1.las", 4},
    {"liblas_1.2_0.las", 5}, {"liblas_1.2_1.las", 6}, {"liblas_1.2_2.las", 7}, {"liblas_1.2_3.las", 8},
    {"liblas_TO_core_last_clip.las", 2}, {"liblas_srs.las", 2}, {"liblas_bad_points_1.1.las", 4},
    {"laspy_simple1_1.las", 4}, {"laspy_autzen.las", 6}, {"lazperf_point-color.las", 7}, {"lazperf_1815.las", 6},
    {"pdal_simple.las", 8}, {"pdal_100-points.las", 8}, {"pdal_hextest.las", 5}, {"pdal_warsaw_small.las", 8},
    {"pdal_gps-time-nan.las", 6}, {"pdal_no-points.las", 8}, {"pdal_1.2-with-color-clipped.las", 8},
    {"pdal_1.2-no-points.las", 8}, {"pdal_garbage_nVariableLength.las", 5},
    // Rejected: record lengths with extra bytes, versions 1.3 and 1.4, compressed points.
    {"pdal_1.2-empty-geotiff-vlrs.las", -1}, {"lazperf_extrabytes.las", -1}, {"laspy_simple1_3.las", -1},
    {"pdal_test1_4.las", -1}, {"laspy_simple.laz", -1},
};

TEST(RealFiles, are_classified_as_their_writers_declare) {
    for (const RealFile &f : kRealFiles) {
        SCOPED_TRACE(f.name);
        const std::string path = real_sample(f.name);
        // Running check_las in a child means a rejection that calls exit ends only the child, and
        // its status comes back as a byte.
        const ChildResult result = run_in_child([&] { return check_las(path.c_str()); });
        // Masking turns -1 into 255, the byte a child's exit(-1) reports; values 1 to 8 stay as
        // they are.
        EXPECT_EQ(result.status, f.expected_class & 0xFF);
        if (f.expected_class >= 0) {
            EXPECT_EQ(result.out, "");
        } else {
            EXPECT_NE(result.out, "");
        }
    }
}

// Header fields that the writer itself got wrong, so that a recomputation
// rightly differs from the original.
struct KnownException {
    const char *name, *field;
};
// Each pair exempts one file from one comparison in the header-update test, so a file may appear
// twice, once per field.
const KnownException kInconsistentOriginals[] = {
    {"pdal_hextest.las", "counts by return"},              // all 0 in the original
    {"liblas_srs.las", "counts by return"},                // return number 0 on every point
    {"pdal_1.2-with-color-clipped.las", "point count"},    // declares one record more than it holds
    {"pdal_1.2-with-color-clipped.las", "counts by return"},
    {"pdal_garbage_nVariableLength.las", "point count"},   // declares 719, holds 718 and a fragment
    {"pdal_garbage_nVariableLength.las", "counts by return"},
    {"pdal_gps-time-nan.las", "counts by return"},
    {"pdal_warsaw_small.las", "counts by return"},
};

// Both name and field must match exactly; a file without an entry gets every comparison.
bool known_exception(const std::string &name, const std::string &field) {
    for (const KnownException &e : kInconsistentOriginals)
        if (name == e.name && field == e.field) return true;
    return false;
}

TEST(RealFiles, header_update_reproduces_the_writers_summary) {
    for (const RealFile &f : kRealFiles) {
        // Rejected samples are skipped, since update_header's behaviour on them is not what this
        // test checks.
        if (f.expected_class <= 0) continue;
        const Bytes original = lasfix::read_bytes(real_sample(f.name));
        // A file that holds no whole record gets the conventional empty box.
        const uint32_t data_at = VELTRAX_FIELD(LAS12Header, OffsetToData, original.data());
        // The no-points samples end at OffsetToData, so their size is less than data_at plus one
        // record's length and they are skipped.
        if (original.size() < data_at + veltrax::record_length_of(static_cast<int16_t>(f.expected_class))) continue;
        SCOPED_TRACE(f.name);
        ScratchDir dir;
        const std::string path = dir.write("copy.las", original);
        // update_header works on a copy in scratch, so the shipped sample stays as it was; the
        // child must end with status 0.
        ASSERT_EQ(run_in_child([&] {
                      update_header(path.c_str());
                      return 0;
                  }).status,
                  0);
        const Bytes updated = lasfix::read_bytes(path);
        const unsigned char *was = original.data(), *now = updated.data();

        if (!known_exception(f.name, "point count")) {
            EXPECT_EQ(VELTRAX_FIELD(LAS12Header, NumberOfPointReturns, now),
                      VELTRAX_FIELD(LAS12Header, NumberOfPointReturns, was));
        }
        if (!known_exception(f.name, "counts by return")) {
            // Bytes 111 to 130 are the five 4-byte counts by return, compared as one block.
            EXPECT_EQ(std::memcmp(now + 111, was + 111, 20), 0) << "counts by return differ";
        }
        // The box agrees within one scale unit per axis.
        for (int axis = 0; axis < 3; ++axis) {
            // The three scale factors are consecutive doubles, X then Y then Z, so axis k's factor
            // lies 8 * k bytes after XScaleFactor.
            const double scale = veltrax::load_le<double>(now + offsetof(LAS12Header, XScaleFactor) + 8 * axis);
            for (std::size_t at : {offsetof(LAS12Header, MaxX), offsetof(LAS12Header, MinX)}) {
                // The 16-byte step per axis reaches the Y and Z bounds from MaxX and from MinX.
                // The tolerance is one raw unit: with scale 0.01, 123.45 and 123.46 still agree.
                at += 16 * axis;
                EXPECT_NEAR(veltrax::load_le<double>(now + at), veltrax::load_le<double>(was + at), std::fabs(scale))
                    << "header byte " << at;
            }
        }
        // Everything from byte 227 to the end, data and records included, must come back
        // unchanged.
        EXPECT_EQ(Bytes(now + 227, now + updated.size()), Bytes(was + 227, was + original.size()));
    }
}

} // namespace
