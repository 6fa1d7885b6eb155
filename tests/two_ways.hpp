#pragma once

// A scene stepped once by the reference and once by the fast path (on the caller's thread), from
// the same start: what the tests of the session's two ways of stepping start from.

#include "model/random.hpp"
#include "model/scene.hpp"
#include "session/keys.hpp"
#include "session/scene_state.hpp"

namespace clothsim::test {

struct TwoWays {
    SceneState reference;
    SceneState fast;
};

inline TwoWays steppedBothWays(const Scene& scene) {
    restartRandomSequence();  // the same start wind for both
    TwoWays two{SceneState(scene), SceneState()};
    restartRandomSequence();
    two.fast = SceneState(scene);
    two.fast.useFastPath(nullptr);
    for (SceneState* s : {&two.reference, &two.fast}) applyKey(*s, 's');
    return two;
}

}  // namespace clothsim::test
