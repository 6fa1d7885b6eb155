/*
 * Builds the meshes of the ground and sphere obstacles: vertex positions and colours with a
 * triangle index list, plus a separate list of ground grid lines. update reduces the obstacles to
 * a Look that holds only what is drawn. It rebuilds everything, and raises a generation count,
 * only when that Look changes. The ground is added before the sphere, so the sphere's indices
 * continue after the ground's four vertices.
 */
#include "picture/obstacle_mesh.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace clothsim {

float lambertShade(Vector3 normal) {
    // A normal facing away from towardsLight gets ambientLight alone; the dot product can only add
    // light.
    return ambientLight + (1.0f - ambientLight) * std::max(0.0f, normal.dot(towardsLight));
}

void ObstacleMesh::update(const Obstacles& obstacles, const ClothExtent& extent) {
    Look look;
    if (obstacles.ground) {
        look.ground = true;
        look.groundHeight = obstacles.groundHeight;
        look.extent = extent;
    }
    if (obstacles.sphereRadius > 0.0f) {
        look.sphereRadius = obstacles.sphereRadius;
        look.sphereX = obstacles.sphereCentre.x;
        look.sphereY = obstacles.sphereCentre.y;
        look.sphereZ = obstacles.sphereCentre.z;
    }
    // The extent is recorded only when there is a ground, so a change of cloth extent with no
    // ground rebuilds nothing.
    if (look == look_) return;
    look_ = look;
    positions_.clear();
    colours_.clear();
    triangles_.clear();
    lineVertices_.clear();
    if (look.ground) addGround(look.groundHeight, look.extent);
    if (look.sphereRadius > 0.0f)
        addSphere(Vector3(look.sphereX, look.sphereY, look.sphereZ), look.sphereRadius);
    ++generation_;
}

VertexIndex ObstacleMesh::addVertex(Vector3 position, CellColour colour) {
    const auto index = static_cast<VertexIndex>(positions_.size() / floatsPerPosition);
    positions_.insert(positions_.end(), {position.x, position.y, position.z});
    colours_.insert(colours_.end(), {colour.red, colour.green, colour.blue});
    return index;
}

void ObstacleMesh::addLine(Vector3 from, Vector3 to) {
    const CellColour& c = groundLineColour;
    lineVertices_.insert(lineVertices_.end(), {from.x, from.y, from.z, c.red, c.green, c.blue, to.x, to.y,
                                               to.z, c.red, c.green, c.blue});
}

void ObstacleMesh::addGround(float height, const ClothExtent& extent) {
    // A square of groundScale times the cloth's larger side, centred under the cloth's middle:
    // width 10, depth 4 and a scale of 3 give a side of 30, with x from -10 to 20 and z from -13
    // to 17.
    const float side = groundScale * std::max(extent.width, extent.depth);
    const float half = side / 2.0f;
    const float x0 = extent.width / 2.0f - half;
    const float z0 = extent.depth / 2.0f - half;
    const VertexIndex first = addVertex(Vector3(x0, height, z0), groundColour);
    addVertex(Vector3(x0 + side, height, z0), groundColour);
    addVertex(Vector3(x0 + side, height, z0 + side), groundColour);
    addVertex(Vector3(x0, height, z0 + side), groundColour);
    triangles_.insert(triangles_.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    // k runs to groundDivisions inclusive, so there are groundDivisions + 1 lines each way, the
    // outer ones on the square's edges.
    for (int k = 0; k <= groundDivisions; ++k) {
        const float at = side * static_cast<float>(k) / static_cast<float>(groundDivisions);
        addLine(Vector3(x0 + at, height, z0), Vector3(x0 + at, height, z0 + side));
        addLine(Vector3(x0, height, z0 + at), Vector3(x0 + side, height, z0 + at));
    }
}

void ObstacleMesh::addSphere(Vector3 centre, float radius) {
    // Rows of sphereSlices + 1 vertices from the top pole (+y) down to the bottom one, the first
    // and last of a row at the same place, so that every quad of the mesh has its own corners. The
    // poles and the seam are exactly where their copies are: the surface has no crack.
    const VertexIndex first = static_cast<VertexIndex>(positions_.size() / floatsPerPosition);
    for (int s = 0; s <= sphereStacks; ++s) {
        const double polar = std::numbers::pi * s / sphereStacks;
        // At the poles the ring radius is set to exactly 0 rather than sin(pi), which in double is
        // not 0, so all copies of a pole coincide.
        const double ring = s == 0 || s == sphereStacks ? 0.0 : std::sin(polar);
        for (int k = 0; k <= sphereSlices; ++k) {
            // k % sphereSlices gives the last vertex of a row angle 0, so the seam copy lands
            // exactly on the row's first vertex.
            const double around = 2.0 * std::numbers::pi * (k % sphereSlices) / sphereSlices;
            const Vector3 normal(static_cast<float>(ring * std::cos(around)),
                                 static_cast<float>(std::cos(polar)),
                                 static_cast<float>(ring * std::sin(around)));
            // The unit normal both places the vertex on the sphere and shades it; the shaded
            // colour is baked into each vertex.
            const float shade = lambertShade(normal);
            addVertex(centre + normal * radius,
                      {sphereColour.red * shade, sphereColour.green * shade, sphereColour.blue * shade});
        }
    }
    const auto at = [first](int s, int k) {
        // Each row has sphereSlices + 1 vertices, so row s starts at s * (sphereSlices + 1).
        return first + static_cast<VertexIndex>(s * (sphereSlices + 1) + k);
    };
    for (int s = 0; s < sphereStacks; ++s) {
        for (int k = 0; k < sphereSlices; ++k) {
            // The rows at the poles close in a point: one triangle a quad there.
            if (s > 0) triangles_.insert(triangles_.end(), {at(s, k), at(s + 1, k), at(s, k + 1)});
            if (s < sphereStacks - 1)
                triangles_.insert(triangles_.end(), {at(s, k + 1), at(s + 1, k), at(s + 1, k + 1)});
        }
    }
}

}  // namespace clothsim
