/*
 * Builds the exact console texts and small LAS inputs that the end-to-end cases compare against.
 * It also runs the built program with its elapsed-time figure masked, so that output compares byte
 * for byte.
 */
#include "transcript.h"

#include <cstdio>
#include <regex>

namespace transcript {

std::string echo(const std::string &in, const std::string &out, const std::string &attribute,
                 const std::string &min, const std::string &max) {
    return "\n\nInput File     :   " + in + "\nOutput File    :   " + out + "\n\nAttribute = " + attribute +
           "\nMin: " + min + "    Max: " + max + "\n\n";
}

lasfix::LasFile two_points() {
    lasfix::LasFile input;
    input.header.format = 1;
    lasfix::Point ground, other;
    ground.classification = 2;
    ground.x = 5;
    other.classification = 1;
    input.points = {ground, other};
    return input;
}

lasfix::LasFile half_ground(std::size_t n) {
    lasfix::LasFile input;
    input.header.format = 1;
    input.points.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        input.points[k].x = static_cast<int32_t>(k);
        // Even indices are class 2, so of n = 5 records, 0, 2 and 4 are ground and keep_class_2
        // keeps three.
        input.points[k].classification = k % 2 == 0 ? 2 : 1;
    }
    return input;
}

bool keep_class_2(const lasfix::Point &point) { return point.classification == 2; }

std::string report(uint64_t declared, uint64_t kept, const std::string &percent) {
    char text[160];
    // Counts are right-aligned in nine columns and the percent in twelve, e.g. report(2, 1,
    // "50.00") starts "Input Records  :         2".
    std::snprintf(text, sizeof text, "Input Records  : %9llu\nOutput Records : %9llu\n%% Retained     : %12s\n\n",
                  static_cast<unsigned long long>(declared), static_cast<unsigned long long>(kept), percent.c_str());
    return text;
}

std::string updated(const std::string &out) {
    // kUpdating ends in a carriage return and the confirmation starts with another, so the console
    // overwrites the progress line.
    return kUpdating + "\rHeader of file " + out +
           " has been updated    \nCompleted in #.### seconds\n";
}

std::string masked(const std::string &stdout_text) {
    // Only a figure with exactly three decimals is replaced. The regex is built once, on first
    // use.
    static const std::regex elapsed("\nCompleted in [0-9]+\\.[0-9]{3} seconds\n");
    return std::regex_replace(stdout_text, elapsed, "\nCompleted in #.### seconds\n");
}

testsupport::ChildResult run_tamsift(const std::vector<std::string> &args) {
    testsupport::ChildResult result = testsupport::run_program(TAMSIFT_PATH, args);
    result.out = masked(result.out);
    return result;
}

} // namespace transcript
