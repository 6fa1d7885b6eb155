// Time per key step of the lab's methods on the 70 x 70 cloths, against the programs' own: by the
// reference functions (method/NAME/SCENE) and by the fast path on every core (fast/NAME/SCENE), and
// with the ground and a sphere in the way (.../contact).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <thread>

#include "fast/fast_step.hpp"
#include "methods/integrators.hpp"
#include "model/scene.hpp"
#include "model/worker_pool.hpp"

namespace clothsim {
namespace {

struct MethodOnScene {
    const Scene* scene;
    Method method;
    bool contact = false;
};

// The scene's cloth; with contact, the ground 0.3 m below it and a sphere of 1 m under a flap,
// which the flaps reach within the first steps.
Cloth clothOf(const MethodOnScene& c) {
    Cloth cloth = c.scene->makeCloth();
    if (c.contact) {
        cloth.obstacles.ground = true;
        cloth.obstacles.groundHeight = cloth.height - 0.3f;
        cloth.obstacles.sphereRadius = 1.0f;
        cloth.obstacles.sphereCentre = Vector3(0.5f, cloth.height - 1.1f, 3.5f);
    }
    return cloth;
}

// One key step after another from the scene's start; the methods benchmarked stay stable at the
// scene's key step. Implicit Euler also reports its mean number of CG iterations per step.
void stepWithMethod(benchmark::State& state, MethodOnScene c) {
    Cloth cloth = clothOf(c);
    Workspace workspace(cloth);
    double iterations = 0.0;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
        advance(cloth, c.scene->keyStep, c.method, 1, workspace);
        iterations += workspace.report.solverIterations;
        benchmark::DoNotOptimize(cloth.particles[0][0].position);
    }
    state.counters["springs/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * cloth.springCount, benchmark::Counter::kIsRate);
    if (c.method == Method::implicitEuler) {
        state.counters["CG iterations"] = benchmark::Counter(iterations, benchmark::Counter::kAvgIterations);
    }
}

WorkerPool& everyCore() {
    static WorkerPool pool(static_cast<int>(std::max(1U, std::thread::hardware_concurrency())));
    return pool;
}

void fastStepWithMethod(benchmark::State& state, MethodOnScene c) {
    const Cloth cloth = clothOf(c);
    FastCloth fast;
    fast.load(cloth);
    FastWorkspace workspace;
    workspace.pool = &everyCore();
    workspace.prepare(fast);
    double iterations = 0.0;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
        fastAdvance(fast, c.scene->keyStep, c.method, 1, workspace);
        iterations += workspace.report.solverIterations;
        benchmark::DoNotOptimize(fast.position.x.data());
    }
    state.counters["springs/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * cloth.springCount, benchmark::Counter::kIsRate);
    if (c.method == Method::implicitEuler) {
        state.counters["CG iterations"] = benchmark::Counter(iterations, benchmark::Counter::kAvgIterations);
    }
}

const bool registered = [] {
    for (const char* name : {"tablecloth_air_hires", "flag_hires"}) {
        const Scene* scene = findScene(name);
        for (const Method method :
             {Method::symplecticEuler, Method::rk4, Method::implicitEuler, Method::xpbd}) {
            const std::string what = std::string(nameOf(method)) + "/" + name;
            benchmark::RegisterBenchmark(("method/" + what).c_str(), stepWithMethod,
                                         MethodOnScene{scene, method});
            benchmark::RegisterBenchmark(("fast/" + what).c_str(), fastStepWithMethod,
                                         MethodOnScene{scene, method})
                ->UseRealTime();
        }
    }
    const Scene* table = findScene("tablecloth_air_hires");
    for (const Method method : {Method::symplecticEuler, Method::xpbd}) {
        const std::string what = std::string(nameOf(method)) + "/tablecloth_air_hires/contact";
        benchmark::RegisterBenchmark(("method/" + what).c_str(), stepWithMethod,
                                     MethodOnScene{table, method, true});
        benchmark::RegisterBenchmark(("fast/" + what).c_str(), fastStepWithMethod,
                                     MethodOnScene{table, method, true})
            ->UseRealTime();
    }
    return true;
}();

}  // namespace
}  // namespace clothsim
