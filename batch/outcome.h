// What a tile's run gave, read from the program's console text and the way
// it ended.
#ifndef TAMSIFT_BATCH_OUTCOME_H
#define TAMSIFT_BATCH_OUTCOME_H

#include <string>

#include "children.h"

namespace batch {

enum class Outcome {
    kept,    // the output was written
    empty,   // no point lies in the range
    refused, // the input is not a LAS file the program reads, or lacks the attribute
    failed,  // anything else: a file that cannot be opened, read or written, a crash
    skipped, // the output was already there and complete
};

const char *outcome_name(Outcome outcome);

struct Judgement {
    Outcome outcome = Outcome::failed;
    std::string message; // the program's own words on one line; empty for a kept tile
};

Judgement judge(const veltrax::platform::ChildEnd &end);

} // namespace batch

#endif
