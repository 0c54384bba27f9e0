// The test that a range bound (Min, Max) is written as a plain decimal
// number, shared by the run and the batch driver.
#ifndef TAMSIFT_RANGE_BOUND_H
#define TAMSIFT_RANGE_BOUND_H

namespace tamsift {

// Whether `text` reads as its own value: the six-decimal rendering of the
// value of its longest decimal prefix must not sort before the text as typed
// (both with a newline appended, compared as unsigned bytes). So "2", "-1.5",
// "2." and "1,5" pass; "1e3", "5x" and "0.0000001" fail. `value` receives the
// value of the prefix (0 when there is none) either way.
bool read_range_bound(const char *text, double &value);

} // namespace tamsift

#endif
