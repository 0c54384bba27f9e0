// Process-wide settings on Windows.
#include "process.h"

namespace veltrax::platform {

// Windows raises no signal for these: the write already fails.
void fail_writes_instead_of_signals() {}

} // namespace veltrax::platform
