// The helper threads of the depth-limited quicksorts: a helper that cannot be
// started leaves its part to the calling thread and gives its slot back, and
// the number of helpers follows the processors the process may use.
//
// Linked with the toolkit's objects, whose allocations go through the
// replacement operator new below: it fails while `g_fail_allocations` is set.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <numeric>
#include <random>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#include "Veltrax_LiDAR.h"
#include "sort_threads.h"
#include "test_support.h"

namespace {
std::atomic<bool> g_fail_allocations{false};
} // namespace

void *operator new(std::size_t size) {
    if (g_fail_allocations.load()) throw std::bad_alloc();
    if (void *p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace {

using testsupport::run_in_child;

template <typename T>
std::vector<T> values_with_duplicates(std::size_t n) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> draw(-500, 499);
    std::vector<T> values(n);
    for (T &value : values) value = static_cast<T>(draw(rng));
    return values;
}

// Whether the parallel member, run while every allocation fails, gives the
// plain member's result.
template <typename T>
bool matches_plain_without_memory(void (*plain)(T *, int32_t, int32_t *), void (*parallel)(T *, int32_t, int32_t *)) {
    std::vector<T> expected = values_with_duplicates<T>(1 << 18), got = expected;
    std::vector<int32_t> expected_ind(expected.size()), got_ind(expected.size());
    std::iota(expected_ind.begin(), expected_ind.end(), 0);
    std::iota(got_ind.begin(), got_ind.end(), 0);
    plain(expected.data(), static_cast<int32_t>(expected.size()), expected_ind.data());
    g_fail_allocations = true;
    parallel(got.data(), static_cast<int32_t>(got.size()), got_ind.data());
    g_fail_allocations = false;
    return got == expected && got_ind == expected_ind;
}

// A thread's start allocates; when that fails, the sort goes on on the
// calling thread, and the slot it had claimed is free again afterwards.
TEST(SortThreads, a_helper_that_cannot_start_leaves_the_sort_whole_and_its_slot_free) {
    const auto body = [] {
        veltrax::set_spare_sort_threads(3);
        if (!matches_plain_without_memory<int32_t>(l_quicksort, l_parallel_quicksort)) return 1;
        if (!matches_plain_without_memory<double>(d_quicksort, d_parallel_quicksort)) return 2;
        return veltrax::spare_sort_threads() == 3 ? 0 : 3;
    };
    // In a child where there is fork, so that a process ended by the sort
    // fails this case only; Windows's run_in_child serves the toolkit's DLL.
    EXPECT_EQ(testsupport::kWindows ? body() : run_in_child(body).status, 0) << "1, 2: a result differs; 3: a slot was not given back; else the process ended";
}

// Pinned to one processor, the process starts no helper at all.
TEST(SortThreads, the_budget_is_the_processors_the_process_may_use) {
#if defined(__linux__)
    const auto result = run_in_child([] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) != 0) return 2;
        int first = 0;
        while (!CPU_ISSET(first, &set)) ++first;
        CPU_ZERO(&set);
        CPU_SET(first, &set);
        if (sched_setaffinity(0, sizeof set, &set) != 0) return 2;
        return veltrax::spare_sort_threads() == 0 ? 0 : 1;
    });
    if (result.status == 2) GTEST_SKIP() << "the affinity mask cannot be set here";
    EXPECT_EQ(result.status, 0) << "helpers allowed on one processor";
#else
    GTEST_SKIP() << "sets the affinity mask through Linux's sched_setaffinity";
#endif
}

} // namespace
