// The ground and the sphere as a frame draws them: a sphere whose vertices lie on it, closed, lit
// from the light's side; a ground square at its height around the cloth's extent; nothing while
// both are off; and the arrays made again only when what they show changes.
#include "picture/obstacle_mesh.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <numbers>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace clothsim {
namespace {

using Point = std::array<float, 3>;

// Reads vertex k from the flat positions array, three floats per vertex in x, y, z order; k must
// be below vertexCount(mesh), which nothing here checks.
Point positionOf(const ObstacleMesh& mesh, std::size_t k) {
    const float* p = mesh.positions().data() + 3 * k;
    return {p[0], p[1], p[2]};
}

// Integer division: a positions array whose length is not a multiple of three would lose its
// trailing floats from the count.
std::size_t vertexCount(const ObstacleMesh& mesh) { return mesh.positions().size() / 3; }

// Works in double, so the only float rounding that reaches the result is in the stored coordinates
// themselves, which is what the sphere test's tolerance allows for.
double distance(const Point& a, const Vector3& b) {
    const double dx = double{a[0]} - b.x;
    const double dy = double{a[1]} - b.y;
    const double dz = double{a[2]} - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Half the length of the cross product of the edges b - a and c - a; for (0,0,0), (1,0,0), (0,1,0)
// the product is (0,0,1) and the area 0.5.
double triangleArea(const Point& a, const Point& b, const Point& c) {
    const double u[3] = {double{b[0]} - a[0], double{b[1]} - a[1], double{b[2]} - a[2]};
    const double v[3] = {double{c[0]} - a[0], double{c[1]} - a[1], double{c[2]} - a[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

// Leaves every other field at its default, so the ground stays off; the empty-mesh test depends on
// that default.
Obstacles sphereOnly(Vector3 centre, float radius) {
    Obstacles o;
    o.sphereCentre = centre;
    o.sphereRadius = radius;
    return o;
}

// Leaves the sphere's radius at its default; the ground test's count of exactly four vertices
// depends on that radius drawing nothing.
Obstacles groundOnly(float height) {
    Obstacles o;
    o.ground = true;
    o.groundHeight = height;
    return o;
}

// A 10 by 10 extent, so a ground drawn under it is centred at x = z = 5; the sphere and change
// tests use it too, with the sphere centred at (5, -1, 5) under that middle.
constexpr ClothExtent tableclothExtent{10.0f, 10.0f, 1.0f};

// generation() counts layouts: it stays at 0 while nothing has ever been drawn and goes up once
// for each update whose arrays differ.
TEST(ObstacleMesh, IsEmptyWhileTheGroundIsOffAndTheSphereHasNoRadius) {
    ObstacleMesh mesh;
    Obstacles off = sphereOnly(Vector3(5.0f, -1.0f, 5.0f), 0.0f);
    // Ground height, friction and thickness are set while both obstacles are off, to show that
    // none of them makes anything appear.
    off.groundHeight = 0.5f;
    off.friction = 0.5f;
    off.thickness = 0.02f;
    mesh.update(off, tableclothExtent);
    EXPECT_TRUE(mesh.empty());
    EXPECT_TRUE(mesh.positions().empty());
    EXPECT_TRUE(mesh.colours().empty());
    EXPECT_TRUE(mesh.lineVertices().empty());
    EXPECT_EQ(mesh.generation(), 0U) << "nothing was there and nothing is: a front end copies nothing";

    Obstacles on = off;
    on.ground = true;
    on.sphereRadius = 2.0f;
    mesh.update(on, tableclothExtent);
    ASSERT_FALSE(mesh.empty());
    // Turning both off is itself a change, the second layout, which is why generation() ends at 2
    // and not 1.
    mesh.update(off, tableclothExtent);
    EXPECT_TRUE(mesh.empty()) << "turned off, both are gone";
    EXPECT_TRUE(mesh.positions().empty());
    EXPECT_TRUE(mesh.colours().empty());
    EXPECT_TRUE(mesh.lineVertices().empty());
    EXPECT_EQ(mesh.generation(), 2U);
}

struct SphereCase {
    const char* name;
    Vector3 centre;
    float radius;
};

// Gives each parameter its name in failure messages, in place of a byte dump.
void PrintTo(const SphereCase& c, std::ostream* out) { *out << c.name; }

class Sphere : public ::testing::TestWithParam<SphereCase> {
protected:
    // Each test gets a fresh mesh laid out with the sphere alone, so every vertex and triangle
    // belongs to the sphere.
    void SetUp() override { mesh.update(sphereOnly(GetParam().centre, GetParam().radius), tableclothExtent); }
    ObstacleMesh mesh;
};

// Every vertex lies on the sphere, to the float rounding of its coordinates.
TEST_P(Sphere, EveryVertexLiesOnTheSphere) {
    const SphereCase& c = GetParam();
    // The tolerance scales with the largest coordinate plus the radius: for SmallAndFarAway, 4 *
    // FLT_EPSILON * 300.05 is about 1.4e-4, which stays small beside the radius of 0.05.
    const float farthest = std::max({std::fabs(c.centre.x), std::fabs(c.centre.y), std::fabs(c.centre.z)});
    const double tolerance = 4.0 * FLT_EPSILON * (farthest + c.radius);
    // One vertex per grid point of a (sphereStacks + 1) by (sphereSlices + 1) grid.
    ASSERT_EQ(vertexCount(mesh), static_cast<std::size_t>((sphereStacks + 1) * (sphereSlices + 1)));
    for (std::size_t k = 0; k < vertexCount(mesh); ++k)
        ASSERT_NEAR(distance(positionOf(mesh, k), c.centre), c.radius, tolerance) << "vertex " << k;
    EXPECT_TRUE(mesh.lineVertices().empty()) << "the sphere has no lines";
}

// The triangles close the surface: no triangle is a point or a line, and every edge, by the places
// of its ends, is shared by exactly two triangles, so that no crack or hole lets the background
// through. Their area is that of an inscribed polyhedron: below the sphere's 4 pi r^2, and close to it.
TEST_P(Sphere, TheTrianglesCloseTheSurface) {
    const SphereCase& c = GetParam();
    const std::vector<VertexIndex>& triangles = mesh.triangles();
    ASSERT_EQ(triangles.size() % 3, 0U);
    // Edges are keyed by the positions of their ends rather than by indices, so two vertices at
    // one place count as one end; std::minmax orders the pair so that ab and ba are one key.
    std::map<std::pair<Point, Point>, int> edges;
    double area = 0.0;
    for (std::size_t t = 0; t < triangles.size(); t += 3) {
        std::array<Point, 3> corner{};
        for (int k = 0; k < 3; ++k) {
            ASSERT_LT(triangles[t + k], vertexCount(mesh));
            corner[k] = positionOf(mesh, triangles[t + k]);
        }
        // Exact comparison: two corners at one place make a triangle of zero area, which would
        // hide a gap.
        ASSERT_TRUE(corner[0] != corner[1] && corner[1] != corner[2] && corner[2] != corner[0])
            << "triangle " << t / 3 << " has two corners at one place";
        for (int k = 0; k < 3; ++k) ++edges[std::minmax(corner[k], corner[(k + 1) % 3])];
        area += triangleArea(corner[0], corner[1], corner[2]);
    }
    // A count of one marks a border, that is a hole; three or more marks a fold; only exactly two
    // closes the surface.
    for (const auto& [edge, triangleCount] : edges) ASSERT_EQ(triangleCount, 2) << "an edge without a twin";
    const double sphereArea = 4.0 * std::numbers::pi * c.radius * c.radius;
    // Any polyhedron inscribed in the sphere has a smaller area than the sphere, and the 0.97
    // floor asks that the grid be fine enough to come within 3% of it.
    EXPECT_LT(area, sphereArea);
    EXPECT_GT(area, 0.97 * sphereArea);
}

// Each vertex shows the sphere's colour scaled by one shade, which grows with how squarely its
// normal faces the light: the brightest vertex faces it (nearly the full colour), and every vertex
// turned away from it has the ambient light alone.
TEST_P(Sphere, IsBrighterOnTheSideFacingTheLight) {
    const SphereCase& c = GetParam();
    std::vector<std::pair<double, float>> facingAndShade;
    for (std::size_t k = 0; k < vertexCount(mesh); ++k) {
        const Point p = positionOf(mesh, k);
        // The dot product of the vertex's outward direction, (p - c) / r, with towardsLight;
        // positive on the lit side.
        const double facing =
            ((double{p[0]} - c.centre.x) * towardsLight.x + (double{p[1]} - c.centre.y) * towardsLight.y +
             (double{p[2]} - c.centre.z) * towardsLight.z) /
            c.radius;
        const float* rgb = mesh.colours().data() + 3 * k;
        // The shade is read off the red channel and then checked against green and blue, so a
        // vertex whose channels were scaled by different amounts fails the hue check.
        const float shade = rgb[0] / sphereColour.red;
        EXPECT_NEAR(rgb[1], sphereColour.green * shade, 1e-6f) << "vertex " << k << " keeps the hue";
        EXPECT_NEAR(rgb[2], sphereColour.blue * shade, 1e-6f) << "vertex " << k << " keeps the hue";
        // Exact equality: on the far side the shade must be the ambient term with nothing added.
        if (facing <= 0.0) {
            EXPECT_FLOAT_EQ(shade, ambientLight) << "vertex " << k << " faces away";
        }
        facingAndShade.emplace_back(facing, shade);
    }
    ASSERT_FALSE(facingAndShade.empty());
    // Pairs sort by facing first, so after sorting the shades must not fall as facing rises; the
    // 1e-4 slack absorbs float rounding between neighbours of nearly equal facing.
    std::sort(facingAndShade.begin(), facingAndShade.end());
    for (std::size_t k = 1; k < facingAndShade.size(); ++k) {
        EXPECT_GE(facingAndShade[k].second, facingAndShade[k - 1].second - 1e-4f)
            << "a vertex facing the light more squarely (" << facingAndShade[k].first << " against "
            << facingAndShade[k - 1].first << ") is darker";
    }
    // The last pair after sorting is the vertex that faces the light most squarely.
    EXPECT_GT(facingAndShade.back().second, 0.98f) << "the vertex facing the light";
}

// The origin, a sphere under the tablecloth's middle, and a small one far away, whose coordinates
// are large beside its radius and so test the scaled tolerance.
INSTANTIATE_TEST_SUITE_P(Placements, Sphere,
                         ::testing::Values(SphereCase{"UnitAtTheOrigin", Vector3(), 1.0f},
                                           SphereCase{"UnderTheTablecloth", Vector3(5.0f, -1.0f, 5.0f), 2.0f},
                                           SphereCase{"SmallAndFarAway", Vector3(300.0f, -200.0f, 40.0f),
                                                      0.05f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct GroundCase {
    const char* name;
    ClothExtent extent;
    float height;
};

void PrintTo(const GroundCase& c, std::ostream* out) { *out << c.name; }

class Ground : public ::testing::TestWithParam<GroundCase> {};

// A square at the ground's height, groundScale times the extent's longer side, centred under it and
// so covering it with room to spare, in the ground's colour; its grid lines lie on it, both ways,
// one of them under the extent's centre each way.
TEST_P(Ground, IsASquareAtItsHeightAroundTheCloth) {
    const GroundCase& c = GetParam();
    ObstacleMesh mesh;
    // The ground alone: a square of four vertices drawn as two triangles, six indices.
    mesh.update(groundOnly(c.height), c.extent);
    ASSERT_EQ(vertexCount(mesh), 4U);
    ASSERT_EQ(mesh.triangles().size(), 6U);
    // A bounding box over the four corners, with each bound starting at the opposite infinity so
    // that the first corner sets it.
    float low[3] = {INFINITY, INFINITY, INFINITY};
    float high[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (std::size_t k = 0; k < 4; ++k) {
        const Point p = positionOf(mesh, k);
        EXPECT_EQ(p[1], c.height);
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], p[a]);
            high[a] = std::max(high[a], p[a]);
        }
        const float* rgb = mesh.colours().data() + 3 * k;
        EXPECT_EQ((std::array{rgb[0], rgb[1], rgb[2]}),
                  (std::array{groundColour.red, groundColour.green, groundColour.blue}));
    }
    // The longer side decides: for Oblong, 4 by 10, the square's side is 10 * groundScale in both
    // directions.
    const float side = groundScale * std::max(c.extent.width, c.extent.depth);
    const float tolerance = 4.0f * FLT_EPSILON * side;
    EXPECT_NEAR(high[0] - low[0], side, tolerance);
    EXPECT_NEAR(high[2] - low[2], side, tolerance);
    // The centre is (width / 2, depth / 2), so the extent runs from the origin across +x and +z.
    EXPECT_NEAR((low[0] + high[0]) / 2.0f, c.extent.width / 2.0f, tolerance);
    EXPECT_NEAR((low[2] + high[2]) / 2.0f, c.extent.depth / 2.0f, tolerance);
    // A margin of at least half the extent on each side: for a square extent this needs a side
    // above twice the width, and for Oblong's depth of 10 it needs 5 - 5 groundScale < -5, that is
    // groundScale > 2.
    EXPECT_LT(low[0], -c.extent.width / 2.0f);
    EXPECT_GT(high[0], 1.5f * c.extent.width);
    EXPECT_LT(low[2], -c.extent.depth / 2.0f);
    EXPECT_GT(high[2], 1.5f * c.extent.depth);
    const std::vector<VertexIndex>& t = mesh.triangles();
    double area = 0.0;
    // Each triangle with three of the square's corners has area side^2 / 2, so the sum reaches
    // side^2 only if neither of them collapses.
    for (std::size_t k = 0; k < 6; k += 3)
        area += triangleArea(positionOf(mesh, t[k]), positionOf(mesh, t[k + 1]), positionOf(mesh, t[k + 2]));
    EXPECT_NEAR(area, double{side} * side, 1e-5 * side * side) << "the two triangles cover the square";

    const std::vector<float>& lines = mesh.lineVertices();
    // 2 * (groundDivisions + 1) segments, two vertices each; a vertex is floatsPerVertex floats,
    // with the position at 0 to 2 and the colour at 3 to 5.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(2 * (groundDivisions + 1) * 2 * floatsPerVertex));
    int alongX = 0;
    int alongZ = 0;
    bool underCentreAlongX = false;
    bool underCentreAlongZ = false;
    // One step is one segment: its vertex a, then vertex b floatsPerVertex floats further on.
    for (std::size_t k = 0; k < lines.size(); k += 2 * floatsPerVertex) {
        const float* a = lines.data() + k;
        const float* b = a + floatsPerVertex;
        for (const float* v : {a, b}) {
            EXPECT_EQ(v[1], c.height);
            EXPECT_TRUE(v[0] >= low[0] && v[0] <= high[0] && v[2] >= low[2] && v[2] <= high[2]);
            EXPECT_EQ((std::array{v[3], v[4], v[5]}),
                      (std::array{groundLineColour.red, groundLineColour.green, groundLineColour.blue}));
        }
        // A line along x has one z and runs from the low x edge to the high x edge in that order;
        // a segment that fits neither pattern is counted nowhere, so the counts below catch it.
        if (a[2] == b[2] && a[0] == low[0] && b[0] == high[0]) {
            ++alongX;
            underCentreAlongX = underCentreAlongX || std::fabs(a[2] - c.extent.depth / 2.0f) <= tolerance;
        } else if (a[0] == b[0] && a[2] == low[2] && b[2] == high[2]) {
            ++alongZ;
            underCentreAlongZ = underCentreAlongZ || std::fabs(a[0] - c.extent.width / 2.0f) <= tolerance;
        }
    }
    EXPECT_EQ(alongX, groundDivisions + 1);
    EXPECT_EQ(alongZ, groundDivisions + 1);
    EXPECT_TRUE(underCentreAlongX && underCentreAlongZ);
}

// Heights of zero, below zero and above zero; Oblong checks that the longer side, the depth, sets
// the square.
INSTANTIATE_TEST_SUITE_P(Extents, Ground,
                         ::testing::Values(GroundCase{"Tablecloth", tableclothExtent, 0.0f},
                                           GroundCase{"FineCloths", ClothExtent{7.0f, 7.0f, -5.0f}, -7.0f},
                                           GroundCase{"Oblong", ClothExtent{4.0f, 10.0f, 2.0f}, 1.25f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both at once: the ground's square and lines, then the sphere's vertices and triangles, indexed
// after the square's.
TEST(ObstacleMesh, HoldsTheGroundThenTheSphere) {
    // The combined mesh is compared with two meshes built from each obstacle alone.
    Obstacles both = sphereOnly(Vector3(5.0f, -1.0f, 5.0f), 2.0f);
    both.ground = true;
    ObstacleMesh ground;
    ObstacleMesh sphere;
    ObstacleMesh mesh;
    ground.update(groundOnly(0.0f), tableclothExtent);
    sphere.update(sphereOnly(both.sphereCentre, both.sphereRadius), tableclothExtent);
    mesh.update(both, tableclothExtent);
    // Takes a by value, so the joined result is a copy and the mesh's own array is left untouched.
    const auto joined = [](std::vector<float> a, const std::vector<float>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    EXPECT_EQ(mesh.positions(), joined(ground.positions(), sphere.positions()));
    EXPECT_EQ(mesh.colours(), joined(ground.colours(), sphere.colours()));
    EXPECT_EQ(mesh.lineVertices(), ground.lineVertices());
    std::vector<VertexIndex> triangles = ground.triangles();
    // The sphere's indices shift by 4, the ground's vertex count, because its vertices come after
    // the square's.
    for (const VertexIndex k : sphere.triangles()) triangles.push_back(k + 4);
    EXPECT_EQ(mesh.triangles(), triangles);
}

// What changes, from a start with the given obstacles over the tablecloth's extent.
struct ChangeCase {
    const char* name;
    bool ground;
    float sphereRadius;
    std::function<void(Obstacles&, ClothExtent&)> change;
    bool laidOutAgain;
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

class Change : public ::testing::TestWithParam<ChangeCase> {};

// The arrays are made again, and their generation goes up, when and only when what they show
// changes: not for friction or thickness, nor for the place of what is off, nor for the cloth's
// extent without a ground.
TEST_P(Change, LaysTheArraysOutAgainOnlyWhenWhatTheyShowChanges) {
    const ChangeCase& c = GetParam();
    Obstacles obstacles = sphereOnly(Vector3(5.0f, -1.0f, 5.0f), c.sphereRadius);
    obstacles.ground = c.ground;
    ClothExtent extent = tableclothExtent;
    ObstacleMesh mesh;
    mesh.update(obstacles, extent);
    const std::uint64_t before = mesh.generation();
    // The same inputs a second time must leave the generation as it was.
    mesh.update(obstacles, extent);
    EXPECT_EQ(mesh.generation(), before) << "the same obstacles again";
    c.change(obstacles, extent);
    mesh.update(obstacles, extent);
    // A change that matters raises the generation by exactly one.
    EXPECT_EQ(mesh.generation(), c.laidOutAgain ? before + 1 : before);
    // A mesh built fresh from the changed inputs shows that the arrays are right either way,
    // whether they were kept or laid out again.
    ObstacleMesh fresh;
    fresh.update(obstacles, extent);
    EXPECT_EQ(mesh.positions(), fresh.positions()) << "the arrays show the obstacles as they are now";
    EXPECT_EQ(mesh.colours(), fresh.colours());
    EXPECT_EQ(mesh.triangles(), fresh.triangles());
    EXPECT_EQ(mesh.lineVertices(), fresh.lineVertices());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, Change,
    ::testing::Values(
        ChangeCase{"Friction", true, 2.0f, [](Obstacles& o, ClothExtent&) { o.friction = 1.5f; }, false},
        ChangeCase{"Thickness", true, 2.0f, [](Obstacles& o, ClothExtent&) { o.thickness = 0.3f; }, false},
        ChangeCase{"HeightOfAGroundThatIsOff", false, 2.0f,
                   [](Obstacles& o, ClothExtent&) { o.groundHeight = -3.0f; }, false},
        ChangeCase{"CentreOfASphereThatIsOff", true, 0.0f,
                   [](Obstacles& o, ClothExtent&) { o.sphereCentre.y = 4.0f; }, false},
        ChangeCase{"ExtentWithoutAGround", false, 2.0f,
                   [](Obstacles&, ClothExtent& e) {
                       // Without a ground nothing drawn depends on the extent, since the sphere's
                       // placement comes from its own centre.
                       e = ClothExtent{7.0f, 7.0f, -5.0f};
                   },
                   false},
        ChangeCase{"GroundHeight", true, 0.0f, [](Obstacles& o, ClothExtent&) { o.groundHeight = -3.0f; },
                   true},
        ChangeCase{"ExtentUnderAGround", true, 0.0f,
                   [](Obstacles&, ClothExtent& e) {
                       // With the ground on, a new extent moves and resizes the square, so the
                       // arrays are laid out again.
                       e = ClothExtent{7.0f, 7.0f, -5.0f};
                   },
                   true},
        ChangeCase{"SphereRadius", false, 2.0f, [](Obstacles& o, ClothExtent&) { o.sphereRadius = 2.5f; },
                   true},
        ChangeCase{"SphereCentre", false, 2.0f, [](Obstacles& o, ClothExtent&) { o.sphereCentre.z = 4.0f; },
                   true},
        ChangeCase{"GroundTurnedOff", true, 2.0f, [](Obstacles& o, ClothExtent&) { o.ground = false; }, true},
        ChangeCase{"SphereTurnedOff", true, 2.0f, [](Obstacles& o, ClothExtent&) { o.sphereRadius = 0.0f; },
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace clothsim
