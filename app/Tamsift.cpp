// Tamsift's run: the arguments, the echo, the filter pass, the report and the
// header rewrite.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Veltrax_LiDAR.h"
#include "Tamsift.h"
#include "filter_pass.h"
#include "interrupt.h"

namespace {

struct Attribute {
    const char *accepted_text;
    const char *list_line;
    const char *echo_name;
};

// Row k describes attribute number k + 1.
constexpr Attribute kAttributes[13] = {
    {"1", " 1\tX", "X"},
    {"2", " 2\tY", "Y"},
    {"3", " 3\tZ", "Z"},
    {"4", " 4\tIntensity", "Intensity"},
    {"5", " 5\tReturn Number", "Return Number"},
    {"6", " 6\tNumber of Returns", "Number of Returns"},
    {"7", " 7\tScan Direction Flag", "Scan Direction Flag"},
    {"8", " 8\tEdge of Flight Line", "Edge of Flight Line"},
    {"9", " 9\tClassification", "Class"},
    {"10", "10\tScan Angle Rank", "Scan Angle Rank"},
    {"11", "11\tUser Data         or   File Marker", "User Data / File Marker"},
    {"12", "12\tPoint Source ID   or   User Bit Field", "Point Source ID / User Bit Field"},
    {"13", "13\tGPS Time\n", "GPS Time"},
};

[[noreturn]] void fail_with_usage(const char *line) {
    std::puts(line);
    usage();
    tamsift::end_run();
}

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

// A range bound must read as its own value: the six-decimal rendering of the
// value of the text's numeric prefix must not sort before the text as typed
// (both with a newline appended, compared as unsigned bytes). So "2", "-1.5"
// and "2." pass; "1e3", "5x" and "0.0000001" fail.
double checked_bound(const char *text, const char *message) {
    const double value = decimal_prefix_value(text);
    const std::string rendering = formatted("%f\n", value);
    const std::string typed = std::string(text) + "\n";
    if (std::strcmp(rendering.c_str(), typed.c_str()) < 0) fail_with_usage(message);
    return value;
}

// The retained share in percent. A header that declares no point gives no
// denominator; the share of the records actually read stands in for it.
double retained_percent(uint64_t rec_cnt, uint32_t declared, uint64_t records_read) {
    if (declared != 0) return static_cast<double>(rec_cnt) * 100.0 / declared;
    return records_read != 0 ? static_cast<double>(rec_cnt) * 100.0 / static_cast<double>(records_read) : 0.0;
}

} // namespace

void usage() { std::puts("Usage:\nTamsift <Input LAS> <Output LAS> <Attribute> <Min> <Max>\n"); }

void list_attributes() {
    for (const Attribute &attribute : kAttributes) std::puts(attribute.list_line);
}

int tamsift::run(int argc, char **argv) {
    if (argc != 6) {
        std::puts("\nWrong number of arguments");
        credits();
        usage();
        tamsift::end_run();
    }
    credits();
    const auto cstart = std::chrono::steady_clock::now();

    tamsift::RunState run;
    run.filenamein = argv[1];
    run.filenameout = argv[2];

    int16_t flag = -1;
    for (const Attribute &attribute : kAttributes)
        if (std::strcmp(argv[3], attribute.accepted_text) == 0) flag = 0;
    if (flag == -1) {
        std::puts("\nWrong Attribute choice\n");
        list_attributes();
        usage();
        tamsift::end_run();
    }
    run.AttrID = std::atoi(argv[3]);
    run.AttrMin = checked_bound(argv[4], "\nError in specified minimum Attribute value\n");
    run.AttrMax = checked_bound(argv[5], "\nError in specified maximum Attribute value\n");
    if (run.AttrMin > run.AttrMax) fail_with_usage("\nAttribute maximum should not be smaller than Attribute minimum\n");

    std::printf("\n\nInput File     :   %s\n", run.filenamein);
    std::printf("Output File    :   %s\n\n", run.filenameout);
    std::printf("Attribute = %s\n", kAttributes[run.AttrID - 1].echo_name);
    std::printf("Min: %.f    Max: %.f\n\n", run.AttrMin, run.AttrMax);

    // The class is not tested here: a rejected file selects no record group,
    // so the run ends below with no point retained.
    run.LASType = check_las(run.filenamein);

    tamsift::PassResult pass = tamsift::run_filter_pass(run);

    const uint32_t declared = VELTRAX_FIELD(LAS12Header, NumberOfPointReturns, pass.ph12);
    std::printf("Input Records  : %9u\n", declared);
    std::printf("Output Records : %9llu\n", static_cast<unsigned long long>(pass.rec_cnt));
    std::printf("%% Retained     : %12.2f\n\n", retained_percent(pass.rec_cnt, declared, pass.records_read));

    if (pass.rec_cnt == 0) {
        std::puts("\nNo points retained\n");
        pass.fout.reset();
        veltrax::platform::remove_armed_output();
        tamsift::end_run();
    }

    VELTRAX_SET_FIELD(LAS12Header, NumberOfPointReturns, pass.ph12, static_cast<uint32_t>(pass.rec_cnt));
    std::rewind(pass.fout.get());
    if (std::fwrite(pass.ph12, 1, sizeof pass.ph12, pass.fout.get()) != sizeof pass.ph12 ||
        !veltrax::close_file(pass.fout))
        tamsift::fail_and_remove_output("\nCannot write output LAS file %s\n\n", run.filenameout, pass.fout);
    pass.fin.reset();

    std::printf("... Updating Header ...%55s\r", "");
    update_header(run.filenameout);
    // Only now is the output a result. An interruption that arrives between
    // the header update's last write and this line still removes it: the run
    // is reported as interrupted, and nothing is left that looks complete.
    veltrax::platform::disarm_output_removal();

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - cstart;
    std::printf("\nCompleted in %.3f seconds\n", elapsed.count());
    return 0;
}
