// The program's own console texts, and its run.
#ifndef TAMSIFT_H
#define TAMSIFT_H

// Prints the command line's synopsis.
void usage();

// Prints the attribute numbers and their names.
void list_attributes();

namespace tamsift {

// The whole run of `Tamsift <Input LAS> <Output LAS> <Attribute> <Min> <Max>`:
// returns 0 after a complete run; every failure ends through end_run().
int run(int argc, char **argv);

// Ends a failed run with exit status -1. The program ends the process; a
// harness that runs many runs in one process ends only the run.
[[noreturn]] void end_run();

} // namespace tamsift

#endif
