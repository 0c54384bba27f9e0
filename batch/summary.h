// What a batch gave: the summary on standard output and the CSV report.
#ifndef TAMSIFT_BATCH_SUMMARY_H
#define TAMSIFT_BATCH_SUMMARY_H

#include <string>
#include <vector>

#include "runner.h"
#include "tiles.h"

namespace batch {

// The summary text: the count of each outcome, the points read and kept,
// the time taken, and every refused or failed tile with the program's
// message. `interrupted`: the batch was stopped before every tile ran.
std::string summary(const std::vector<Tile> &tiles, const std::vector<TileResult> &results, double seconds,
                    bool interrupted);

// One CSV row per finished tile, after a row of column names: input, output,
// outcome, points declared, points kept, seconds, message. Fields holding a
// comma, a quote or a line end are quoted, quotes doubled; rows end in CRLF.
std::string report(const std::vector<Tile> &tiles, const std::vector<TileResult> &results);

} // namespace batch

#endif
