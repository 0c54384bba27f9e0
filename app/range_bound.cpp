#include "range_bound.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tamsift {

namespace {

std::string formatted(const char *format, double value) {
    std::string text(static_cast<std::size_t>(std::snprintf(nullptr, 0, format, value)), '\0');
    std::snprintf(text.data(), text.size() + 1, format, value);
    return text;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of the longest decimal number at the start of `text`, after
// blanks: sign, digits, fraction and exponent; 0 when there is none. The
// library's conversion alone would also read "inf", "nan" and hexadecimal.
double decimal_prefix_value(const char *text) {
    const char *end = text;
    while (std::isspace(static_cast<unsigned char>(*end))) ++end;
    const char *const start = end;
    if (*end == '+' || *end == '-') ++end;
    const char *const integer = end;
    while (is_digit(*end)) ++end;
    bool has_digits = end > integer;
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
    return std::strtod(std::string(start, end).c_str(), nullptr);
}

} // namespace

bool read_range_bound(const char *text, double &value) {
    value = decimal_prefix_value(text);
    const std::string rendering = formatted("%f\n", value);
    const std::string typed = std::string(text) + "\n";
    return std::strcmp(rendering.c_str(), typed.c_str()) >= 0;
}

} // namespace tamsift
