// The linear system of implicit Euler: its matrix against the force evaluation differentiated
// numerically, its symmetry and definiteness, the conjugate gradients against a direct solve, and
// the fixed order of the solver's sums.

#include "methods/implicit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "core_test_helpers.hpp"
#include "model/scene.hpp"

namespace clothsim {
namespace {

using test::at;
using test::makeGrid;

using Dense = std::vector<std::vector<double>>;

constexpr float step = 0.1f;

// A 3 x 3 cloth with its last corner pinned, air drag, every particle moving, and the grid
// scaled by `scale` with a little shear, so that no two springs have the same direction.
Cloth smallCloth(float scale) {
    ClothParameters parameters;
    parameters.springs = {17.0f, 1.0f, 20.0f, 1.5f};
    Cloth cloth = makeGrid(3, 3, parameters);
    cloth.forces.dragCoefficient = 0.5f;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            Particle& p = at(cloth, i, j);
            const auto x = static_cast<float>(j);
            const auto z = static_cast<float>(i);
            p.position = Vector3(scale * x + 0.05f * z, 0.1f * x * z, scale * z);
            p.velocity = p.pinned ? Vector3() : Vector3(0.3f * z - 0.2f, 0.5f, 0.1f * x - 0.4f);
        }
    }
    cloth.computeForces();
    return cloth;
}

// The free particles' coordinates in grid order: (particle, axis) of each row of the system.
struct Coordinate {
    std::size_t particle;
    int axis;
};

std::vector<Coordinate> freeCoordinates(const Cloth& cloth) {
    std::vector<Coordinate> coordinates;
    std::size_t k = 0;
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) {
            for (int axis = 0; axis < 3 && !p.pinned; ++axis) coordinates.push_back({k, axis});
            ++k;
        }
    }
    return coordinates;
}

float& component(Vector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

Particle& particle(Cloth& cloth, std::size_t k) {
    return at(cloth, static_cast<int>(k) / cloth.columns, static_cast<int>(k) % cloth.columns);
}
const Particle& particle(const Cloth& cloth, std::size_t k) {
    return at(cloth, static_cast<int>(k) / cloth.columns, static_cast<int>(k) % cloth.columns);
}

// The system's matrix as apply() gives it, column by column, over the free coordinates.
Dense operatorMatrix(const ImplicitSystem& system, const Cloth& cloth) {
    const std::vector<Coordinate> free = freeCoordinates(cloth);
    const std::size_t n = static_cast<std::size_t>(cloth.rows * cloth.columns);
    Dense a(free.size(), std::vector<double>(free.size()));
    std::vector<Vector3> u(n);
    std::vector<Vector3> out(n);
    for (std::size_t c = 0; c < free.size(); ++c) {
        u.assign(n, Vector3());
        component(u[free[c].particle], free[c].axis) = 1.0f;
        system.apply(u, out);
        for (std::size_t r = 0; r < free.size(); ++r)
            a[r][c] = component(out[free[r].particle], free[r].axis);
    }
    return a;
}

// d force / d (position or velocity) over the free coordinates, by central differences of the
// force evaluation itself.
Dense forceDerivative(Cloth& cloth, bool byVelocity) {
    constexpr float epsilon = 1e-3f;
    const std::vector<Coordinate> free = freeCoordinates(cloth);
    Dense d(free.size(), std::vector<double>(free.size()));
    for (std::size_t c = 0; c < free.size(); ++c) {
        Particle& moved = particle(cloth, free[c].particle);
        float& x = component(byVelocity ? moved.velocity : moved.position, free[c].axis);
        const float original = x;
        std::vector<double> plus(free.size());
        for (const float sign : {1.0f, -1.0f}) {
            x = original + sign * epsilon;
            cloth.computeForces();
            for (std::size_t r = 0; r < free.size(); ++r) {
                const double f = component(particle(cloth, free[r].particle).force, free[r].axis);
                if (sign > 0.0f) {
                    plus[r] = f;
                } else {
                    d[r][c] = (plus[r] - f) / (2.0 * epsilon);
                }
            }
        }
        x = original;
    }
    cloth.computeForces();
    return d;
}

// The dampers' pull does not depend on where the ends are only while they are switched off.
Dense elasticPositionDerivative(Cloth& cloth) {
    std::vector<float> damping;
    for (Spring& s : cloth.springs) {
        damping.push_back(s.damping);
        s.damping = 0.0f;
    }
    const Dense d = forceDerivative(cloth, false);
    for (std::size_t s = 0; s < cloth.springs.size(); ++s) cloth.springs[s].damping = damping[s];
    cloth.computeForces();
    return d;
}

// M - h dF/dv - h^2 dF/dx
Dense implicitMatrix(const Cloth& cloth, const Dense& byVelocity, const Dense& byPosition, double h) {
    const std::vector<Coordinate> free = freeCoordinates(cloth);
    Dense a(free.size(), std::vector<double>(free.size()));
    for (std::size_t r = 0; r < free.size(); ++r) {
        for (std::size_t c = 0; c < free.size(); ++c) {
            const double mass = r == c ? particle(cloth, free[r].particle).mass : 0.0;
            a[r][c] = mass - h * byVelocity[r][c] - h * h * byPosition[r][c];
        }
    }
    return a;
}

// The lower triangle L with L L^T = A, or nothing when A is not positive definite.
std::optional<Dense> cholesky(const Dense& a) {
    const std::size_t n = a.size();
    Dense l(n, std::vector<double>(n, 0.0));
    for (std::size_t j = 0; j < n; ++j) {
        double diagonal = a[j][j];
        for (std::size_t k = 0; k < j; ++k) diagonal -= l[j][k] * l[j][k];
        if (!(diagonal > 0.0)) return std::nullopt;
        l[j][j] = std::sqrt(diagonal);
        for (std::size_t i = j + 1; i < n; ++i) {
            double sum = a[i][j];
            for (std::size_t k = 0; k < j; ++k) sum -= l[i][k] * l[j][k];
            l[i][j] = sum / l[j][j];
        }
    }
    return l;
}

std::vector<double> solveWithCholesky(const Dense& l, std::vector<double> b) {
    const std::size_t n = l.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < i; ++k) b[i] -= l[i][k] * b[k];
        b[i] /= l[i][i];
    }
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t k = i + 1; k < n; ++k) b[i] -= l[k][i] * b[k];
        b[i] /= l[i][i];
    }
    return b;
}

double largestEntry(const Dense& a) {
    double largest = 0.0;
    for (const auto& row : a) {
        for (double x : row) largest = std::max(largest, std::abs(x));
    }
    return largest;
}

TEST(ImplicitSystem, IsTheLinearisedForceOfAStretchedCloth) {
    Cloth cloth = smallCloth(1.1f);  // every spring stretched: no clamp
    ImplicitSystem system;
    system.prepare(cloth);
    system.linearise(cloth, step);
    const Dense byVelocity = forceDerivative(cloth, true);
    const Dense byPosition = elasticPositionDerivative(cloth);
    const Dense expected = implicitMatrix(cloth, byVelocity, byPosition, step);
    const Dense actual = operatorMatrix(system, cloth);
    for (std::size_t r = 0; r < expected.size(); ++r) {
        for (std::size_t c = 0; c < expected.size(); ++c) {
            EXPECT_NEAR(actual[r][c], expected[r][c], 2e-4) << "row " << r << ", column " << c;
        }
    }

    // b = h (f + h dF/dx v), the pinned particle's velocity read as 0
    const std::vector<Coordinate> free = freeCoordinates(cloth);
    for (std::size_t r = 0; r < free.size(); ++r) {
        double change = 0.0;
        for (std::size_t c = 0; c < free.size(); ++c) {
            change += byPosition[r][c] * component(particle(cloth, free[c].particle).velocity, free[c].axis);
        }
        const double f = component(particle(cloth, free[r].particle).force, free[r].axis);
        Vector3 b = system.rightHandSide()[free[r].particle];
        EXPECT_NEAR(component(b, free[r].axis), step * (f + step * change), 1e-4) << "row " << r;
    }
    EXPECT_VEC_EQ(system.rightHandSide().back(), Vector3());  // the pinned corner's row
}

// Compressed springs would make the matrix indefinite at this step; their clamped geometric term
// keeps it symmetric positive definite.
TEST(ImplicitSystem, StaysSymmetricPositiveDefiniteWhenSpringsAreCompressed) {
    Cloth cloth = smallCloth(0.6f);  // every spring compressed to about 0.6 of its length
    ImplicitSystem system;
    system.prepare(cloth);
    system.linearise(cloth, step);
    const Dense a = operatorMatrix(system, cloth);
    for (std::size_t r = 0; r < a.size(); ++r) {
        for (std::size_t c = 0; c < r; ++c) EXPECT_NEAR(a[r][c], a[c][r], 1e-6 * largestEntry(a));
    }
    EXPECT_TRUE(cholesky(a).has_value());

    const Dense none(a.size(), std::vector<double>(a.size(), 0.0));
    const Dense unclamped = implicitMatrix(cloth, none, elasticPositionDerivative(cloth), step);
    EXPECT_FALSE(cholesky(unclamped).has_value()) << "the cloth is not compressed enough to show it";
}

TEST(ImplicitSystem, ConjugateGradientsMatchADirectSolveAndHoldThePin) {
    Cloth cloth =
        smallCloth(1.0f);  // the shear stretches the grid lines and one diagonal, compresses the other
    ImplicitSystem system;
    system.prepare(cloth);
    system.linearise(cloth, step);
    const std::vector<Coordinate> free = freeCoordinates(cloth);
    std::vector<double> b;
    for (const Coordinate& c : free) {
        Vector3 v = system.rightHandSide()[c.particle];
        b.push_back(component(v, c.axis));
    }
    const std::optional<Dense> l = cholesky(operatorMatrix(system, cloth));
    ASSERT_TRUE(l.has_value());
    const std::vector<double> expected = solveWithCholesky(*l, b);

    const SolveReport& report = system.solve();
    EXPECT_TRUE(report.converged);
    EXPECT_LE(report.relativeResidual, ImplicitSystem::tolerance);
    EXPECT_GT(report.iterations, 0);
    EXPECT_LE(report.iterations, static_cast<int>(free.size()));
    // The error of the solution is bounded by the residual times the matrix's condition number
    // (about 25 here).
    double largest = 0.0;
    for (double x : expected) largest = std::max(largest, std::abs(x));
    for (std::size_t r = 0; r < free.size(); ++r) {
        Vector3 dv = system.velocityChange()[free[r].particle];
        EXPECT_NEAR(component(dv, free[r].axis), expected[r], 1e-4 * largest) << "row " << r;
    }
    EXPECT_VEC_EQ(system.velocityChange().back(), Vector3());
}

TEST(ImplicitSystem, SolvesNothingWhenNoForceActs) {
    ClothParameters parameters;
    parameters.springs = {17.0f, 1.0f, 20.0f, 1.0f};
    Cloth cloth = makeGrid(3, 3, parameters);
    cloth.forces.gravity = 0.0;
    cloth.computeForces();
    ImplicitSystem system;
    system.prepare(cloth);
    system.linearise(cloth, step);
    const SolveReport& report = system.solve();
    EXPECT_EQ(report.iterations, 0);
    EXPECT_TRUE(report.converged);
    for (const Vector3& dv : system.velocityChange()) EXPECT_VEC_EQ(dv, Vector3());
}

// A step far too long for the stiff 70 x 70 cloth, draping over its table: CG stops at its cap,
// says so, and leaves finite numbers.
TEST(ImplicitSystem, StopsAtTheIterationCap) {
    const Scene& scene = *findScene("tablecloth_air_hires");
    Cloth cloth = scene.makeCloth();
    for (int n = 0; n < 20; ++n) cloth.step(scene.keyStep);
    cloth.computeForces();
    ImplicitSystem system;
    system.prepare(cloth);
    system.linearise(cloth, 10.0f);
    const SolveReport& report = system.solve();
    EXPECT_EQ(report.iterations, ImplicitSystem::iterationCap);
    EXPECT_FALSE(report.converged);
    EXPECT_GT(report.relativeResidual, ImplicitSystem::tolerance);
    for (const Vector3& dv : system.velocityChange()) {
        ASSERT_TRUE(std::isfinite(dv.x) && std::isfinite(dv.y) && std::isfinite(dv.z));
    }
}

// The block sums are added, not the particles one by one: 2^53 in the first block and 1 + 1 in
// the second give 2^53 + 2, where adding the particles in turn would lose both ones.
TEST(BlockedDot, AddsTheBlockSumsInOrder) {
    std::vector<Vector3> a(reductionBlock + 2);
    std::vector<Vector3> b(reductionBlock + 2);
    a[0].x = 0x1p27f;
    b[0].x = 0x1p26f;
    for (std::size_t k : {reductionBlock, reductionBlock + 1}) {
        a[k].y = 1.0f;
        b[k].y = 1.0f;
    }
    EXPECT_EQ(blockedDot(a, b), 0x1p53 + 2.0);
    // The products are taken in double: (1 + 2^-12)^2 keeps its last bit, 2^-24, which a float
    // product would round away.
    const std::vector<Vector3> c{Vector3(1.0f + 0x1p-12f, 0.0f, 0.0f)};
    EXPECT_EQ(blockedDot(c, c), 1.0 + 0x1p-11 + 0x1p-24);
}

}  // namespace
}  // namespace clothsim
