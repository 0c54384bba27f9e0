// Tamsift: subsets a LAS point cloud by one attribute and an inclusive range.
#include <cstdio>

#include "Veltrax_LiDAR.h"

int main() {
    std::puts("Tamsift: not yet implemented");
    return -1;
}
