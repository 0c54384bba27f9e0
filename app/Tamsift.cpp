// Tamsift's run: the arguments, the echo, the filter pass, the report and the
// header rewrite.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Veltrax_LiDAR.h"
#include "Tamsift.h"
#include "filter_pass.h"
#include "interrupt.h"
#include "range_bound.h"
#include "run_end.h"
#include "usage.h"

namespace {

[[noreturn]] void fail_with_usage(const char *line) {
    std::puts(line);
    usage();
    tamsift::end_run();
}

// A range bound that fails the numeric test ends the run with `message`.
double checked_bound(const char *text, const char *message) {
    double value = 0.0;
    if (!tamsift::read_range_bound(text, value)) fail_with_usage(message);
    return value;
}

// The retained share in percent. A header that declares no point gives no
// denominator; the share of the records actually read stands in for it.
double retained_percent(uint64_t rec_cnt, uint32_t declared, uint64_t records_read) {
    if (declared != 0) return static_cast<double>(rec_cnt) * 100.0 / declared;
    return records_read != 0 ? static_cast<double>(rec_cnt) * 100.0 / static_cast<double>(records_read) : 0.0;
}

} // namespace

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

    run.AttrID = tamsift::attribute_number(argv[3]);
    if (run.AttrID == 0) {
        std::puts("\nWrong Attribute choice\n");
        list_attributes();
        usage();
        tamsift::end_run();
    }
    run.AttrMin = checked_bound(argv[4], "\nError in specified minimum Attribute value\n");
    run.AttrMax = checked_bound(argv[5], "\nError in specified maximum Attribute value\n");
    if (run.AttrMin > run.AttrMax) fail_with_usage("\nAttribute maximum should not be smaller than Attribute minimum\n");

    std::printf("\n\nInput File     :   %s\n", run.filenamein);
    std::printf("Output File    :   %s\n\n", run.filenameout);
    std::printf("Attribute = %s\n", tamsift::kAttributes[run.AttrID - 1].echo_name);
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
        tamsift::fail_run("\nCannot write output LAS file %s\n\n", run.filenameout);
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
