// Index-carrying quicksorts: ascending, in place, every exchange of two values
// applied to the index array at the same two positions. One template serves
// the 32-bit integer and the double members.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <utility>

#include "Veltrax_LiDAR.h"
#include "processors.h"
#include "sort_threads.h"

namespace {

// Positions are held 64 bits wide: the sum of two 32-bit bounds, and the scan
// position one past a range that ends at the largest 32-bit index, do not fit
// in 32 bits.
using Index = std::int64_t;

// The budget that the entry points give the depth-limited sorts.
constexpr int32_t kEntryDepth = 15;

// The smallest part worth a thread of its own: below it, starting and joining
// a thread costs a noticeable share of the sort (see bench/README.md).
constexpr Index kMinParallelPart = Index{1} << 14;

// Threads that the depth-limited sorts may run besides their callers': one
// fewer than the processors the process may use (its affinity and CPU quota,
// not the machine's count), since each caller sorts too. Shared by every call
// in the process, so that concurrent calls together stay within that; when
// none is free, a part is sorted on the calling thread.
std::atomic<int> &spare_threads() {
    static std::atomic<int> spare(veltrax::platform::usable_processors() - 1);
    return spare;
}

bool claim_thread() {
    std::atomic<int> &spare = spare_threads();
    int free = spare.load(std::memory_order_relaxed);
    while (free > 0)
        if (spare.compare_exchange_weak(free, free - 1, std::memory_order_relaxed)) return true;
    return false;
}

void release_thread() { spare_threads().fetch_add(1, std::memory_order_relaxed); }

struct Parts {
    Index first_end;    // the first part is p[left] to p[first_end]
    Index second_start; // the second is p[second_start] to p[right]
};

// Partitions p[left] to p[right] (left < right) around a copy of the middle
// element's value. Both comparisons are strict, so an element equal to the
// pivot stops both scans and runs of equal values split near the middle.
template <typename T>
Parts partition(T *p, Index left, Index right, int32_t *p_ind) {
    const T v = p[(left + right) / 2];
    Index i = left;
    Index j = right;
    do {
        while (p[i] < v && i < right) ++i;
        while (v < p[j] && j > left) --j;
        if (i <= j) {
            std::swap(p[i], p[j]);
            std::swap(p_ind[i], p_ind[j]);
            ++i;
            --j;
        }
    } while (i <= j);
    return {j, i};
}

template <typename T>
void sort_range(T *p, Index left, Index right, int32_t *p_ind) {
    while (left < right) {
        const Parts parts = partition(p, left, right, p_ind);
        // The parts are disjoint, so the order in which they are sorted does
        // not change the result. Nesting into the smaller one and looping on
        // the larger bounds the depth by log2 of the count.
        if (parts.first_end - left < right - parts.second_start) {
            sort_range(p, left, parts.first_end, p_ind);
            left = parts.second_start;
        } else {
            sort_range(p, parts.second_start, right, p_ind);
            right = parts.first_end;
        }
    }
}

// As sort_range, with the smaller part of each of the first `deep` levels
// handed to a thread of its own when it is large enough and a spare thread is
// free. Each call runs at most one such thread at a time, and joins it before
// it starts another or returns.
template <typename T>
void parallel_sort_range(T *p, Index left, Index right, int32_t *p_ind, int32_t deep) {
    // Declared first so that it outlives the helper, which sets it last.
    std::atomic<bool> helper_done{true};
    std::jthread helper;
    for (; left < right; --deep) {
        if (deep <= 0) {
            // The same partitions as at every level, without the bookkeeping.
            sort_range(p, left, right, p_ind);
            return;
        }
        const Parts parts = partition(p, left, right, p_ind);
        Index small_left = left;
        Index small_right = parts.first_end;
        if (parts.first_end - left < right - parts.second_start) {
            left = parts.second_start;
        } else {
            small_left = parts.second_start;
            small_right = right;
            right = parts.first_end;
        }
        if (small_right - small_left + 1 >= kMinParallelPart && helper_done.load(std::memory_order_acquire) &&
            claim_thread()) {
            if (helper.joinable()) helper.join();
            helper_done.store(false, std::memory_order_relaxed);
            try {
                helper = std::jthread([=, &helper_done] {
                    parallel_sort_range(p, small_left, small_right, p_ind, deep - 1);
                    helper_done.store(true, std::memory_order_release);
                    release_thread();
                });
                continue;
            } catch (...) {
                // No thread to be had (std::system_error), or no memory for
                // its start (std::bad_alloc): the sorts cannot fail, so the
                // part is sorted here and the slot goes back.
                helper_done.store(true, std::memory_order_relaxed);
                release_thread();
            }
        }
        parallel_sort_range(p, small_left, small_right, p_ind, deep - 1);
    }
}

} // namespace

int veltrax::spare_sort_threads() { return spare_threads().load(); }

void veltrax::set_spare_sort_threads(int spare) { spare_threads().store(spare); }

extern "C" {

void l_qs(int32_t *p, int32_t left, int32_t right, int32_t *p_ind) { sort_range(p, left, right, p_ind); }

void l_quicksort(int32_t *p, int32_t count, int32_t *p_ind) { sort_range(p, 0, Index{count} - 1, p_ind); }

void d_qs(double *p, int32_t left, int32_t right, int32_t *p_ind) { sort_range(p, left, right, p_ind); }

void d_quicksort(double *p, int32_t count, int32_t *p_ind) { sort_range(p, 0, Index{count} - 1, p_ind); }

void l_parallel_qs(int32_t *p, int32_t left, int32_t right, int32_t *p_ind, int32_t deep) {
    parallel_sort_range(p, left, right, p_ind, deep);
}

void l_parallel_quicksort(int32_t *p, int32_t count, int32_t *p_ind) {
    parallel_sort_range(p, 0, Index{count} - 1, p_ind, kEntryDepth);
}

void d_parallel_qs(double *p, int32_t left, int32_t right, int32_t *p_ind, int32_t deep) {
    parallel_sort_range(p, left, right, p_ind, deep);
}

void d_parallel_quicksort(double *p, int32_t count, int32_t *p_ind) {
    parallel_sort_range(p, 0, Index{count} - 1, p_ind, kEntryDepth);
}

} // extern "C"
