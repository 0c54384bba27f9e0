/*
 * Draws one status line on standard error and rewrites it in place, after a carriage return, each
 * time a tile finishes. The run_tiles workers call tile_done from several threads, so the counters
 * change and the line is drawn under one mutex. The time left is elapsed time scaled by the bytes
 * still to read.
 */
#include "progress.h"

#include <cstdio>

namespace batch {

namespace {

// Rounds to the nearest second: 3725.4 gives "1:02:05" and 65 gives "1:05".
std::string clock_time(double seconds) {
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// Decimal megabytes: 1,500,000 bytes prints as "1.5 MB".
std::string megabytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

} // namespace

Progress::Progress(bool shown, std::size_t tiles, uint64_t bytes) : shown_(shown), tiles_(tiles), bytes_(bytes) {
    // Drawn once here, before any worker exists, so "0/N tiles" shows up straight away without
    // taking the lock.
    if (shown_) draw();
}

void Progress::tile_done(uint64_t bytes, uint64_t kept) {
    if (!shown_) return;
    const std::lock_guard<std::mutex> held(lock_);
    ++done_;
    bytes_done_ += bytes;
    kept_ += kept;
    draw();
}

void Progress::draw() {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // The time left goes by the bytes: tiles differ in size far more than in
    // the time per byte.
    std::string left = "?";
    if (bytes_done_ > 0) {
        const uint64_t to_read = bytes_ > bytes_done_ ? bytes_ - bytes_done_ : 0;
        // Having read 100 MB of 400 MB in 30 s gives 30 × 300 / 100 = 90 s, which prints as
        // "1:30".
        left = clock_time(elapsed * static_cast<double>(to_read) / static_cast<double>(bytes_done_));
    }
    else if (done_ == tiles_) left = clock_time(0);
    char line[256];
    std::snprintf(line, sizeof line, "%zu/%zu tiles, %llu points kept, %s read, %s elapsed, %s left", done_, tiles_,
                  static_cast<unsigned long long>(kept_), megabytes(bytes_done_).c_str(), clock_time(elapsed).c_str(),
                  left.c_str());
    std::string text = line;
    const std::size_t length = text.size();
    // drawn_ keeps the unpadded length, which is what the next draw has to cover.
    if (length < drawn_) text.append(drawn_ - length, ' '); // the rest of a longer line before
    drawn_ = length;
    std::fprintf(stderr, "\r%s", text.c_str());
    std::fflush(stderr);
}

void Progress::finish() {
    // Only a drawn line needs ending; a hidden one printed nothing.
    if (shown_) std::fputc('\n', stderr);
}

} // namespace batch
