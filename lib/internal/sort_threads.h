// The helper threads of the depth-limited quicksorts, shared by every call in
// the process. Internal: for the tests, which set and read the number free.
#ifndef VELTRAX_SORT_THREADS_H
#define VELTRAX_SORT_THREADS_H

namespace veltrax {

// How many more helper threads the sorts may start now: the processors the
// process may use, less one for the caller, less the helpers running.
int spare_sort_threads();

// Sets that number, as if the process had `spare` + 1 processors and no
// sort were running.
void set_spare_sort_threads(int spare);

} // namespace veltrax

#endif
