// Time per step of every scene by the reference step and by the fast path, the fast path on large
// grids against the memory bandwidth the machine gives, and the cost of building the largest
// scene's cloth.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "fast/fast_step.hpp"
#include "model/cloth.hpp"
#include "model/scene.hpp"
#include "model/worker_pool.hpp"
#include "session/resolution.hpp"

namespace clothsim {
namespace {

WorkerPool& everyCore() {
    static WorkerPool pool(static_cast<int>(std::max(1U, std::thread::hardware_concurrency())));
    return pool;
}

void countSprings(benchmark::State& state, const Cloth& cloth) {
    state.counters["springs/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * cloth.springCount, benchmark::Counter::kIsRate);
    state.counters["ns/spring"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * cloth.springCount * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The key "s" step of one scene by Cloth::step. The cloth starts at rest and is stepped again and
// again; the coarse scenes stay stable at that step, so the numbers stay finite.
void referenceStep(benchmark::State& state, const Scene* scene) {
    Cloth cloth = scene->makeCloth();
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
        cloth.step(scene->keyStep);
        benchmark::DoNotOptimize(cloth.particles[0][0].position);
    }
    countSprings(state, cloth);
}

// The same steps by the fast path with the given kernels (the widest this machine runs by default),
// on every core where the grid is large enough, or on one.
void fastStep(benchmark::State& state, const Cloth& cloth, float dt, const FastKernels* kernels = nullptr,
              bool oneThread = false) {
    FastCloth fast;
    fast.load(cloth);
    FastWorkspace workspace;
    if (kernels != nullptr) workspace.kernels = kernels;
    if (!oneThread) workspace.pool = &everyCore();
    workspace.prepare(fast);
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
        fastAdvance(fast, dt, Method::symplecticEuler, 1, workspace);
        benchmark::DoNotOptimize(fast.position.x.data());
    }
    countSprings(state, cloth);
    state.SetLabel(std::string(workspace.kernels->name) + ", " + std::to_string(workspace.threadsFor(fast)) +
                   " thread(s)");
}

void fastSceneStep(benchmark::State& state, const Scene* scene) {
    fastStep(state, scene->makeCloth(), scene->keyStep);
}

// The hires tablecloth on one thread by each instruction set's kernels.
void kernelStep(benchmark::State& state, const FastKernels* kernels) {
    const Scene& scene = *findScene("tablecloth_air_hires");
    fastStep(state, scene.makeCloth(), scene.keyStep, kernels, true);
}

// Bytes a symplectic Euler step of the fast path reads and writes per particle, at least: position,
// velocity, mass, pin and four rest lengths read; position, velocity, acceleration, force, delta
// and drag direction written (each write also reads its cache line first).
constexpr double bytesPerParticle = 4.0 * (3 + 3 + 1 + 1 + 4) + 2 * 4.0 * (3 * 6);

// The hires tablecloth (a 7 x 7 cloth on its table, air drag) at N x N particles, at a key step
// of a tenth of a millisecond, which holds it up to the largest grid.
void gridStep(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    const Scene scene = atResolution(*findScene("tablecloth_air_hires"), n);
    const Cloth cloth = scene.makeCloth();
    fastStep(state, cloth, 1e-4f);
    state.counters["bytes/step"] = bytesPerParticle * n * n;
    state.counters["bytes/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * bytesPerParticle * n * n, benchmark::Counter::kIsRate);
}

// What the memory gives: every core adds a 64 MB array into another, far beyond any cache; bytes
// counted as read twice (the target's line is read before it is written) and written once.
void memoryBandwidth(benchmark::State& state) {
    constexpr std::size_t floats = std::size_t{16} << 20;
    WorkerPool& pool = everyCore();
    std::vector<std::vector<float>> from(static_cast<std::size_t>(pool.threads()),
                                         std::vector<float>(floats, 1.0f));
    std::vector<std::vector<float>> to(from.size(), std::vector<float>(floats, 0.0f));
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
        pool.run(pool.threads(), [&](int part) {
            const auto p = static_cast<std::size_t>(part);
            float* target = to[p].data();
            const float* source = from[p].data();
            for (std::size_t k = 0; k < floats; ++k) target[k] += source[k];
        });
        benchmark::DoNotOptimize(to[0].data());
    }
    state.counters["bytes/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 3.0 * 4.0 * floats * static_cast<double>(from.size()),
        benchmark::Counter::kIsRate);
}

void buildLargeCloth(benchmark::State& state) {
    const Scene& scene = *findScene("tablecloth_air_hires");
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
        Cloth cloth = scene.makeCloth();
        benchmark::DoNotOptimize(cloth.springs.data());
    }
    state.counters["springs/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * scene.springCount, benchmark::Counter::kIsRate);
}

const bool registered = [] {
    for (const Scene& scene : allScenes()) {
        // Real time: the fast path's second thread does not show in the main thread's CPU time.
        benchmark::RegisterBenchmark(("reference/" + std::string(scene.name)).c_str(), referenceStep, &scene)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("step/" + std::string(scene.name)).c_str(), fastSceneStep, &scene)
            ->UseRealTime();
    }
    for (const FastKernels* kernels : availableKernels()) {
        benchmark::RegisterBenchmark(("step/kernels/" + std::string(kernels->name)).c_str(), kernelStep,
                                     kernels);
    }
    benchmark::RegisterBenchmark("step/grid", gridStep)
        ->Arg(70)
        ->Arg(100)
        ->Arg(300)
        ->Arg(1000)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("memory/bandwidth", memoryBandwidth)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("build/70x70", buildLargeCloth);
    return true;
}();

}  // namespace
}  // namespace clothsim
