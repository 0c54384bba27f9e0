#include "range_bound.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace tamsift {

namespace {

// Conversion and rendering in the C locale whatever LC_NUMERIC the process
// has set (a host, or a harness, may have called setlocale): strtod and
// printf would read and write a decimal comma in a German locale, so that
// "2.5" would fail the test. std::from_chars and std::to_chars give exactly
// what strtod and "%f" give in the C locale (both correctly rounded, ties to
// even), on every system alike; msvcrt's _snprintf_l would round
// 0.0078125 to 0.007813 where glibc and mingw-w64 give 0.007812.

// The "%f\n" rendering of `value`.
std::string rendering(double value) {
    char text[400]; // the longest: "-" and 309 digits, the point, 6 decimals
    const std::to_chars_result end = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 6);
    *end.ptr = '\n';
    return std::string(text, end.ptr + 1);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The blanks of the C locale's isspace.
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// What strtod gives for a decimal number beyond the range of a double: an
// infinity when its magnitude is above 1 (the first significant digit lies
// before the point once the exponent is applied), else zero.
double out_of_range(const char *start, const char *end, bool negative) {
    const char *at = start;
    int64_t magnitude = 0; // the position of the first significant digit
    bool significant = false, point = false;
    for (; at < end && (is_digit(*at) || *at == '.'); ++at) {
        if (*at == '.') point = true;
        else if (*at != '0') significant = true;
        if (is_digit(*at) && significant && !point) ++magnitude;
        else if (is_digit(*at) && !significant && point) --magnitude;
    }
    while (at < end && *at != 'e' && *at != 'E') ++at;
    if (at < end) {
        ++at;
        const bool minus = *at == '-';
        if (*at == '+' || *at == '-') ++at;
        int64_t exponent = 0;
        for (; at < end && exponent < (int64_t{1} << 40); ++at) exponent = exponent * 10 + (*at - '0');
        magnitude += minus ? -exponent : exponent;
    }
    const double value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

// The value of the longest decimal number at the start of `text`, after
// blanks: sign, digits, fraction and exponent; 0 when there is none. strtod
// alone would also read "inf", "nan" and hexadecimal.
double decimal_prefix_value(const char *text) {
    const char *end = text;
    while (is_blank(*end)) ++end;
    const bool negative = *end == '-';
    if (*end == '+' || *end == '-') ++end;
    const char *const start = end;
    while (is_digit(*end)) ++end;
    bool has_digits = end > start;
    if (*end == '.') {
        const char *const fraction = ++end;
        while (is_digit(*end)) ++end;
        has_digits = has_digits || end > fraction;
    }
    if (!has_digits) return 0.0;
    if (*end == 'e' || *end == 'E') {
        const char *exponent = end + 1;
        if (*exponent == '+' || *exponent == '-') ++exponent;
        if (is_digit(*exponent)) {
            while (is_digit(*exponent)) ++exponent;
            end = exponent;
        }
    }
    double value = 0.0;
    const std::from_chars_result read = std::from_chars(start, end, value);
    if (read.ec == std::errc::result_out_of_range) return out_of_range(start, end, negative);
    return negative ? -value : value;
}

} // namespace

bool read_range_bound(const char *text, double &value) {
    value = decimal_prefix_value(text);
    const std::string typed = std::string(text) + "\n";
    return std::strcmp(rendering(value).c_str(), typed.c_str()) >= 0;
}

} // namespace tamsift
