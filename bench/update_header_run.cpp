// Runs the toolkit's header update on one file, so that it can be timed as a
// whole process beside `cat`.
#include <cstdio>

#include "Veltrax_LiDAR.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: update_header_run <file.las>\n");
        return 2;
    }
    update_header(argv[1]);
    return 0;
}
