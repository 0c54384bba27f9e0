// Micro-benchmarks of the two per-record loops that bound whole-run speed:
// the header update's summary of the records and the filter's range test.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "las_builder.h"
#include "point_summary.h"
#include "record_filter.h"

namespace {

std::vector<unsigned char> records(uint8_t format, std::size_t n) {
    std::mt19937 rng(7);
    lasfix::LasFile file;
    file.header.format = format;
    file.points.resize(n);
    for (lasfix::Point &p : file.points) {
        p.x = static_cast<int32_t>(rng() % 100000);
        p.y = static_cast<int32_t>(rng() % 100000);
        p.z = static_cast<int32_t>(rng() % 5000);
        p.bitfield = static_cast<uint8_t>(1 + rng() % 3);
        p.classification = static_cast<uint8_t>(rng() % 7);
        p.intensity = static_cast<uint16_t>(rng());
    }
    return lasfix::record_bytes(file);
}

template <std::size_t Length, uint8_t Format>
void summarize(benchmark::State &state) {
    const std::size_t n = 1 << 20;
    const auto bytes = records(Format, n);
    for (auto _ : state) {
        veltrax::PointSummary summary;
        veltrax::summarize_records<Length>(bytes.data(), n, summary);
        benchmark::DoNotOptimize(summary);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(summarize<20, 0>)->Name("summarize/format0");
BENCHMARK(summarize<28, 1>)->Name("summarize/format1");
BENCHMARK(summarize<26, 2>)->Name("summarize/format2");
BENCHMARK(summarize<34, 3>)->Name("summarize/format3");

// The filter's loop for one record length and attribute over a block of the
// size the program maps, with a range that keeps about a third of it: the
// retained records are gathered in a second buffer, as from a mapped input.
template <std::size_t Length, uint8_t Format, int AttrID, int Min, int Max>
void keep_in_range(benchmark::State &state) {
    const std::size_t n = 4096;
    const auto source = records(Format, n);
    std::vector<unsigned char> gathered(source.size());
    // Bounds the compiler cannot see, as on the command line.
    double min = Min, max = Max;
    benchmark::DoNotOptimize(min);
    benchmark::DoNotOptimize(max);
    for (auto _ : state)
        benchmark::DoNotOptimize(tamsift::keep_in_range<Length, AttrID>(source.data(), n, gathered.data(), min, max));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

// The count that comes first after a block kept whole.
template <std::size_t Length, uint8_t Format, int AttrID, int Min, int Max>
void count_in_range(benchmark::State &state) {
    const std::size_t n = 4096;
    const auto source = records(Format, n);
    double min = Min, max = Max;
    benchmark::DoNotOptimize(min);
    benchmark::DoNotOptimize(max);
    for (auto _ : state) benchmark::DoNotOptimize(tamsift::count_in_range<Length, AttrID>(source.data(), n, min, max));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

BENCHMARK(keep_in_range<20, 0, 1, 0, 33000>)->Name("keep_in_range/format0/X");
BENCHMARK(keep_in_range<20, 0, 4, 0, 22000>)->Name("keep_in_range/format0/intensity");
BENCHMARK(keep_in_range<20, 0, 5, 1, 1>)->Name("keep_in_range/format0/return_number");
BENCHMARK(keep_in_range<20, 0, 9, 2, 3>)->Name("keep_in_range/format0/classification");
BENCHMARK(keep_in_range<20, 0, 9, 0, 255>)->Name("keep_in_range/format0/classification_all");
BENCHMARK(keep_in_range<28, 1, 13, 0, 1>)->Name("keep_in_range/format1/gps_time");
BENCHMARK(keep_in_range<28, 1, 9, 2, 3>)->Name("keep_in_range/format1/classification");
BENCHMARK(keep_in_range<26, 2, 9, 2, 3>)->Name("keep_in_range/format2/classification");
BENCHMARK(keep_in_range<34, 3, 9, 2, 3>)->Name("keep_in_range/format3/classification");
BENCHMARK(keep_in_range<34, 3, 3, 0, 1700>)->Name("keep_in_range/format3/Z");
BENCHMARK(count_in_range<20, 0, 9, 0, 255>)->Name("count_in_range/format0/classification_all");
BENCHMARK(count_in_range<34, 3, 9, 0, 255>)->Name("count_in_range/format3/classification_all");

} // namespace

BENCHMARK_MAIN();
