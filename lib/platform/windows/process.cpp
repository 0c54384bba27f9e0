// Process-wide settings on Windows.
#include "process.h"

namespace veltrax::platform {

// Windows has no SIGPIPE: a write to a closed pipe already fails.
void ignore_broken_pipe() {}

} // namespace veltrax::platform
