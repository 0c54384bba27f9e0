// How a failed run ends: the program ends the process with exit status -1;
// a harness that runs many runs in one process ends only the run. Each
// defines it once.
#ifndef TAMSIFT_RUN_END_H
#define TAMSIFT_RUN_END_H

namespace tamsift {

[[noreturn]] void end_run();

} // namespace tamsift

#endif
