// The progress line on standard error: redrawn in place as tiles finish.
#ifndef TAMSIFT_BATCH_PROGRESS_H
#define TAMSIFT_BATCH_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace batch {

class Progress {
public:
    // Shows nothing unless `shown`.
    Progress(bool shown, std::size_t tiles, uint64_t bytes);

    // A tile has finished; safe from any thread.
    void tile_done(uint64_t bytes, uint64_t kept);

    // Ends the line, so that what follows starts on a line of its own.
    void finish();

private:
    void draw();

    bool shown_;
    std::size_t tiles_, done_ = 0;
    uint64_t bytes_, bytes_done_ = 0, kept_ = 0;
    std::size_t drawn_ = 0; // length of the line on the terminal
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::mutex lock_;
};

} // namespace batch

#endif
