// Time per step of every scene by the reference step and by the fast path, the fast path on large
// grids against the memory bandwidth the machine gives and by XPBD beside it, and the cost of
// building the largest scene's cloth.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "fast/fast_step.hpp"
#include "methods/method.hpp"
#include "model/cloth.hpp"
#include "model/contact.hpp"
#include "model/scene.hpp"
#include "model/worker_pool.hpp"
#include "session/keys.hpp"
#include "session/measure.hpp"
#include "session/parameters.hpp"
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

// How the fast path steps: with which method and XPBD's sweeps, on which kernels (null: the widest
// this machine runs), on every core where the grid is large enough or on one.
struct FastWay {
    Method method = Method::symplecticEuler;
    int sweeps = 1;
    const FastKernels* kernels = nullptr;
    bool oneThread = false;
};

// The same steps by the fast path.
void fastStep(benchmark::State& state, const Cloth& cloth, float dt, const FastWay& way = {}) {
    FastCloth fast;
    fast.load(cloth);
    FastWorkspace workspace;
    if (way.kernels != nullptr) workspace.kernels = way.kernels;
    if (!way.oneThread) workspace.pool = &everyCore();
    workspace.prepare(fast);
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
        fastAdvance(fast, dt, way.method, 1, workspace, way.sweeps);
        benchmark::DoNotOptimize(fast.position.x.data());
    }
    countSprings(state, cloth);
    state.SetLabel(std::string(workspace.kernels->name) + ", " + std::to_string(workspace.threadsFor(fast)) +
                   " thread(s)");
}

void fastSceneStep(benchmark::State& state, const Scene* scene) {
    fastStep(state, scene->makeCloth(), scene->keyStep);
}

// The hires tablecloth on one thread by each instruction set's kernels: at its own 70 x 70 and its
// own key step, and at 300 x 300 at a key step of a tenth of a millisecond (the step alone of the
// press/... benchmarks below).
void kernelStep(benchmark::State& state, const FastKernels* kernels) {
    const Scene& scene = *findScene("tablecloth_air_hires");
    const auto n = static_cast<int>(state.range(0));
    if (n == scene.rows) {
        fastStep(state, scene.makeCloth(), scene.keyStep, {.kernels = kernels, .oneThread = true});
    } else {
        fastStep(state, atResolution(scene, n).makeCloth(), 1e-4f, {.kernels = kernels, .oneThread = true});
    }
}

// A press of "s" as a session takes it on one thread: the key step by one instruction set's kernels,
// then the cloth's numbers measured, as the studio's session measures them after every step. This
// is the work of a press in the web page, which runs the same session on one thread with WebAssembly
// SIMD's 128-bit vectors; bench/web_speed.js sets the page's figure beside these. The hires
// tablecloth at N x N, at a key step of a tenth of a millisecond, by the method named.
struct SessionPress {
    const FastKernels* kernels;
    const char* method;
};

void sessionPress(benchmark::State& state, SessionPress press) {
    SceneState scene(*findScene("tablecloth_air_hires"));
    setParameter(scene, "resolution", std::to_string(state.range(0)));
    setParameter(scene, "keyStep", "0.0001");
    setParameter(scene, "method", press.method);
    scene.useFastPath(nullptr, press.kernels);
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
        applyKey(scene, 's');
        benchmark::DoNotOptimize(measure(scene));
    }
    state.SetLabel(std::string(press.kernels->name));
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

// The same cloth and step by XPBD with a number of sweeps (xpbd/grid/N/sweeps), beside
// step/grid/N: its ns/spring is a whole step's, its prediction, sweeps, measured residuals and
// velocities, over all the springs.
void xpbdGridStep(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    const Scene scene = atResolution(*findScene("tablecloth_air_hires"), n);
    fastStep(state, scene.makeCloth(), 1e-4f,
             {.method = Method::xpbd, .sweeps = static_cast<int>(state.range(1))});
}

// The same cloth at 1000 x 1000 by symplectic Euler on two threads, without the ground and the
// sphere (contact/grid/1000/0) and with them: what contact adds to a step. The sphere, 1 m across the
// middle, stands 0.1 m through the cloth, so that about one particle in a hundred touches it from
// the first step on; the ground lies 0.3 m below the cloth (.../1), or at it, less the thickness,
// so that every particle lies on it (.../2).
void contactGridStep(benchmark::State& state) {
    static WorkerPool twoThreads(2);
    const auto n = static_cast<int>(state.range(0));
    const Scene scene = atResolution(*findScene("tablecloth_air_hires"), n);
    Cloth cloth = scene.makeCloth();
    if (state.range(1) != 0) {
        Obstacles& o = cloth.obstacles;
        o.ground = true;
        o.thickness = 0.01f;
        o.groundHeight = state.range(1) == 1 ? cloth.height - 0.3f : cloth.height - o.thickness;
        o.sphereRadius = 1.0f;
        o.sphereCentre = Vector3(3.5f, cloth.height - 0.9f, 3.5f);
        o.friction = 0.5f;
    }
    FastCloth fast;
    fast.load(cloth);
    FastWorkspace workspace;
    workspace.pool = &twoThreads;
    workspace.prepare(fast);
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
        fastAdvance(fast, 1e-4f, Method::symplecticEuler, 1, workspace);
        benchmark::DoNotOptimize(fast.position.x.data());
    }
    state.SetLabel(std::string(workspace.kernels->name) + ", " + std::to_string(workspace.threadsFor(fast)) +
                   " thread(s)");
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
                                     kernels)
            ->Arg(70)
            ->Arg(300);
        for (const char* method : {"symplectic-euler", "implicit-euler"}) {
            benchmark::RegisterBenchmark(
                ("press/" + std::string(method) + "/" + std::string(kernels->name)).c_str(), sessionPress,
                SessionPress{kernels, method})
                ->Arg(300)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RegisterBenchmark("step/grid", gridStep)
        ->Arg(70)
        ->Arg(100)
        ->Arg(300)
        ->Arg(1000)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("xpbd/grid", xpbdGridStep)
        ->ArgsProduct({{70, 1000}, {1, 10}})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("contact/grid", contactGridStep)
        ->ArgsProduct({{1000}, {0, 1, 2}})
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
