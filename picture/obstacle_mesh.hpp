#pragma once

#include <cstdint>
#include <vector>

#include "model/contact.hpp"
#include "model/vector3.hpp"
#include "picture/cells.hpp"
#include "picture/grid_mesh.hpp"

namespace clothsim {

// Where a cloth starts: its particles span [0, width] x [0, depth] in x and z at y = height. It
// keeps this extent at every resolution, so the ground laid out around it stays where it was.
struct ClothExtent {
    float width = 0.0f;
    float depth = 0.0f;
    float height = 0.0f;

    bool operator==(const ClothExtent&) const = default;
};

// Of a Cloth or its fast copy.
template <typename AnyCloth>
ClothExtent extentOf(const AnyCloth& cloth) {
    return {static_cast<float>(cloth.width), static_cast<float>(cloth.depth), cloth.height};
}

// The ground: a muted square with a grid of darker lines on it, so that the eye reads depth and
// motion over it. It is groundScale times the longer side of the cloth's extent wide, centred
// under the extent's centre, and cut into groundDivisions squares a side: a line runs under the
// extent's centre each way, and under the ends of its longer side.
constexpr CellColour groundColour{0.52f, 0.55f, 0.48f};
constexpr CellColour groundLineColour{0.36f, 0.39f, 0.33f};
constexpr float groundScale = 3.0f;
constexpr int groundDivisions = 12;

// The sphere: a latitude/longitude mesh of sphereSlices around its axis (+y) and sphereStacks from
// pole to pole, its vertices on the sphere itself (the flat triangles between them lie just
// inside it, where the cloth's thickness keeps it off anyway). Each vertex carries sphereColour
// lit by Lambert's law from a fixed light: ambient + (1 - ambient) max(0, n . towardsLight) of
// the colour, n the outward normal. The light comes from above and from -z, the side the scenes'
// eyes look from, so every front end shows the same shading without any lighting of its own.
constexpr CellColour sphereColour{0.85f, 0.55f, 0.3f};
constexpr Vector3 towardsLight{0.0f, 0.8f, -0.6f};  // unit length
constexpr float ambientLight = 0.35f;
constexpr int sphereSlices = 24;
constexpr int sphereStacks = 16;

// The share of sphereColour a vertex of outward unit normal n shows.
float lambertShade(Vector3 normal);

// What the obstacles of a cloth look like, made again only when they or the cloth's extent change:
// the filled surfaces (the ground's square, then the sphere) as positions, a colour per vertex and
// triangles by vertex index, and the ground's grid as lines of their own, each vertex as x, y, z,
// red, green, blue (floatsPerVertex). Everything is empty when the ground is off and the sphere's
// radius is not above 0. Front ends draw these before the cloth, depth-tested, the triangles
// smoothly shaded and pushed back a little in depth (so that the lines on the ground, and a cloth
// lying on either surface, are drawn over them).
class ObstacleMesh {
public:
    static constexpr int floatsPerPosition = 3;

    void update(const Obstacles& obstacles, const ClothExtent& extent);
    template <typename AnyCloth>
    void update(const AnyCloth& cloth) {
        update(cloth.obstacles, extentOf(cloth));
    }

    bool empty() const { return triangles_.empty() && lineVertices_.empty(); }
    const std::vector<float>& positions() const { return positions_; }
    const std::vector<float>& colours() const { return colours_; }
    const std::vector<VertexIndex>& triangles() const { return triangles_; }
    const std::vector<float>& lineVertices() const { return lineVertices_; }
    // Goes up by one whenever the arrays are made again, so that a front end that keeps a copy of
    // them (a graphics card's buffers) copies them only then.
    std::uint64_t generation() const { return generation_; }

private:
    void addGround(float height, const ClothExtent& extent);
    void addSphere(Vector3 centre, float radius);
    VertexIndex addVertex(Vector3 position, CellColour colour);
    void addLine(Vector3 from, Vector3 to);

    // What the arrays show, with everything they do not show at 0: nothing at the start.
    struct Look {
        bool ground = false;
        float groundHeight = 0.0f;
        ClothExtent extent;  // where the ground lies
        float sphereRadius = 0.0f;
        float sphereX = 0.0f;
        float sphereY = 0.0f;
        float sphereZ = 0.0f;

        bool operator==(const Look&) const = default;
    };

    Look look_;
    std::vector<float> positions_;
    std::vector<float> colours_;
    std::vector<VertexIndex> triangles_;
    std::vector<float> lineVertices_;
    std::uint64_t generation_ = 0;
};

}  // namespace clothsim
