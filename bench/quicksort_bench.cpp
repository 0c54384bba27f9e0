// Plain against depth-limited index-carrying quicksort on 10 million random
// values, with std::sort of value/index pairs as a reference. Wall-clock time:
// the depth-limited sorts work on several threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

#include "Veltrax_LiDAR.h"

namespace {

constexpr int32_t kCount = 10'000'000;

// The same values for every run of every benchmark of one element type.
template <typename T>
const std::vector<T> &random_values() {
    static const std::vector<T> values = [] {
        std::mt19937_64 rng(20240501);
        std::vector<T> v(kCount);
        if constexpr (std::is_integral_v<T>) {
            std::uniform_int_distribution<T> draw(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
            for (T &x : v) x = draw(rng);
        } else {
            std::uniform_real_distribution<T> draw(-1e6, 1e6);
            for (T &x : v) x = draw(rng);
        }
        return v;
    }();
    return values;
}

template <typename T>
void index_sort(benchmark::State &state, void (*sort)(T *, int32_t, int32_t *)) {
    std::vector<T> p(kCount);
    std::vector<int32_t> p_ind(kCount);
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(random_values<T>().begin(), random_values<T>().end(), p.begin());
        std::iota(p_ind.begin(), p_ind.end(), 0);
        state.ResumeTiming();
        sort(p.data(), kCount, p_ind.data());
        benchmark::ClobberMemory();
    }
}

template <typename T>
void pair_sort(benchmark::State &state) {
    std::vector<std::pair<T, int32_t>> pairs(kCount);
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<T> &values = random_values<T>();
        for (int32_t k = 0; k < kCount; ++k) pairs[k] = {values[k], k};
        state.ResumeTiming();
        std::sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        benchmark::ClobberMemory();
    }
}

void configure(benchmark::internal::Benchmark *b) { b->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1); }

} // namespace

int main(int argc, char **argv) {
    configure(benchmark::RegisterBenchmark("int32/plain", index_sort<int32_t>, l_quicksort));
    configure(benchmark::RegisterBenchmark("int32/depth_limited", index_sort<int32_t>, l_parallel_quicksort));
    configure(benchmark::RegisterBenchmark("int32/std_sort_pairs", pair_sort<int32_t>));
    configure(benchmark::RegisterBenchmark("double/plain", index_sort<double>, d_quicksort));
    configure(benchmark::RegisterBenchmark("double/depth_limited", index_sort<double>, d_parallel_quicksort));
    configure(benchmark::RegisterBenchmark("double/std_sort_pairs", pair_sort<double>));

    // Defaults for a shared, noisy machine: repetitions of the benchmarks
    // interleaved, so that a busy spell falls on all of them alike, and
    // reported by their medians. Flags given on the command line come later
    // and win.
    char repetitions[] = "--benchmark_repetitions=15";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    std::vector<char *> args(argv, argv + argc);
    args.insert(args.begin() + 1, {repetitions, interleave, aggregates});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
