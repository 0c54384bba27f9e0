// Tamsift: copies the points of a LAS file whose chosen attribute lies in an
// inclusive range to a new LAS file, and rewrites that file's header.
//
// usage: Tamsift <Input LAS> <Output LAS> <Attribute> <Min> <Max>
#include <cstdlib>

#include "Tamsift.h"
#include "interrupt.h"
#include "process.h"

[[noreturn]] void tamsift::end_run() { std::exit(-1); }

int main(int argc, char **argv) {
    veltrax::platform::ignore_broken_pipe();
    veltrax::platform::handle_interruptions();
    return tamsift::run(argc, argv);
}
