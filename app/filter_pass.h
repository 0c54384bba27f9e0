// The filter pass of Tamsift: copies the input's header and variable-length
// records to the output, then every point record whose chosen attribute lies
// in the inclusive range, unchanged and in input order.
#ifndef TAMSIFT_FILTER_PASS_H
#define TAMSIFT_FILTER_PASS_H

#include <cstdint>
#include <cstdio>

#include "las_bytes.h"
#include "stdio_file.h"

namespace tamsift {

struct RunState {
    const char *filenamein = nullptr;
    const char *filenameout = nullptr;
    int16_t LASType = -1;
    int AttrID = 0;
    double AttrMin = 0.0, AttrMax = 0.0; // in the attribute's own units
};

struct PassResult {
    veltrax::FilePtr fin, fout;
    unsigned char ph12[veltrax::kPublicHeaderSize] = {};
    uint64_t rec_cnt = 0;      // records written
    uint64_t records_read = 0; // whole records examined
};

// Runs the pass. Ends the run (end_run) after a message when
// a stream cannot be opened, the input cannot be read or is malformed, the
// output cannot be written, or GPS time is asked of records without it.
PassResult run_filter_pass(const RunState &run);

// The raw-integer bounds that select the coordinates whose real-world value
// (offset + scale * raw) lies in [min, max].
struct RawBounds {
    double min, max;
};
RawBounds raw_bounds(double min, double max, double offset, double scale);

// Prints a failure message about `filename` and ends the run, which removes
// the output it was writing.
[[noreturn]] void fail_run(const char *format, const char *filename);

} // namespace tamsift

#endif
