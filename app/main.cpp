// Tamsift: copies the points of a LAS file whose chosen attribute lies in an
// inclusive range to a new LAS file, and rewrites that file's header.
//
// usage: Tamsift <Input LAS> <Output LAS> <Attribute> <Min> <Max>
#include <csignal>
#include <cstdlib>

#include "Tamsift.h"

[[noreturn]] void tamsift::end_run() { std::exit(-1); }

int main(int argc, char **argv) {
#ifdef SIGPIPE
    // A closed pipe is a write failure to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    return tamsift::run(argc, argv);
}
