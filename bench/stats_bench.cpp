// What the studio measures besides the step: the energies after every step, and the strain of
// every cell in every frame coloured by strain, on the largest cloth.
#include <benchmark/benchmark.h>

#include <vector>

#include "analysis/stats.hpp"
#include "model/scene.hpp"

namespace clothsim {
namespace {

// A cloth some way into its run, so that springs are stretched unevenly.
Cloth movedLargeCloth() {
    const Scene& scene = *findScene("tablecloth_air_hires");
    Cloth cloth = scene.makeCloth();
    for (int n = 0; n < 50; ++n) cloth.step(scene.keyStep);
    return cloth;
}

void measureLargeCloth(benchmark::State& state) {
    const Cloth cloth = movedLargeCloth();
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
        benchmark::DoNotOptimize(measure(cloth));
    }
    state.counters["springs/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * cloth.springCount, benchmark::Counter::kIsRate);
}

void cellStrainsOfLargeCloth(benchmark::State& state) {
    const Cloth cloth = movedLargeCloth();
    std::vector<float> cells;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
        measureCellStrains(cloth, cells);
        benchmark::DoNotOptimize(cells.data());
    }
    state.counters["springs/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * cloth.springCount, benchmark::Counter::kIsRate);
}

BENCHMARK(measureLargeCloth)->Name("measure/70x70");
BENCHMARK(cellStrainsOfLargeCloth)->Name("cellStrains/70x70");

}  // namespace
}  // namespace clothsim
