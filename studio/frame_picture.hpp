#pragma once

#include <vector>

#include "picture/grid_mesh.hpp"
#include "picture/obstacle_mesh.hpp"
#include "studio/studio.hpp"

namespace clothsim {

// What every front end draws of a session's cloth in a frame, made in one place: the positions,
// straight from the fast copy while it holds the newest state, the colours the session shows (the
// grid's, or the strain's after "c") and the cells laid out by the GridMesh, filled or as the
// outlines of "w"; the ground and the sphere of the lab, laid out again only when they or the
// cloth's extent change; while the session compares, the second cloth as the lines of its grid in
// its colour (gridLines), to be drawn over the first. Allocates nothing once it has grown to the
// grids and the obstacles hold still.
class FramePicture {
public:
    void update(const Studio& studio);
    const GridMesh& mesh() const { return mesh_; }
    const ObstacleMesh& obstacles() const { return obstacles_; }
    // The second cloth's lines, as GridMesh::lineVertices holds lines; empty without a second cloth.
    const std::vector<float>& secondLines() const { return secondLines_; }

private:
    std::vector<float> strains_;
    std::vector<CellColour> colours_;
    GridMesh mesh_;
    ObstacleMesh obstacles_;
    GridPositions secondPositions_;
    std::vector<float> secondLines_;
};

}  // namespace clothsim
