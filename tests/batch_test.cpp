// Tamsift-batch end to end: the real driver running the real program on real
// tiles, its standard output compared byte for byte (times masked), its exit
// status and the files it leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "las_builder.h"
#include "las_bytes.h"
#include "paths.h"
#include "transcript.h"

using lasfix::read_bytes;
using testsupport::ScratchDir;

namespace {

namespace fs = std::filesystem;

fs::path native(const std::string &name) { return veltrax::platform::path_of(name.c_str()); }

// `name` in `folder`, as the system joins them (with a backslash on Windows):
// how the driver names the tiles it finds and the outputs it writes.
std::string joined(const std::string &folder, const std::string &name) {
    const std::u8string path = (native(folder) / native(name)).u8string();
    return std::string(path.begin(), path.end());
}

// Standard output with every figure of seconds masked: the summary's time
// and the report's column.
std::string masked(const std::string &text) {
    static const std::regex seconds("[0-9]+\\.[0-9]{3}( seconds|,)");
    return std::regex_replace(text, seconds, "#.###$1");
}

testsupport::ChildResult run_batch(const std::vector<std::string> &args) {
    testsupport::ChildResult result = testsupport::run_program(TAMSIFT_BATCH_PATH, args);
    result.out = masked(result.out);
    return result;
}

// Copies shipped real files into `folder` of `scratch`, each under a name.
void copy_real(const ScratchDir &scratch, const std::string &folder,
               const std::vector<std::pair<std::string, std::string>> &as) {
    fs::create_directories(native(scratch.file(folder)));
    for (const auto &[real, name] : as)
        fs::copy_file(native(testsupport::real_sample(real)), native(scratch.file(folder + "/" + name)));
}

std::string read_text(const std::string &path) {
    const lasfix::Bytes bytes = read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string summary(int tiles, int kept, int empty, int refused, int failed, int skipped, uint64_t read,
                    uint64_t points_kept) {
    return "\nTiles          : " + std::to_string(tiles) + "\n  kept         : " + std::to_string(kept) +
           "\n  empty        : " + std::to_string(empty) + "\n  refused      : " + std::to_string(refused) +
           "\n  failed       : " + std::to_string(failed) + "\n  skipped      : " + std::to_string(skipped) +
           "\nPoints read    : " + std::to_string(read) + "\nPoints kept    : " + std::to_string(points_kept) +
           "\nCompleted in #.### seconds\n";
}

// One tile of each outcome, from files written by other software: ground
// points of a 1065-point survey (kept: 276), of a file whose only point is
// class 63 (empty), of LAS 1.3 (refused), and of a tile whose output name is
// taken by a folder (failed).
class BatchOutcomes : public ::testing::Test {
protected:
    void SetUp() override {
        copy_real(scratch, "tiles", {{"pdal_simple.las", "a_simple.las"},
                                     {"liblas_bad_points_1.1.las", "b_class63.las"},
                                     {"laspy_simple1_3.las", "c_las13.las"},
                                     {"pdal_100-points.las", "d_blocked.las"}});
        fs::create_directories(native(scratch.file("out/d_blocked.las")));
    }
    ScratchDir scratch;
    std::string tiles = scratch.file("tiles"), out = scratch.file("out");
};

TEST_F(BatchOutcomes, SummaryCountsEachOutcomeAndNamesTheTilesThatNeedAttention) {
    const testsupport::ChildResult r = run_batch({"-q", "-o", out, "9", "2", "2", tiles});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, summary(4, 1, 1, 1, 1, 0, 1065 + 1, 276) + "\nRefused:\n  " + joined(tiles, "c_las13.las") +
                         ": Cannot handle las files of version 1.3\n\nFailed:\n  " + joined(tiles, "d_blocked.las") +
                         ": Cannot open output LAS file " + joined(out, "d_blocked.las") + " for writing\n");
}

TEST_F(BatchOutcomes, EachOutputIsWhatASingleRunWrites) {
    ASSERT_EQ(run_batch({"-o", out, "9", "2", "2", tiles}).status, 1);
    const std::string single = scratch.file("single.las");
    ASSERT_EQ(testsupport::run_program(TAMSIFT_PATH, {tiles + "/a_simple.las", single, "9", "2", "2"}).status, 0);
    EXPECT_EQ(read_bytes(out + "/a_simple.las"), read_bytes(single));
    for (const char *none : {"/b_class63.las", "/c_las13.las"}) EXPECT_FALSE(testsupport::file_exists(out + none));
}

TEST_F(BatchOutcomes, ReportHasOneQuotedCsvRowPerTile) {
    // A name with a comma, and a quote where the system allows one in a
    // name, must come back as one field.
    const std::string odd = testsupport::kWindows ? "e_x,y.las" : "e_\"x\",y.las";
    copy_real(scratch, "tiles", {{"liblas_1.2_0.las", odd}});
    const std::string report = scratch.file("report.csv");
    ASSERT_EQ(run_batch({"-q", "--report", report, "-o", out, "9", "2", "2", tiles}).status, 1);
    const auto row = [&](const std::string &name, const std::string &rest) {
        return joined(tiles, name) + "," + joined(out, name) + "," + rest + "\r\n";
    };
    const auto quoted = [](const std::string &field) {
        std::string text(1, '"');
        text += std::regex_replace(field, std::regex("\""), "\"\"");
        text += '"';
        return text;
    };
    EXPECT_EQ(masked(read_text(report)),
              "input,output,outcome,points_declared,points_kept,seconds,message\r\n" +
                  row("a_simple.las", "kept,1065,276,#.###,") +
                  row("b_class63.las", "empty,1,0,#.###,No points retained") +
                  row("c_las13.las", "refused,999,,#.###,Cannot handle las files of version 1.3") +
                  row("d_blocked.las", "failed,100,,#.###,Cannot open output LAS file " +
                                           joined(out, "d_blocked.las") + " for writing") +
                  quoted(joined(tiles, odd)) + "," + quoted(joined(out, odd)) + ",kept,1,1,#.###,\r\n");
}

TEST_F(BatchOutcomes, LogHoldsEachTilesWholeConsoleText) {
    const std::string logs = scratch.file("logs");
    ASSERT_EQ(run_batch({"-q", "--log-dir", logs, "-o", out, "9", "2", "2", tiles}).status, 1);
    const testsupport::ChildResult single = testsupport::run_program(
        TAMSIFT_PATH, {joined(tiles, "b_class63.las"), joined(out, "b_class63.las"), "9", "2", "2"});
    std::string log = read_text(logs + "/b_class63.las.log");
    if (testsupport::kWindows) log = std::regex_replace(log, std::regex("\r\n"), "\n");
    EXPECT_EQ(log, single.out);
}

// Five copies of one one-point tile (class 2), one with a name in letters
// beyond ASCII.
class BatchSlices : public ::testing::Test {
protected:
    void SetUp() override {
        copy_real(scratch, "tiles", {{"liblas_1.2_0.las", "a.las"}, {"liblas_1.2_0.las", "b.las"},
                                     {"liblas_1.2_0.las", "c.las"}, {"liblas_1.2_0.las", "d_Höhe_été.las"},
                                     {"liblas_1.2_0.las", "e.las"}});
    }
    std::vector<std::string> outputs() const {
        std::vector<std::string> names;
        for (const char *name : {"a.las", "b.las", "c.las", "d_Höhe_été.las", "e.las"})
            if (testsupport::file_exists(out + "/" + name)) names.push_back(name);
        return names;
    }
    ScratchDir scratch;
    std::string tiles = scratch.file("tiles"), out = scratch.file("out");
};

TEST_F(BatchSlices, ShardTakesItsSliceOfTheSortedTiles) {
    const struct {
        const char *shard;
        std::vector<std::string> taken;
    } cases[] = {
        {"1/1", {"a.las", "b.las", "c.las", "d_Höhe_été.las", "e.las"}},
        {"1/2", {"a.las", "b.las"}},
        {"2/2", {"c.las", "d_Höhe_été.las", "e.las"}},
        {"3/3", {"d_Höhe_été.las", "e.las"}},
        {"4/7", {}},
        {"5/7", {"c.las"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shard);
        fs::remove_all(native(out));
        const testsupport::ChildResult r = run_batch({"--shard", c.shard, "-o", out, "9", "2", "2", tiles});
        EXPECT_EQ(r.status, 0);
        const int n = static_cast<int>(c.taken.size());
        EXPECT_EQ(r.out, summary(n, n, 0, 0, 0, 0, n, n));
        EXPECT_EQ(outputs(), c.taken);
    }
}

TEST_F(BatchSlices, SkipExistingLeavesCompleteOutputsAndRedoesTheRest) {
    ASSERT_EQ(run_batch({"-o", out, "9", "2", "2", tiles}).status, 0);
    // b's output cut short (the header declares a record it lacks), c's gone,
    // d's header edited so that the run's rewrite shows.
    lasfix::Bytes cut = read_bytes(out + "/b.las");
    cut.pop_back();
    lasfix::write_bytes(out + "/b.las", cut);
    fs::remove(native(out + "/c.las"));
    lasfix::Bytes edited = read_bytes(out + "/d_Höhe_été.las");
    edited[90] ^= 1; // FileCreationDay: not a field the run recomputes
    lasfix::write_bytes(out + "/d_Höhe_été.las", edited);

    const testsupport::ChildResult r = run_batch({"--skip-existing", "-o", out, "9", "2", "2", tiles});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, summary(5, 2, 0, 0, 0, 3, 2, 5));
    EXPECT_EQ(read_bytes(out + "/b.las"), read_bytes(out + "/a.las"));
    EXPECT_EQ(read_bytes(out + "/c.las"), read_bytes(out + "/a.las"));
    EXPECT_EQ(read_bytes(out + "/d_Höhe_été.las"), edited);
}

TEST_F(BatchSlices, AFileNamedTwiceIsOneTile) {
    const testsupport::ChildResult r =
        run_batch({"-o", out, "9", "2", "2", tiles + "/a.las", tiles, scratch.path() + "/./tiles/b.las", tiles});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, summary(5, 5, 0, 0, 0, 0, 5, 5));
}

TEST(BatchCommandLine, HelpListsTheAttributesAndVersionNamesTheRelease) {
    const testsupport::ChildResult help = run_batch({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char *part : {"Tamsift-batch [OPTIONS] ATTRIBUTE MIN MAX INPUT...", " 9\tClassification\n",
                             "13\tGPS Time\n", "Examples:\n"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    const testsupport::ChildResult version = run_batch({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Tamsift-batch " TAMSIFT_VERSION "\n");
}

TEST(BatchCommandLine, UsageErrorsRunNothing) {
    ScratchDir scratch;
    copy_real(scratch, "tiles", {{"liblas_1.2_0.las", "a.las"}});
    copy_real(scratch, "more", {{"liblas_1.2_0.las", "a.las"}});
    const std::string tiles = scratch.file("tiles"), out = scratch.file("out");
    const std::vector<std::vector<std::string>> cases = {
        {"9", "2", "2", tiles},                                   // no -o
        {"-o", out, "14", "2", "2", tiles},                       // no such attribute
        {"-o", out, "01", "2", "2", tiles},                       // not written as the program takes it
        {"-o", out, "9", "1e3", "2", tiles},                      // exponent
        {"-o", out, "9", "2", "5x", tiles},                       // trailing letters
        {"-o", out, "9", "3", "2", tiles},                        // MIN above MAX
        {"-o", out, "9", "2", "2"},                               // no input
        {"-o", out, "9", "2", "2", scratch.file("missing")},      // an input that is not there
        {"-o", out, "--shard", "0/2", "9", "2", "2", tiles},      // K below 1
        {"-o", out, "--shard", "3/2", "9", "2", "2", tiles},      // K above N
        {"-o", out, "--shard", "1-2", "9", "2", "2", tiles},      // not K/N
        {"-o", out, "-j", "0", "9", "2", "2", tiles},             // no runs at all
        {"-o", out, "--bogus", "9", "2", "2", tiles},             // unknown option
        {"-o", out, "--tamsift", scratch.file("none"), "9", "2", "2", tiles}, // no program there
        {"-o", out, "9", "2", "2", tiles, scratch.file("more")},  // two tiles, one output name
        {"-o", tiles, "9", "2", "2", tiles},                      // outputs over the inputs
    };
    for (const std::vector<std::string> &args : cases) {
        std::string line;
        for (const std::string &arg : args) line += arg + " ";
        SCOPED_TRACE(line);
        const testsupport::ChildResult r = run_batch(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(testsupport::file_exists(out));
    }
}

TEST(BatchCommandLine, NegativeBoundsAreBoundsNotOptions) {
    ScratchDir scratch;
    copy_real(scratch, "tiles", {{"liblas_1.2_0.las", "a.las"}});
    const testsupport::ChildResult r = run_batch({"-o", scratch.file("out"), "3", "-1.5", "16", scratch.file("tiles")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, summary(1, 1, 0, 0, 0, 0, 1, 1));
}

// Windows keeps one file of A.las and a.las in a folder; POSIX systems two.
TEST(BatchCommandLine, OutputNamesCollideAsTheSystemComparesThem) {
    ScratchDir scratch;
    copy_real(scratch, "one", {{"liblas_1.2_0.las", "A.las"}});
    copy_real(scratch, "two", {{"liblas_1.2_0.las", "a.las"}});
    const testsupport::ChildResult r =
        run_batch({"-o", scratch.file("out"), "9", "2", "2", scratch.file("one"), scratch.file("two")});
    EXPECT_EQ(r.status, testsupport::kWindows ? 2 : 0);
}

} // namespace
