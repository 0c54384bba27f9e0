// Opening an output without destroying what its name held: the run decides
// whether it may write there (not over its own input, not for a run it is
// about to refuse) before anything is emptied.
#ifndef VELTRAX_PLATFORM_OUTPUT_FILE_H
#define VELTRAX_PLATFORM_OUTPUT_FILE_H

#include <cstdio>

namespace veltrax::platform {

struct OutputFile {
    std::FILE *stream = nullptr; // null when it cannot be opened
    bool created = false;        // the name reached no file: this open made it
    bool regular = false;        // a regular file, not a device or a pipe
    // Whether the output can be positioned, as the header rewrite after the
    // records needs: not a pipe, a FIFO or a socket.
    bool positionable = false;
};

// Opens `filename` for writing and reading back, as fopen's "w+b" would,
// except that an existing file keeps its bytes until empty_file. A missing
// file is created, through a symbolic link its target.
OutputFile open_output_file(const char *filename);

// Whether `filename` reaches an existing file that is not a regular file: a
// device, or a pipe, whose open may wait for a reader.
bool names_special_file(const char *filename);

// Empties the regular file behind `stream`, positioned at its start.
bool empty_file(std::FILE *stream);

} // namespace veltrax::platform

#endif
