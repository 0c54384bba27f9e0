// Tamsift's run, apart from main: the fuzz harness runs it in-process.
#ifndef TAMSIFT_H
#define TAMSIFT_H

namespace tamsift {

// The whole run of `Tamsift <Input LAS> <Output LAS> <Attribute> <Min> <Max>`:
// returns 0 after a complete run; every failure ends through end_run().
int run(int argc, char **argv);

} // namespace tamsift

#endif
