#pragma once

#include <vector>

#include "analysis/stats.hpp"
#include "fast/fast_cloth.hpp"
#include "session/scene_state.hpp"

namespace clothsim {

// The numbers of analysis/stats.hpp of the fast copy, bit for bit as of the cloth it mirrors.
ClothStats measure(const FastCloth& cloth);
void measureCellStrains(const FastCloth& cloth, std::vector<float>& cells);

// The cloth's numbers, from the fast copy when it holds the newest state.
ClothStats measure(const SceneState& state);

}  // namespace clothsim
