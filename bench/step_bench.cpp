// Time per step of every scene, and the cost of building the largest cloth.
#include <benchmark/benchmark.h>

#include <string>

#include "cloth.hpp"
#include "scene.hpp"

namespace clothsim {
namespace {

// The key "s" step of one scene. The cloth starts at rest and is stepped again and again; the
// coarse scenes stay stable at that step, so the numbers stay finite.
void stepScene(benchmark::State& state, const Scene* scene) {
    Cloth cloth = scene->makeCloth();
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
        cloth.step(scene->keyStep);
        benchmark::DoNotOptimize(cloth.particles[0][0].position);
    }
    state.counters["springs/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * cloth.springCount, benchmark::Counter::kIsRate);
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
        benchmark::RegisterBenchmark(("step/" + std::string(scene.name)).c_str(), stepScene, &scene);
    }
    benchmark::RegisterBenchmark("build/70x70", buildLargeCloth);
    return true;
}();

}  // namespace
}  // namespace clothsim
