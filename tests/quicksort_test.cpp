// The index-carrying quicksorts: order, index movement, edge ranges, stack
// depth, and the depth-limited members against the plain ones.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "Veltrax_LiDAR.h"
#include "reference_sort.h"
#include "test_support.h"

using testsupport::run_in_child;

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

template <typename T>
using CountSort = void (*)(T *, int32_t, int32_t *);

template <typename T>
struct Member {
    const char *name;
    CountSort<T> sort;
};

const Member<int32_t> kIntMembers[] = {{"l_quicksort", l_quicksort}, {"l_parallel_quicksort", l_parallel_quicksort}};
const Member<double> kDoubleMembers[] = {{"d_quicksort", d_quicksort}, {"d_parallel_quicksort", d_parallel_quicksort}};

template <typename T>
struct Sorted {
    std::vector<T> p;
    std::vector<int32_t> p_ind;
};

// Sorts `values` with the index array 0, 1, 2, ... alongside.
template <typename T>
Sorted<T> sort_with(CountSort<T> sort, std::vector<T> values) {
    std::vector<int32_t> p_ind(values.size());
    std::iota(p_ind.begin(), p_ind.end(), 0);
    sort(values.data(), static_cast<int32_t>(values.size()), p_ind.data());
    return {std::move(values), std::move(p_ind)};
}

// Equal as bit patterns, so that arrays holding NaN compare too.
template <typename T>
bool same_bits(const Sorted<T> &a, const Sorted<T> &b) {
    return a.p.size() == b.p.size() && std::memcmp(a.p.data(), b.p.data(), a.p.size() * sizeof(T)) == 0 &&
           a.p_ind == b.p_ind;
}

// p[k] is the value that stood at p_ind[k], and p_ind is a permutation.
template <typename T>
void expect_indices_follow_values(const std::vector<T> &before, const Sorted<T> &after) {
    ASSERT_EQ(after.p.size(), before.size());
    std::vector<bool> seen(before.size());
    for (std::size_t k = 0; k < before.size(); ++k) {
        const int32_t from = after.p_ind[k];
        ASSERT_TRUE(from >= 0 && static_cast<std::size_t>(from) < before.size() && !seen[from]) << "at " << k;
        seen[from] = true;
        ASSERT_EQ(std::memcmp(&after.p[k], &before[from], sizeof(T)), 0) << "at " << k;
    }
}

struct Example {
    const char *name;
    std::vector<int32_t> values, sorted, p_ind;
};

const Example kExamples[] = {
    {"three distinct", {3, 1, 2}, {1, 2, 3}, {1, 2, 0}},
    {"eight with repeats", {5, 1, 4, 1, 5, 9, 2, 6}, {1, 1, 2, 4, 5, 5, 6, 9}, {3, 1, 6, 2, 4, 0, 7, 5}},
    {"three equal", {7, 7, 7}, {7, 7, 7}, {2, 1, 0}},
    {"two descending", {2, 1}, {1, 2}, {1, 0}},
    {"two ascending", {1, 2}, {1, 2}, {0, 1}},
    {"one", {4}, {4}, {0}},
    {"none", {}, {}, {}},
    {"signed extremes", {-3, 7, -3, 0, kMax, kMin}, {kMin, -3, -3, 0, 7, kMax}, {5, 2, 0, 3, 1, 4}},
};

template <typename T>
std::vector<T> as(const std::vector<int32_t> &values) {
    return std::vector<T>(values.begin(), values.end());
}

TEST(IndexSorts, give_the_worked_examples_in_every_member) {
    for (const Example &example : kExamples) {
        for (const auto &member : kIntMembers) {
            SCOPED_TRACE(std::string(member.name) + ": " + example.name);
            const Sorted<int32_t> result = sort_with(member.sort, example.values);
            EXPECT_EQ(result.p, example.sorted);
            EXPECT_EQ(result.p_ind, example.p_ind);
        }
        for (const auto &member : kDoubleMembers) {
            SCOPED_TRACE(std::string(member.name) + ": " + example.name);
            const Sorted<double> result = sort_with(member.sort, as<double>(example.values));
            EXPECT_EQ(result.p, as<double>(example.sorted));
            EXPECT_EQ(result.p_ind, example.p_ind);
        }
    }
}

template <typename T>
using RangeSort = void (*)(T *, int32_t, int32_t, int32_t *);

template <typename T>
struct RangeMember {
    const char *name;
    RangeSort<T> sort;
};

const RangeMember<int32_t> kIntRangeMembers[] = {
    {"l_qs", l_qs},
    {"l_parallel_qs",
     [](int32_t *p, int32_t left, int32_t right, int32_t *p_ind) { l_parallel_qs(p, left, right, p_ind, 15); }},
};
const RangeMember<double> kDoubleRangeMembers[] = {
    {"d_qs", d_qs},
    {"d_parallel_qs",
     [](double *p, int32_t left, int32_t right, int32_t *p_ind) { d_parallel_qs(p, left, right, p_ind, 15); }},
};

template <typename T>
void expect_sorts_only_the_range(const RangeMember<T> &member) {
    SCOPED_TRACE(member.name);
    std::vector<T> p = as<T>({9, 3, 1, 2, 0});
    std::vector<int32_t> p_ind = {0, 1, 2, 3, 4};
    member.sort(p.data(), 1, 3, p_ind.data());
    EXPECT_EQ(p, as<T>({9, 1, 2, 3, 0}));
    EXPECT_EQ(p_ind, (std::vector<int32_t>{0, 2, 3, 1, 4}));
}

TEST(IndexSorts, sort_only_the_given_inclusive_range) {
    for (const auto &member : kIntRangeMembers) expect_sorts_only_the_range(member);
    for (const auto &member : kDoubleRangeMembers) expect_sorts_only_the_range(member);
}

TEST(IndexSorts, read_nothing_for_an_empty_range) {
    // No array at all: any element read would fault.
    const std::pair<int32_t, int32_t> ranges[] = {{5, 4}, {0, -1}, {kMax, kMin}};
    for (const auto &[left, right] : ranges) {
        for (const auto &member : kIntRangeMembers) member.sort(nullptr, left, right, nullptr);
        for (const auto &member : kDoubleRangeMembers) member.sort(nullptr, left, right, nullptr);
    }
    for (const int32_t count : {0, -1, kMin}) {
        for (const auto &member : kIntMembers) member.sort(nullptr, count, nullptr);
        for (const auto &member : kDoubleMembers) member.sort(nullptr, count, nullptr);
    }
}

// Reaches positions near the largest 32-bit index through a base pointer
// placed that far below a small array; only the array itself is touched.
template <typename T>
T *based_below(T *array, int32_t first) {
    return reinterpret_cast<T *>(reinterpret_cast<std::uintptr_t>(array) - sizeof(T) * std::uintptr_t(first));
}

template <typename T>
void expect_sorts_at_the_top_of_the_index_space(const RangeMember<T> &member) {
    SCOPED_TRACE(member.name);
    constexpr int32_t left = kMax - 4;
    std::vector<T> p = as<T>({4, 2, 5, 1, 3});
    std::vector<int32_t> p_ind = {0, 1, 2, 3, 4};
    member.sort(based_below(p.data(), left), left, kMax, based_below(p_ind.data(), left));
    EXPECT_EQ(p, as<T>({1, 2, 3, 4, 5}));
    EXPECT_EQ(p_ind, (std::vector<int32_t>{3, 1, 4, 0, 2}));
}

TEST(IndexSorts, sort_a_range_that_ends_at_the_largest_index) {
    for (const auto &member : kIntRangeMembers) expect_sorts_at_the_top_of_the_index_space(member);
    for (const auto &member : kDoubleRangeMembers) expect_sorts_at_the_top_of_the_index_space(member);
}

// Random values from a small set: long runs of equal values everywhere.
template <typename T>
std::vector<T> random_with_duplicates(std::size_t count, int distinct, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> draw(-distinct / 2, distinct - distinct / 2 - 1);
    std::vector<T> values(count);
    for (T &value : values) value = static_cast<T>(draw(rng));
    return values;
}

template <typename T>
std::vector<std::pair<const char *, std::vector<T>>> shaped_inputs() {
    constexpr std::size_t n = 100'000;
    std::vector<T> ascending(n);
    std::iota(ascending.begin(), ascending.end(), T(0));
    return {
        {"many duplicates", random_with_duplicates<T>(n, 50, 1)},
        {"all equal", std::vector<T>(n, T(7))},
        {"ascending", ascending},
        {"descending", std::vector<T>(ascending.rbegin(), ascending.rend())},
    };
}

template <typename T, typename Members>
void expect_sorted_with_indices(const Members &members) {
    for (const auto &[shape, values] : shaped_inputs<T>()) {
        for (const auto &member : members) {
            SCOPED_TRACE(std::string(member.name) + ": " + shape);
            const Sorted<T> result = sort_with(member.sort, values);
            EXPECT_TRUE(std::is_sorted(result.p.begin(), result.p.end()));
            expect_indices_follow_values(values, result);
        }
    }
}

TEST(IndexSorts, sort_runs_and_ordered_input_with_each_index_beside_its_value) {
    expect_sorted_with_indices<int32_t>(kIntMembers);
    expect_sorted_with_indices<double>(kDoubleMembers);
}

template <typename T, typename Members>
void expect_the_reference_sort(const Members &members) {
    const std::vector<T> values = random_with_duplicates<T>(5000, 40, 5);
    Sorted<T> reference{values, std::vector<int32_t>(values.size())};
    std::iota(reference.p_ind.begin(), reference.p_ind.end(), 0);
    lasfix::reference_qs(reference.p.data(), 0, static_cast<int64_t>(values.size()) - 1, reference.p_ind.data());
    for (const auto &member : members) {
        SCOPED_TRACE(member.name);
        EXPECT_TRUE(same_bits(sort_with(member.sort, values), reference));
    }
}

TEST(IndexSorts, make_exactly_the_documented_exchanges) {
    expect_the_reference_sort<int32_t>(kIntMembers);
    expect_the_reference_sort<double>(kDoubleMembers);
}

TEST(IndexSorts, permute_an_array_holding_nan_and_return) {
    std::vector<double> values = random_with_duplicates<double>(100'000, 1000, 2);
    for (std::size_t k = 0; k < values.size(); k += 37) values[k] = std::nan("");
    values[values.size() / 2] = std::nan(""); // the first pivot
    const Sorted<double> plain = sort_with(d_quicksort, values);
    expect_indices_follow_values(values, plain);
    EXPECT_TRUE(same_bits(sort_with(d_parallel_quicksort, values), plain));
}

// The input that drives the middle pivot to its worst case at every level: the
// middle element of each remaining range is its largest, so each partition
// splits off one element. Built by playing the partitions on positions: the
// element at the middle of the first k positions gets the largest value not
// yet given, k - 1, and then changes place with the last of them.
std::vector<int32_t> middle_pivot_worst_case(int32_t count) {
    std::vector<int32_t> origin(count);
    std::iota(origin.begin(), origin.end(), 0);
    std::vector<int32_t> values(count);
    for (int32_t k = count; k >= 1; --k) {
        const int32_t middle = (k - 1) / 2;
        values[origin[middle]] = k - 1;
        std::swap(origin[middle], origin[k - 1]);
    }
    return values;
}

template <typename Body>
void *run_body(void *body) {
    return reinterpret_cast<void *>(static_cast<std::intptr_t>((*static_cast<Body *>(body))()));
}

// The status that `body` returns when run on a thread with a 256 KiB stack, in
// a child process so that an overflow fails the case instead of the test run.
template <typename Body>
int on_small_stack(Body body) {
    const testsupport::ChildResult result = run_in_child([&] {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, 256 * 1024);
        pthread_t thread;
        if (pthread_create(&thread, &attr, run_body<Body>, &body) != 0) return 2;
        void *status = nullptr;
        pthread_join(thread, &status);
        return static_cast<int>(reinterpret_cast<std::intptr_t>(status));
    });
    return result.status;
}

TEST(IndexSorts, nest_no_deeper_than_log2_of_the_count_on_the_worst_case_input) {
    // Nesting into the first part on this input takes one stack frame per
    // element, far more than 256 KiB hold. The work is quadratic, which keeps
    // the count modest.
    constexpr int32_t count = 1 << 14;
    const std::vector<int32_t> worst = middle_pivot_worst_case(count);
    std::vector<int32_t> ascending(count);
    std::iota(ascending.begin(), ascending.end(), 0);
    const auto expect_sorted_on_small_stack = [](const auto &member, const auto &values, const auto &sorted) {
        SCOPED_TRACE(member.name);
        EXPECT_EQ(on_small_stack([&] { return sort_with(member.sort, values).p == sorted ? 0 : 1; }), 0);
    };
    for (const auto &member : kIntMembers) expect_sorted_on_small_stack(member, worst, ascending);
    for (const auto &member : kDoubleMembers)
        expect_sorted_on_small_stack(member, as<double>(worst), as<double>(ascending));
}

template <typename T>
using DepthLimitedSort = void (*)(T *, int32_t, int32_t, int32_t *, int32_t);

template <typename T>
Sorted<T> sort_whole_range_with(DepthLimitedSort<T> sort, std::vector<T> values, int32_t deep) {
    std::vector<int32_t> p_ind(values.size());
    std::iota(p_ind.begin(), p_ind.end(), 0);
    sort(values.data(), 0, static_cast<int32_t>(values.size()) - 1, p_ind.data(), deep);
    return {std::move(values), std::move(p_ind)};
}

TEST(IndexSorts, depth_limited_members_match_the_plain_ones_beyond_the_depth_budget) {
    // A million elements with long runs of equal values: the budget runs out
    // long before the ranges do, and the top levels are large enough to be
    // sorted on threads of their own.
    constexpr std::size_t n = 1 << 20;
    const std::vector<int32_t> ints = random_with_duplicates<int32_t>(n, 1000, 3);
    const std::vector<double> doubles = random_with_duplicates<double>(n, 1000, 4);
    const Sorted<int32_t> plain_ints = sort_with(l_quicksort, ints);
    const Sorted<double> plain_doubles = sort_with(d_quicksort, doubles);
    EXPECT_TRUE(same_bits(sort_with(l_parallel_quicksort, ints), plain_ints));
    EXPECT_TRUE(same_bits(sort_with(d_parallel_quicksort, doubles), plain_doubles));
    for (const int32_t deep : {kMin, -1, 0, 1, 2, 40, kMax}) {
        SCOPED_TRACE("deep " + std::to_string(deep));
        EXPECT_TRUE(same_bits(sort_whole_range_with(l_parallel_qs, ints, deep), plain_ints));
        EXPECT_TRUE(same_bits(sort_whole_range_with(d_parallel_qs, doubles, deep), plain_doubles));
    }
}

} // namespace
