// Checks that a Tamsift output file is exactly the filtered copy of its input.
#ifndef TESTS_OUTPUT_CHECK_H
#define TESTS_OUTPUT_CHECK_H

#include <functional>

#include "las_builder.h"

namespace outputcheck {

// The value of attribute 1-13 of a point as a user states it: coordinates in
// real-world units (offset + scale * raw), the rest in their own units.
double attribute_of(const lasfix::Point &point, int attribute, const lasfix::Header &header);

// The output must hold: the input's header with the point count, counts by
// return and bounding box of the retained points; the input's bytes between
// header and OffsetToData; and the records of `input.points` for which
// `keep` holds, in input order, byte for byte. Returns the number retained.
std::size_t expect_filtered_copy(const lasfix::LasFile &input, const lasfix::Bytes &output,
                                 const std::function<bool(const lasfix::Point &)> &keep);

} // namespace outputcheck

#endif
