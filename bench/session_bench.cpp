// What the studio does between steps on the largest cloth: a lab value read while the fast copy
// holds the newest state, a parameter set, a particle held by the hand. Each touches what it names,
// so none of them should cost anything like a step (about 30 ms here).
#include <benchmark/benchmark.h>

#include <string>

#include "model/scene.hpp"
#include "session/keys.hpp"
#include "session/parameters.hpp"
#include "session/scene_state.hpp"

namespace clothsim {
namespace {

constexpr int largest = 1000;  // particles a side

// The tablecloth at a million particles on the fast path, one step into its fall: built once for
// every benchmark here, since building it takes longer than they all run.
SceneState& largeCloth() {
    static SceneState state = [] {
        SceneState s(*findScene("tablecloth"));
        s.useFastPath(nullptr);
        setParameter(s, "resolution", std::to_string(largest));
        applyKey(s, 's');
        return s;
    }();
    return state;
}

// After a step the copy holds the newest state (a corner move puts it there again each time).
void labReadDuringPlay(benchmark::State& run) {
    SceneState& state = largeCloth();
    const Parameter& stiffness = *findParameter("axisStiffness");
    for (auto _ : run) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
        state.moveCorner(Vector3());
        benchmark::DoNotOptimize(valueOf(state, stiffness));
    }
}

void setStiffness(benchmark::State& run) {
    SceneState& state = largeCloth();
    const ParameterValue soft = readSetting(*state.scene, "axisStiffness", "50");
    const ParameterValue stiff = readSetting(*state.scene, "axisStiffness", "60");
    bool flip = false;
    for (auto _ : run) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
        setParameter(state, (flip = !flip) ? soft : stiff);
    }
}

// What the studio's hand does to the cloth at every mouse move, the frame's measuring apart.
void holdParticle(benchmark::State& run) {
    SceneState& state = largeCloth();
    const int middle = largest / 2;
    const Vector3 at = state.position(middle, middle);
    for (auto _ : run) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
        state.setPosition(middle, middle, at);
        state.setVelocity(middle, middle, Vector3());
    }
}

BENCHMARK(labReadDuringPlay)->Name("labRead/1000x1000");
BENCHMARK(setStiffness)->Name("setStiffness/1000x1000");
BENCHMARK(holdParticle)->Name("hand/1000x1000");

}  // namespace
}  // namespace clothsim
