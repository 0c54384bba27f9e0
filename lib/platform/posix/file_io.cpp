// Mappings and positioned writes on Linux.
#include "file_io.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltrax::platform {

namespace {

// The windows currently mapped, for the bus-error handler: a page of a window
// that lies past the end of its (truncated) file is replaced by a page of
// zeros and the window's slot remembers it. A few slots, since a process may
// read more than one file at a time.
struct WindowSlot {
    std::atomic<uintptr_t> begin{0}, end{0};
    std::atomic<bool> in_use{false}, lost{false};
};
WindowSlot g_slots[4];
uintptr_t g_page_size = 4096; // read before the handler is installed

// The handler is in place only while a view is open, and the disposition it
// replaced is given back after the last one: the process's other code (a
// program that loads the toolkit, and may unload it) keeps its own.
std::mutex g_handler_mutex;
int g_open_views = 0;
struct sigaction g_previous_bus_handler;

void on_bus_error(int signal_number, siginfo_t *info, void *context) {
    // Only the system's report of a load from one of our windows is repaired;
    // a SIGBUS sent by another process, or raised by other code, is not ours.
    const bool fault = info->si_code == BUS_ADRERR || info->si_code == BUS_OBJERR;
    const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (WindowSlot &slot : g_slots) {
        if (!fault || at < slot.begin.load() || at >= slot.end.load()) continue;
        void *page = reinterpret_cast<void *>(at & ~(g_page_size - 1));
        if (mmap(page, g_page_size, PROT_READ, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED) {
            slot.lost = true;
            return; // the load is retried and reads zeros
        }
    }
    // Not a window of ours: whatever was in place before decides.
    const struct sigaction &previous = g_previous_bus_handler;
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
        previous.sa_sigaction(signal_number, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal_number);
        return;
    }
    if (previous.sa_handler == SIG_IGN && !fault) return;
    // The default action, at once: the signal is not blocked here (SA_NODEFER).
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

bool install_bus_handler() {
    const std::lock_guard<std::mutex> guard(g_handler_mutex);
    if (g_open_views > 0) {
        ++g_open_views;
        return true;
    }
    g_page_size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGBUS, &action, &g_previous_bus_handler) != 0) return false;
    g_open_views = 1;
    return true;
}

void restore_bus_handler() {
    const std::lock_guard<std::mutex> guard(g_handler_mutex);
    if (--g_open_views == 0) sigaction(SIGBUS, &g_previous_bus_handler, nullptr);
}

WindowSlot *claim_slot() {
    for (WindowSlot &slot : g_slots) {
        bool expected = false;
        if (slot.in_use.compare_exchange_strong(expected, true)) {
            slot.lost = false;
            return &slot;
        }
    }
    return nullptr;
}

} // namespace

bool mapping_allowed() {
    const char *setting = std::getenv("VELTRAX_IO");
    return setting == nullptr || std::strcmp(setting, "portable") != 0;
}

FileWindows::FileWindows(std::FILE *file) {
    if (!mapping_allowed()) return;
    fd_ = fileno(file);
    struct stat status {};
    if (fd_ < 0 || fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) return;
    slot_ = claim_slot();
    if (slot_ == nullptr) return;
    if (!install_bus_handler()) {
        static_cast<WindowSlot *>(slot_)->in_use = false;
        slot_ = nullptr;
        return;
    }
    size_ = static_cast<uint64_t>(status.st_size);
    usable_ = true;
    posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

FileWindows::~FileWindows() {
    unmap();
    if (slot_ == nullptr) return;
    static_cast<WindowSlot *>(slot_)->in_use = false;
    restore_bus_handler();
}

void FileWindows::unmap() {
    if (base_ == nullptr) return;
    // The end first: the slot never covers [0, old end) on the way.
    WindowSlot &slot = *static_cast<WindowSlot *>(slot_);
    slot.end = 0;
    slot.begin = 0;
    munmap(base_, mapped_);
    base_ = nullptr;
    mapped_ = 0;
}

const unsigned char *FileWindows::map(uint64_t offset, std::size_t length) {
    unmap();
    if (!usable_ || length == 0 || offset > size_ || length > size_ - offset) return nullptr;
    const uint64_t start = offset / g_page_size * g_page_size;
    const std::size_t span = static_cast<std::size_t>(offset - start) + length;
    void *base = mmap(nullptr, span, PROT_READ, MAP_SHARED, fd_, static_cast<off_t>(start));
    if (base == MAP_FAILED) return nullptr;
    madvise(base, span, MADV_SEQUENTIAL);
    base_ = base;
    mapped_ = span;
    WindowSlot &slot = *static_cast<WindowSlot *>(slot_);
    slot.begin = reinterpret_cast<uintptr_t>(base);
    slot.end = reinterpret_cast<uintptr_t>(base) + span;
    return static_cast<const unsigned char *>(base) + (offset - start);
}

bool FileWindows::lost_bytes() const {
    if (slot_ != nullptr && static_cast<WindowSlot *>(slot_)->lost) return true;
    struct stat status {};
    return usable_ && (fstat(fd_, &status) != 0 || static_cast<uint64_t>(status.st_size) < size_);
}

bool writes_at_offsets(std::FILE *to) {
    struct stat status {};
    return mapping_allowed() && fstat(fileno(to), &status) == 0 && S_ISREG(status.st_mode);
}

bool write_file_bytes(std::FILE *to, uint64_t offset, const void *bytes, std::size_t size) {
    const char *next = static_cast<const char *>(bytes);
    while (size > 0) {
        const ssize_t n = pwrite(fileno(to), next, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        next += n;
        offset += static_cast<uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace veltrax::platform
