#include "session/measure.hpp"

#include <cstddef>

#include "analysis/grid_stats.hpp"

namespace clothsim {

// The fast copy as measureGrid reads it (found by argument-dependent lookup; static: no other
// file needs them).
static std::size_t placeOf(const FastCloth& cloth, int i, int j) {
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(cloth.columns) +
           static_cast<std::size_t>(j);
}
static float massOf(const FastCloth& cloth, int i, int j) { return cloth.mass[placeOf(cloth, i, j)]; }
static Vector3 velocityOf(const FastCloth& cloth, int i, int j) {
    return cloth.velocity.at(placeOf(cloth, i, j));
}
static Vector3 positionOf(const FastCloth& cloth, int i, int j) {
    return cloth.position.at(placeOf(cloth, i, j));
}
static SpringLook springOf(const FastCloth& cloth, std::size_t, int i, int j, int i2, int j2) {
    const SpringDirection d = directionOf(i, j, i2, j2);
    const bool diagonal = d == SpringDirection::diagonal || d == antidiagonal;
    return {positionOf(cloth, i, j), positionOf(cloth, i2, j2), cloth.restLength[d][placeOf(cloth, i, j)],
            diagonal ? cloth.springs.diagonalStiffness : cloth.springs.axisStiffness};
}

ClothStats measure(const FastCloth& cloth) { return measureGrid(cloth); }

void measureCellStrains(const FastCloth& cloth, std::vector<float>& cells) {
    measureGridStrains(cloth, cells);
}

ClothStats measure(const SceneState& state) {
    return state.read([](const auto& cloth) { return measure(cloth); });
}

}  // namespace clothsim
