/*
 * Refreshes the cloth picture from a Studio: inside the state's read callback it picks grid or
 * strain colours, gathers positions and updates the obstacles, then lays out the mesh, filled or
 * outlined by the wireframe flag. Each further cloth, from index 1, adds its grid lines in the
 * second cloth's colour.
 */
#include "studio/frame_picture.hpp"

#include "picture/palette.hpp"

namespace clothsim {

void FramePicture::update(const Studio& studio) {
    const SceneState& state = studio.state();
    state.read([&](const auto& cloth) {
        if (studio.strainColours()) {
            strainColours(cloth, strains_, colours_);
        } else {
            gridColours(cloth, colours_);
        }
        gatherPositions(cloth, mesh_.positions);
        obstacles_.update(cloth);
    });
    mesh_.update(colours_, state.wireframe ? CellShape::outlines : CellShape::filled);
    secondLines_.clear();
    for (std::size_t k = 1; k < studio.clothCount(); ++k) {
        studio.cloth(k).state.read([&](const auto& cloth) { gatherPositions(cloth, secondPositions_); });
        gridLines(secondPositions_, secondClothColour, secondLines_);
    }
}

}  // namespace clothsim
