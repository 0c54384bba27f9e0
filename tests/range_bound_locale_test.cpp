// The numeric test of Min and Max in a process whose locale writes numbers
// with a decimal comma: a host, or a harness, may have called setlocale.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "range_bound.h"

namespace {

// A comma-decimal locale for the lifetime of the object, where the system has
// one; the locale before it comes back at the end.
class CommaDecimalLocale {
public:
    CommaDecimalLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
        for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German_Germany.1252"})
            if (std::setlocale(LC_ALL, name) != nullptr && std::string(std::localeconv()->decimal_point) == ",") {
                name_ = name;
                return;
            }
        std::setlocale(LC_ALL, previous_.c_str());
    }
    ~CommaDecimalLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    const std::string &name() const { return name_; }

private:
    std::string previous_, name_;
};

TEST(RangeBound, a_comma_decimal_locale_changes_no_outcome_and_no_value) {
    const CommaDecimalLocale locale;
    if (locale.name().empty()) GTEST_SKIP() << "no German locale here (Debian: locales, then locale-gen de_DE.UTF-8)";
    const struct {
        const char *text;
        bool passes;
        double value;
    } cases[] = {{"2.5", true, 2.5},       {"2.500000", true, 2.5}, {"-1.5", true, -1.5}, {" 5", true, 5.0},
                 {"1,5", true, 1.0},       {"0.0000001", false, 1e-7}, {"2.1234564", false, 2.1234564},
                 {"2.1234567", true, 2.1234567}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + locale.name());
        double value = 0.0;
        EXPECT_EQ(tamsift::read_range_bound(c.text, value), c.passes);
        EXPECT_EQ(value, c.value);
    }
}

} // namespace
