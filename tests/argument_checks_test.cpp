// The argument validators: what each accepts, and the exact messages and exit
// status of what it rejects.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Veltrax_LiDAR.h"
#include "test_support.h"

using testsupport::ChildResult;
using testsupport::run_in_child;
using testsupport::ScratchDir;

namespace {

// Runs check_numeric_argument in a child process. The lambda returns 0 only if the validator
// returns, so a status of 255 together with the message shows that a rejection ends the child from
// inside the validator.
ChildResult check_numeric(const std::string &text) {
    return run_in_child([&] {
        check_numeric_argument(text.c_str());
        return 0;
    });
}

TEST(CheckNumericArgument, accepts_plain_decimal_numbers_wherever_the_sign_and_point_stand) {
    // The last is the longest text that is counted.
    const std::string accepted[] = {
        "12.5", "-3", "-0.25", "7.", ".5", "-.5", "0", "", "5-", "1-2", "-.", "0123456789", std::string(65535, '9')};
    for (const std::string &text : accepted) {
        // Only the first 20 characters go into the trace, so a failure with the 65535-character
        // text stays readable.
        SCOPED_TRACE(text.substr(0, 20));
        const ChildResult result = check_numeric(text);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.status, 0);
    }
}

TEST(CheckNumericArgument, rejects_anything_else_with_the_text_in_its_message) {
    const std::string rejected[] = {
        ".",                     // a lone full stop
        "-",                     // a lone hyphen-minus
        "1.2.3",                 // two full stops
        "--1",                   // two hyphen-minus signs
        "+5",                    // a plus sign
        "1e3",                   // an exponent
        " 5",                    // a space
        "12a",                   // a letter
        "1,000",                 // a thousands separator
        "\u0663",                // a digit of another script
        "\u22125",               // a minus sign that is not the hyphen-minus
        std::string(65536, '9'), // too long to be counted
    };
    for (const std::string &text : rejected) {
        SCOPED_TRACE(text.substr(0, 20));
        const ChildResult result = check_numeric(text);
        // The message repeats the whole text, even the 65536-character one.
        EXPECT_EQ(result.out, "\nInvalid argument value (" + text + ")\n");
        EXPECT_EQ(result.status, 255);
    }
}

// Only a single Y, N, y or n is accepted: no word, no surrounding space, nothing empty. The
// child's status is check_YN's own value for an accepted letter (0) and 255 for a rejected one.
TEST(CheckYN, accepts_one_of_four_letters_and_rejects_everything_else_with_its_message) {
    struct Case {
        const char *text;
        bool accepted;
    };
    const Case cases[] = {
        {"Y", true}, {"N", true},   {"y", true},   {"n", true},   {"yes", false},
        {"", false}, {"YN", false}, {"Y ", false}, {" Y", false}, {"x", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const ChildResult result = run_in_child([&] { return check_YN(c.text); });
        EXPECT_EQ(result.out, c.accepted ? "" : "\nASCII Header Flag should be either Y (y) or N (n)\n");
        EXPECT_EQ(result.status, c.accepted ? 0 : 255);
    }
}

// This builds the same message that check_file_extension prints for the other_extension fault.
std::string not_extension(const std::string &name, const char *extension) {
    return "\nFile extension of " + name + " is not ." + extension + "\n";
}

// check_DEM prints this once after both extension checks have failed.
const char kWrongExtension[] =
    "\nDEM file extension should be either '.asc' (ASCII) or '.flt' (floating point binary)\n";

struct DemCase {
    const char *situation;
    std::string name;
    std::string existing; // a file created beside it first; empty for none
    std::string out;
    int status;
};

// check_DEM tests ".asc" first and then ".flt", and each failing check prints its own message. So
// "dem.asc" still prints the ".flt" mismatch and exits 0, and a binary name first prints the
// ".asc" mismatch. The header name is the DEM name with its last three characters replaced by
// "hdr": "a.flt" looks for "a.hdr", never "dem.hdr". A missing header prints file_access's message
// and then check_DEM's own line.
std::vector<DemCase> dem_cases() {
    // The 244-character name and its header name must come back whole in the messages, with no cut
    // or overrun.
    const std::string long_core(240, 'd'); // far beyond any 80-character buffer
    const std::string long_name = long_core + ".flt";
    const auto no_header = [](const std::string &header) {
        return "Unable to open file " + header + " in file_access()\n" +
               "\nFloating point binary DEM files also require a ASCII header file ('.hdr')\n";
    };
    const std::string no_dot = "\nExtension of file dem.ascii should be preceeded by a dot (.)\n";
    const std::string too_short = "\nFile name (a.fl) is too short\n";
    return {
        {"ASCII, nothing else looked for", "dem.asc", "", not_extension("dem.asc", "flt"), 0},
        {"binary with its header", "dem.flt", "dem.hdr", not_extension("dem.flt", "asc"), 0},
        {"binary, header from the name", "a.flt", "a.hdr", not_extension("a.flt", "asc"), 0},
        {"binary without its header", "dem.flt", "", not_extension("dem.flt", "asc") + no_header("dem.hdr"), 255},
        {"binary, only another header", "a.flt", "dem.hdr", not_extension("a.flt", "asc") + no_header("a.hdr"), 255},
        {"long binary with its header", long_name, long_core + ".hdr", not_extension(long_name, "asc"), 0},
        {"long binary without its header", long_name, "",
         not_extension(long_name, "asc") + no_header(long_core + ".hdr"), 255},
        {"other extension", "dem.tif", "",
         not_extension("dem.tif", "asc") + not_extension("dem.tif", "flt") + kWrongExtension, 255},
        {"upper-case ASCII", "dem.ASC", "",
         not_extension("dem.ASC", "asc") + not_extension("dem.ASC", "flt") + kWrongExtension, 255},
        {"upper-case binary", "dem.FLT", "",
         not_extension("dem.FLT", "asc") + not_extension("dem.FLT", "flt") + kWrongExtension, 255},
        {"no dot before the last three", "dem.ascii", "", no_dot + no_dot + kWrongExtension, 255},
        {"four characters", "a.fl", "", too_short + too_short + kWrongExtension, 255},
    };
}

TEST(CheckDEM, prints_the_messages_of_each_outcome_in_order) {
    for (const DemCase &c : dem_cases()) {
        SCOPED_TRACE(c.situation);
        ScratchDir dir;
        // An empty file is enough, since file_access only has to open it.
        if (!c.existing.empty()) dir.write(c.existing, {});
        const ChildResult result = run_in_child([&] {
            // Back where it was even when check_DEM ends the run: without
            // fork the body runs in the test process itself.
            struct Restore {
                std::filesystem::path was = std::filesystem::current_path();
                ~Restore() { std::filesystem::current_path(was); }
            } restore;
            std::error_code error;
            // The error_code form reports a failed change of folder instead of throwing. The 2 it
            // returns then differs from every expected status, so the case fails visibly.
            std::filesystem::current_path(dir.path(), error);
            if (error) return 2;
            check_DEM(c.name.c_str());
            return 0;
        });
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.status, c.status);
    }
}

} // namespace
