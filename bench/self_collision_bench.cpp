// Self-collision on a 300 x 300 cloth lying folded in two, its upper half a little closer to the
// lower than the thickness (the spacing): one pass (the hash built, every particle's pairs found and
// resolved) and the whole resolve, passes until no overlap is left, both on two threads; beside
// them one sub-step of symplectic Euler of the same grid on two threads, the cost a pass is
// measured against.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "fast/fast_step.hpp"
#include "model/scene.hpp"
#include "model/self_collision.hpp"
#include "model/worker_pool.hpp"
#include "session/keys.hpp"
#include "session/parameters.hpp"
#include "session/resolution.hpp"
#include "session/scene_state.hpp"

namespace clothsim {
namespace {

constexpr int side = 300;

WorkerPool& twoThreads() {
    static WorkerPool pool(2);
    return pool;
}

// The hires tablecloth at 300 x 300, unpinned, folded along its middle row: the rows past it lie
// upside down over the first half, 0.9 thickness above it, a thickness of `percent` % of the
// spacing.
FastCloth foldedCloth(long percent) {
    Scene scene = atResolution(*findScene("tablecloth_air_hires"), side);
    scene.parameters.setup.pin = {PinRule::Kind::square, 1, 0};
    const Cloth cloth = scene.makeCloth();
    FastCloth fast;
    fast.load(cloth);
    fast.obstacles.selfCollision = true;
    fast.obstacles.thickness = fast.spacing * static_cast<float>(percent) / 100.0f;
    fast.obstacles.friction = 0.5f;
    const float gap = 0.9f * fast.obstacles.thickness;
    for (int i = side / 2; i < side; ++i) {
        for (int j = 0; j < side; ++j) {
            const std::size_t k = static_cast<std::size_t>(i) * side + static_cast<std::size_t>(j);
            const std::size_t mirror =
                static_cast<std::size_t>(side - 1 - i) * side + static_cast<std::size_t>(j);
            fast.position.x[k] = fast.position.x[mirror];
            fast.position.y[k] = fast.position.y[mirror] + gap;
            fast.position.z[k] = fast.position.z[mirror];
            fast.velocity.y[k] = -0.1f;  // the upper half comes down on the lower
        }
    }
    return fast;
}

ParticleArrays arraysOf(FastCloth& c) {
    return {c.position.x.data(),
            c.position.y.data(),
            c.position.z.data(),
            c.velocity.x.data(),
            c.velocity.y.data(),
            c.velocity.z.data(),
            c.inverseMass.data(),
            c.rows,
            c.columns,
            c.spacing};
}

const auto onThePool = [](int parts, const auto& work) { twoThreads().run(parts, work); };

// The folded state again before every pass, out of the timing.
void restore(FastCloth& cloth, const FastCloth& folded) {
    cloth.position = folded.position;
    cloth.velocity = folded.velocity;
}

void reportPairs(benchmark::State& state, const SelfCollision& s) {
    state.counters["pairs"] = static_cast<double>(s.found().pairs);
}

// One Jacobi pass, as resolveSelfCollision takes it: with lists kept, how far the particles moved
// since they were made; with lists rebuilt, the hash and every particle's list; then every
// particle's pairs and their corrections, and the corrections applied. Kept lists are made in the
// first pass: every later one starts from the folded state again, where they hold.
void passOnFoldedCloth(benchmark::State& state, SelfCollision::Lists lists) {
    const FastCloth folded = foldedCloth(state.range(0));
    FastCloth cloth = foldedCloth(state.range(0));
    const ParticleArrays p = arraysOf(cloth);
    const std::size_t n = p.size();
    SelfCollision s(lists);
    s.prepare(n, cloth.columns, 2, cloth.obstacles, cloth.spacing);
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
        state.PauseTiming();
        restore(cloth, folded);
        state.ResumeTiming();
        selfCollisionPass(s, p, ContactMotion::velocity, 2, true, onThePool);
        benchmark::DoNotOptimize(cloth.position.y.data());
    }
    reportPairs(state, s);
    state.counters["lists made"] = static_cast<double>(s.count.listsMade);
}

// Passes until no overlap is left above the tolerance, from the folded state.
void selfCollisionResolve(benchmark::State& state) {
    const FastCloth folded = foldedCloth(state.range(0));
    FastCloth cloth = foldedCloth(state.range(0));
    SelfCollision s(SelfCollision::Lists::kept);
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
        state.PauseTiming();
        restore(cloth, folded);
        state.ResumeTiming();
        resolveSelfCollision(s, arraysOf(cloth), cloth.obstacles, ContactMotion::velocity, 2, onThePool);
        benchmark::DoNotOptimize(cloth.position.y.data());
    }
}

// One sub-step of symplectic Euler of the same grid, small enough to stay stable.
void symplecticEulerSubstep(benchmark::State& state) {
    FastCloth cloth = foldedCloth(100);
    cloth.obstacles.selfCollision = false;
    FastWorkspace workspace;
    workspace.pool = &twoThreads();
    workspace.prepare(cloth);
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
        fastAdvance(cloth, 1e-4f, Method::symplecticEuler, 1, workspace);
        benchmark::DoNotOptimize(cloth.position.y.data());
    }
    state.SetLabel(std::to_string(workspace.threadsFor(cloth)) + " thread(s)");
}

// ground_fold at 300 x 300 as it lands and folds, a press at a time (200 sub-steps: its fine grid's
// springs ask for sub-steps below 0.09 ms) on two threads, its particles a spacing apart (its own
// thickness, 4.5 cm, is 6.7 spacings at this grid), with self-collision (1) or without (0). A press
// without is 200 sub-steps; what a press with it costs more is what self-collision costs in 200
// sub-steps, its lists made and kept as the fold asks; the counters give its passes and the lists
// made, a press.
void groundFoldPress(benchmark::State& state) {
    SceneState scene(*findScene("ground_fold"));
    scene.useFastPath(&twoThreads());
    setParameter(scene, "resolution", std::to_string(side));
    setParameter(scene, "substeps", "200");
    setParameter(scene, "thickness", std::to_string(scene.cloth().spacing));
    // 0.5 s: the lowest rows have landed and the rest comes down on them.
    for (int press = 0; press < 30; ++press) applyKey(scene, 's');
    setParameter(scene, "selfCollision", state.range(0) != 0 ? "1" : "0");
    const SelfCollision::Count before = scene.fastWorkspace().selfCollision.count;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
        applyKey(scene, 's');
    }
    const SelfCollision::Count after = scene.fastWorkspace().selfCollision.count;
    const auto presses = static_cast<double>(state.iterations());
    state.counters["passes"] = static_cast<double>(after.passes - before.passes) / presses;
    state.counters["lists made"] = static_cast<double>(after.listsMade - before.listsMade) / presses;
}

// The argument: the thickness in per cent of the spacing.
BENCHMARK_CAPTURE(passOnFoldedCloth, kept, SelfCollision::Lists::kept)
    ->Name("selfCollision/pass/lists kept/300x300 folded")
    ->Arg(100)
    ->Arg(50)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(passOnFoldedCloth, rebuilt, SelfCollision::Lists::rebuilt)
    ->Name("selfCollision/pass/lists rebuilt/300x300 folded")
    ->Arg(100)
    ->Arg(50)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(selfCollisionResolve)
    ->Name("selfCollision/resolve/300x300 folded")
    ->Arg(100)
    ->Arg(50)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(symplecticEulerSubstep)
    ->Name("selfCollision/beside/symplectic-euler substep 300x300")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(groundFoldPress)
    ->Name("selfCollision/ground_fold press/300x300")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace clothsim
