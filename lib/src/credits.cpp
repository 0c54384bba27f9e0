// The family banner that every Veltrax LiDAR utility prints first.
#include <cstdio>

#include "Veltrax_LiDAR.h"

// Each line opens with its own newline, and only the last, through puts, also ends with one, so
// the banner starts and ends on a fresh line.
extern "C" void credits(void) {
    std::printf("\nVeltrax LiDAR Utilities");
    std::printf("\n\nDeveloped and maintained by %s", "the Veltrax LiDAR Utilities maintainers");
    std::printf("\n%s", "Veltrax LiDAR toolkit project");
    std::printf("\n%s", "Contact: the project's issue tracker (no postal address)");
    std::printf("\n\n** No warranty regarding script behavior is given or implied **");
    std::puts("\n** Acknowledging the author's efforts ensures script updates and availability **");
}
