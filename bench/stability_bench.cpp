// The stability analysis of a 70 x 70 cloth, as clothsim --stability makes it (cold, 40 Lanczos
// steps on each operator) and as a live display might every few frames (warm, 10 steps).
#include <benchmark/benchmark.h>

#include "analysis/stability.hpp"
#include "model/scene.hpp"
#include "session/keys.hpp"

namespace clothsim {
namespace {

// tablecloth_air_hires after 30 presses of "s": sagging, moving, some springs compressed.
SceneState movingLargeCloth() {
    SceneState state(*findScene("tablecloth_air_hires"));
    for (int k = 0; k < 30; ++k) applyKey(state, 's');
    return state;
}

void analyse(benchmark::State& state, int iterations, StabilityStart start) {
    const SceneState scene = movingLargeCloth();
    StabilityWorkspace workspace;
    workspace.iterations = iterations;
    analyseStability(scene.cloth(), workspace);  // allocates the workspace and gives a warm start
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
        benchmark::DoNotOptimize(analyseStability(scene.cloth(), workspace, start));
    }
    state.counters["springs"] = static_cast<double>(scene.cloth().springCount);
}

BENCHMARK_CAPTURE(analyse, 70x70 / cold / 40, StabilityWorkspace::defaultIterations, StabilityStart::cold)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(analyse, 70x70 / cold / 10, 10, StabilityStart::cold)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(analyse, 70x70 / warm / 10, 10, StabilityStart::warm)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace clothsim
