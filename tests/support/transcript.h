// The console texts of a Tamsift run, assembled piece by piece so that each
// end-to-end case states exactly the bytes it expects on standard output.
#ifndef TESTS_TRANSCRIPT_H
#define TESTS_TRANSCRIPT_H

#include <cstdint>
#include <string>
#include <vector>

#include "las_builder.h"
#include "test_support.h"

namespace transcript {

const std::string kBanner = "\nVeltrax LiDAR Utilities"
                            "\n\nDeveloped and maintained by the Veltrax LiDAR Utilities maintainers"
                            "\nVeltrax LiDAR toolkit project"
                            "\nContact: the project's issue tracker (no postal address)"
                            "\n\n** No warranty regarding script behavior is given or implied **"
                            "\n** Acknowledging the author's efforts ensures script updates and availability **\n";

const std::string kUsage = "Usage:\nTamsift <Input LAS> <Output LAS> <Attribute> <Min> <Max>\n\n";

const std::string kAttributeList = " 1\tX\n 2\tY\n 3\tZ\n 4\tIntensity\n 5\tReturn Number\n"
                                   " 6\tNumber of Returns\n 7\tScan Direction Flag\n 8\tEdge of Flight Line\n"
                                   " 9\tClassification\n10\tScan Angle Rank\n"
                                   "11\tUser Data         or   File Marker\n"
                                   "12\tPoint Source ID   or   User Bit Field\n13\tGPS Time\n\n";

const std::string kNoPoints = "\nNo points retained\n\n";

// The progress line printed before the header update, which overwrites it.
const std::string kUpdating = "... Updating Header ..." + std::string(55, ' ') + "\r";

// The echo of the file names, the attribute and the whole-number range.
std::string echo(const std::string &in, const std::string &out, const std::string &attribute,
                 const std::string &min, const std::string &max);

// The three report lines; `percent` as printed, e.g. "25.00".
std::string report(uint64_t declared, uint64_t kept, const std::string &percent);

// The progress line, the header update's confirmation and the elapsed time
// (its figure masked as "#.###", see masked()).
std::string updated(const std::string &out);

// Standard output with the elapsed-time figure replaced by "#.###".
std::string masked(const std::string &stdout_text);

// A format-1 file of two points, one ground (class 2, X 5) and one other
// (class 1): the smallest input of which a run keeps part.
lasfix::LasFile two_points();

// `n` records of format 1, every other one of class 2 (from the first), X
// counting up: at 200,000 (5.6 MB) more than one block of reads and writes,
// and one mapped window.
lasfix::LasFile half_ground(std::size_t n);

bool keep_class_2(const lasfix::Point &point);

// Runs the built Tamsift with `args`; its standard output comes back masked.
testsupport::ChildResult run_tamsift(const std::vector<std::string> &args);

} // namespace transcript

#endif
