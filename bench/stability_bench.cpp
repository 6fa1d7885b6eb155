// The stability analysis of a 70 x 70 cloth on a subspace (40 Lanczos steps on each operator); of
// two 11 x 11 scenes after four corner moves, the tablecloth analysed whole and the falling cloth,
// with more free particles, on a subspace; and the cold start of clothsim tablecloth --set
// resolution=1000 --stability: a fresh workspace, its time and the memory it adds to the built
// cloth's.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "model/worker_pool.hpp"
#include "session/parameters.hpp"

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

void analyse(benchmark::State& state, const SceneState& scene) {
    StabilityWorkspace workspace;
    analyseStability(scene.cloth(), workspace);  // allocates the workspace
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
        benchmark::DoNotOptimize(analyseStability(scene.cloth(), workspace));
    }
    state.counters["springs"] = static_cast<double>(scene.cloth().springCount);
}

void subspace(benchmark::State& state) { analyse(state, movingLargeCloth()); }

// An 11 x 11 scene after four corner moves.
void cornerMoved(benchmark::State& state, const char* name) {
    SceneState scene(*findScene(name));
    for (int k = 0; k < 4; ++k) applyKey(scene, 'h');
    analyse(state, scene);
}

// The largest resident set so far, in bytes.
double peakResident() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

// Every iteration a new workspace, as a new cloth gets. Counters: the workspace's bytes, and how far
// the first analysis raised the peak resident set above the built cloth's (nothing that ran before
// in this process may have passed that).
void coldStart(benchmark::State& state, int threads) {
    SceneState scene(*findScene("tablecloth"));
    setParameter(scene, "resolution", "1000");
    WorkerPool pool(threads);
    const double before = peakResident();
    double bytes = 0.0;
    {
        StabilityWorkspace first;
        first.pool = threads > 1 ? &pool : nullptr;
        analyseStability(scene.cloth(), first);
        bytes = static_cast<double>(first.bytes());
    }
    const double added = peakResident() - before;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
        StabilityWorkspace workspace;
        workspace.pool = threads > 1 ? &pool : nullptr;
        benchmark::DoNotOptimize(analyseStability(scene.cloth(), workspace));
    }
    state.counters["workspace_MB"] = bytes / 1e6;
    state.counters["peak_added_MB"] = added / 1e6;
}

BENCHMARK_CAPTURE(coldStart, 1000x1000 / one thread, 1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(coldStart, 1000x1000 / two threads, 2)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK(subspace)->Name("analyse/70x70 subspace")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cornerMoved, tablecloth analysed whole, "tablecloth")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cornerMoved, falling_cloth on a subspace, "falling_cloth")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace clothsim
