/*
 * Keeps the thirteen attribute rows that the argument check, the printed list and the run's echo
 * all read, so a row's accepted text, list line and echo name stay together. attribute_number
 * turns an argument into a row number, and list_attributes prints every row's list line.
 */
#include "usage.h"

#include <cstdio>
#include <cstring>

namespace tamsift {

// Row 13's list line ends in a newline, so list_attributes prints a blank line after it; the batch
// help strips that newline.
const Attribute kAttributes[13] = {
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

// Checks every row without stopping early; the accepted texts all differ, so at most one row
// matches. For example, "9" matches row 8 and gives 9, while "09" matches none and stays 0.
int attribute_number(const char *text) {
    int number = 0;
    for (int row = 0; row < 13; ++row)
        if (std::strcmp(text, kAttributes[row].accepted_text) == 0) number = row + 1;
    return number;
}

} // namespace tamsift

void usage() { std::puts("Usage:\nTamsift <Input LAS> <Output LAS> <Attribute> <Min> <Max>\n"); }

void list_attributes() {
    for (const tamsift::Attribute &attribute : tamsift::kAttributes) std::puts(attribute.list_line);
}
