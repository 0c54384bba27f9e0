// Tamsift-batch's command line: the options, their checks, the help text.
#ifndef TAMSIFT_BATCH_OPTIONS_H
#define TAMSIFT_BATCH_OPTIONS_H

#include <optional>
#include <string>
#include <vector>

namespace batch {

struct Options {
    // The program's own three arguments, passed on as typed.
    std::string attribute, min, max;
    std::vector<std::string> inputs;
    std::string output_dir;
    bool recursive = false;
    int jobs = 0; // 0: one per usable processor
    std::string tamsift;
    bool quiet = false;
    std::string report, log_dir;
    int shard = 1, shards = 1;
    bool skip_existing = false;
};

// Exit statuses of the driver.
constexpr int kAllDone = 0;     // every tile kept or empty
constexpr int kSomeFailed = 1;  // a tile refused or failed, or the batch could not go on
constexpr int kUsageError = 2;  // the command line is wrong; nothing ran

// Reads the command line (UTF-8 arguments, argv[0] first). Help and version
// are printed here, usage errors reported on standard error; either way
// there is nothing to run, and `exit_status` tells how to end.
std::optional<Options> parse_options(const std::vector<std::string> &arguments, int &exit_status);

} // namespace batch

#endif
