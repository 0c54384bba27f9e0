// Tamsift's command line: argument count, attribute choice, the numeric test
// of the bounds and their order, each with its exact console output.
#include <gtest/gtest.h>

#include "transcript.h"

using namespace transcript;
using testsupport::ScratchDir;

namespace {

TEST(Arguments, a_wrong_count_prints_the_message_before_the_banner) {
    const std::string expected = "\nWrong number of arguments\n" + kBanner + kUsage;
    // Counts 0, 1, 4 and 6 fall on both sides of the five arguments expected. This message is
    // expected before the banner, while the other argument errors follow it.
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {}, {"a.las"}, {"a.las", "b.las", "9", "2"}, {"a.las", "b.las", "9", "2", "2", "extra"}}) {
        SCOPED_TRACE(args.size());
        const auto result = run_tamsift(args);
        EXPECT_EQ(result.out, expected);
        EXPECT_EQ(result.status, 255);
    }
}

TEST(Arguments, only_the_texts_1_to_13_choose_an_attribute) {
    const std::string expected = kBanner + "\nWrong Attribute choice\n\n" + kAttributeList + kUsage;
    // Each text has the digits of a valid choice in another form, or lies outside 1 to 13. The
    // expected refusal shows the choice compares the whole text rather than its numeric value.
    for (const char *text : {"01", " 1", "1.0", "14", "0", "", "X", "13 "}) {
        SCOPED_TRACE(text);
        const auto result = run_tamsift({"in.las", "out.las", text, "0", "1"});
        EXPECT_EQ(result.out, expected);
        EXPECT_EQ(result.status, 255);
    }
}

struct BoundCase {
    std::string text;
    bool passes;
    std::string echoed; // the whole-number echo when it passes
};

// A bound passes when its text reads as its own value (run as the maximum;
// the minimum goes through the same test).
TEST(Arguments, bounds_pass_the_numeric_test_as_their_rendering_decides) {
    // echoed is the bound as the program prints it, e.g. "-1.5" as "-2", ".5" as "0", "2.500000"
    // as "2". An empty echoed skips the echo check, as for the 201-digit number.
    const std::vector<BoundCase> cases = {
        {"2", true, "2"}, {"-1.5", true, "-2"}, {"+5", true, "5"}, {".5", true, "0"}, {"2.", true, "2"},
        {"100000", true, "100000"}, {" 5", true, "5"}, {"1,5", true, "1"}, {"", true, "0"},
        {"2.1234567", true, "2"}, {"5#", true, "5"},
        // A text equal to its own rendering: the boundary of the test.
        {"2.500000", true, "2"}, {"-0.000001", true, "-0"},
        {"abc", false, ""}, {"5x", false, ""}, {"5.0abc", false, ""}, {"1e3", false, ""},
        {"0.0000001", false, ""}, {"2.1234564", false, ""},
        // Only decimal numbers convert: these read as 0.
        {"nan", false, ""}, {"inf", false, ""}, {"INFINITY", false, ""}, {"0x10", false, ""}, {"-inf", true, "0"},
        // Longer than any fixed buffer: judged by the same comparison.
        {"1." + std::string(300, '0'), false, ""},
        {"1" + std::string(200, '0'), true, ""},
    };
    ScratchDir dir;
    // The input does not exist, so a passing bound lets the run go on to the missing-file message.
    // The test checks only the absence of the maximum error and the echo.
    const std::string in = dir.file("missing.las"), out = dir.file("out.las");
    for (const BoundCase &c : cases) {
        SCOPED_TRACE("bound text \"" + c.text.substr(0, 20) + "\"");
        // No passing case reads below -100000000, so the order check between the bounds never
        // decides a case here.
        const auto as_max = run_tamsift({in, out, "4", "-100000000", c.text});
        if (c.passes) {
            EXPECT_EQ(as_max.out.find("Error in specified maximum"), std::string::npos);
            if (!c.echoed.empty()) {
                EXPECT_NE(as_max.out.find("Max: " + c.echoed + "\n"), std::string::npos) << as_max.out;
            }
        } else {
            EXPECT_EQ(as_max.out, kBanner + "\nError in specified maximum Attribute value\n\n" + kUsage);
            EXPECT_EQ(as_max.status, 255);
        }
    }
}

TEST(Arguments, a_failing_minimum_is_reported_before_the_maximum) {
    // Both bounds fail, but only the minimum's message is expected: the minimum is tested first
    // and the run stops there.
    const auto result = run_tamsift({"in.las", "out.las", "9", "1e3", "abc"});
    EXPECT_EQ(result.out, kBanner + "\nError in specified minimum Attribute value\n\n" + kUsage);
    EXPECT_EQ(result.status, 255);
}

TEST(Arguments, a_minimum_above_the_maximum_is_refused) {
    // Each bound passes its own numeric test; only their order is wrong.
    const auto result = run_tamsift({"in.las", "out.las", "9", "3", "2"});
    EXPECT_EQ(result.out,
              kBanner + "\nAttribute maximum should not be smaller than Attribute minimum\n\n" + kUsage);
    EXPECT_EQ(result.status, 255);
}

TEST(Arguments, equal_bounds_are_accepted_and_echoed_as_whole_numbers) {
    ScratchDir dir;
    const std::string in = dir.file("missing.las"), out = dir.file("out.las");
    // 0.3 and 2.7 are echoed as 0 and 3. The run then fails on the missing input without creating
    // the output.
    const auto result = run_tamsift({in, out, "9", "0.3", "2.7"});
    const std::string missing = "Unable to open file " + in + " in file_access()\n\nFile " + in + " does NOT exist\n";
    EXPECT_EQ(result.out, kBanner + echo(in, out, "Class", "0", "3") + missing +
                              "\nCannot open input LAS file " + in + " for reading\n\n" + kUsage);
    EXPECT_EQ(result.status, 255);
    EXPECT_FALSE(testsupport::file_exists(out));

    // Equal bounds pass the order check. Only the banner and the echo are compared, since the rest
    // depends on the missing input.
    const auto equal = run_tamsift({in, out, "13", "7", "7"});
    EXPECT_EQ(equal.out.substr(0, kBanner.size() + echo(in, out, "GPS Time", "7", "7").size()),
              kBanner + echo(in, out, "GPS Time", "7", "7"));
}

} // namespace
