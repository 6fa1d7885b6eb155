// The cloth linearised: its fastest frequency, strongest damping, buckling, and each method's
// critical step.
#include "analysis/stability.hpp"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core_test_helpers.hpp"
#include "dense_cloth.hpp"
#include "io/csv.hpp"
#include "mode_limits.hpp"
#include "model/scene.hpp"
#include "model/worker_pool.hpp"
#include "session/keys.hpp"
#include "session/parameters.hpp"

namespace clothsim {
namespace {

using test::at;
using test::Dense;
using test::FreeForces;
using test::makeGrid;
using test::scaledJacobian;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr PinRule lastCorner{PinRule::Kind::lastCorner, 0, 0};

double critical(const Stability& s, Method m) { return criticalStepOf(s, m); }

// --- One free particle on one spring to a pinned one, no gravity ---------------------------------

struct OneSpring {
    std::string_view name;
    float stiffness;
    float damping;
    bool stretched;  // or at its rest length, where it has no sideways stiffness
    friend void PrintTo(const OneSpring& c, std::ostream* os) { *os << c.name; }
};

class OneSpringTest : public ::testing::TestWithParam<OneSpring> {};

// Particle (0, 0) is free, (0, 1) pinned. Along the spring the particle is the textbook oscillator
// w^2 = k/m, g = c/m; across it, the tension k (1 - L0/L) is a spring with no damper.
TEST_P(OneSpringTest, IsTheTextbookOscillator) {
    const OneSpring& c = GetParam();
    ClothParameters parameters;
    parameters.setup.pin = lastCorner;
    parameters.springs = {c.stiffness, c.damping, c.stiffness, c.damping};
    Cloth cloth = makeGrid(1, 2, parameters);
    cloth.forces.gravity = 0.0;
    Particle& free = at(cloth, 0, 0);
    if (c.stretched) free.position = free.position + Vector3(-0.06f, 0.05f, 0.03f);

    StabilityWorkspace workspace;
    const Stability s = analyseStability(cloth, workspace);

    const double m = free.mass;
    const double omega = std::sqrt(c.stiffness / m);
    const double gamma = c.damping / m;
    // The distance in double, as the analysis takes it: the tension's share is small, and float's
    // rounding of the distance would shift it by parts in a million.
    const Vector3& a = free.position;
    const Vector3& b = at(cloth, 0, 1).position;
    const double length = std::hypot(double{a.x} - b.x, double{a.y} - b.y, double{a.z} - b.z);
    const double across = c.stiffness * (1.0 - cloth.springs[0].restLength / length) / m;
    EXPECT_NEAR(s.omegaMax, omega, 1e-9 * omega);
    EXPECT_NEAR(s.dampingMax, gamma, 1e-9 * gamma + 1e-12);
    EXPECT_NEAR(s.lowestEigenvalue, c.stretched ? across : 0.0, 1e-6 * omega * omega);

    // The closed forms over the two modes, along (w^2, g) and, when stretched, across (the
    // tension, no damper): the smaller step limits. Each with the growth allowed over the step
    // (tests/mode_limits.hpp).
    const auto withAcross = [&](double along, double acrossStep) {
        return c.stretched ? std::min(along, acrossStep) : along;
    };
    const double symplectic =
        withAcross(test::symplecticLimit(omega * omega, gamma), test::symplecticLimit(across, 0.0));
    // Verlet's positions follow symplectic Euler's recurrence: the same limit.
    for (const Method m : {Method::symplecticEuler, Method::verlet}) {
        EXPECT_NEAR(critical(s, m), symplectic, 1e-7 * symplectic) << nameOf(m);
    }
    // Explicit Euler: about (g + 2 a) / w^2 below critical damping, 4 / (g + sqrt(g^2 - 4 w^2))
    // above; an undamped mode, the sideways one included, only the allowance's 2 a / w^2.
    const double explicitStep =
        withAcross(test::explicitLimit(omega * omega, gamma), test::explicitLimit(across, 0.0));
    EXPECT_NEAR(critical(s, Method::explicitEuler), explicitStep, 1e-7 * explicitStep);
    // RK4: about 2 sqrt(2) / w undamped; with a damper no tidy closed form, the modes' own figures.
    const double rk4Step =
        c.damping == 0.0f
            ? withAcross(test::rk4UndampedLimit(omega), test::rk4UndampedLimit(std::sqrt(across)))
            : withAcross(modeCriticalStep(Method::rk4, {omega * omega, gamma}),
                         modeCriticalStep(Method::rk4, {across, 0.0}));
    EXPECT_NEAR(critical(s, Method::rk4), rk4Step, 1e-7 * rk4Step);
    EXPECT_EQ(critical(s, Method::implicitEuler), infinity);
}

INSTANTIATE_TEST_SUITE_P(Springs, OneSpringTest,
                         ::testing::Values(OneSpring{"UndampedAtRest", 17.0f, 0.0f, false},
                                           OneSpring{"UndampedStretched", 17.0f, 0.0f, true},
                                           OneSpring{"DampedAtRest", 17.0f, 1.0f, false},
                                           OneSpring{"DampedStretched", 20.0f, 1.0f, true},
                                           OneSpring{"OverdampedAtRest", 1.0f, 1.0f, false}),
                         test::CaseName());

// --- The extremes against a dense eigenvalue computation -----------------------------------------

// Eigenvalues of a symmetric matrix by cyclic Jacobi rotations, ascending.
std::vector<double> jacobiEigenvalues(Dense a) {
    const size_t n = a.size();
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0.0;
        for (size_t p = 0; p < n; ++p) {
            for (size_t q = p + 1; q < n; ++q) off += a[p][q] * a[p][q];
        }
        if (off < 1e-26) break;
        for (size_t p = 0; p < n; ++p) {
            for (size_t q = p + 1; q < n; ++q) {
                if (a[p][q] == 0.0) continue;
                // The rotation that zeroes a[p][q]: t = tan(angle), the smaller root.
                const double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
                const double t =
                    std::copysign(1.0, theta) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0);
                const double s = t * c;
                for (size_t k = 0; k < n; ++k) {
                    const double kp = a[k][p];
                    const double kq = a[k][q];
                    a[k][p] = c * kp - s * kq;
                    a[k][q] = s * kp + c * kq;
                }
                for (size_t k = 0; k < n; ++k) {
                    const double pk = a[p][k];
                    const double qk = a[q][k];
                    a[p][k] = c * pk - s * qk;
                    a[q][k] = s * pk + c * qk;
                }
            }
        }
    }
    std::vector<double> values(n);
    for (size_t k = 0; k < n; ++k) values[k] = a[k][k];
    std::sort(values.begin(), values.end());
    return values;
}

struct SmallGrid {
    std::string_view name;
    int rows;
    int columns;
    PinRule pin;
    float drag;
    friend void PrintTo(const SmallGrid& c, std::ostream* os) { *os << c.name; }
};

class DenseCheck : public ::testing::TestWithParam<SmallGrid> {};

// A small cloth pushed out of shape (some springs compressed, some stretched) and set moving:
// the analysis's extremes are the dense matrices' extreme eigenvalues.
TEST_P(DenseCheck, ExtremesAreTheDenseEigenvalues) {
    const SmallGrid& g = GetParam();
    ClothParameters parameters;
    parameters.setup.pin = g.pin;
    parameters.springs = {17.0f, 1.0f, 20.0f, 1.0f};
    Cloth cloth = makeGrid(g.rows, g.columns, parameters);
    cloth.forces.dragCoefficient = g.drag;
    for (int i = 0; i < g.rows; ++i) {
        for (int j = 0; j < g.columns; ++j) {
            Particle& p = at(cloth, i, j);
            p.position = p.position + Vector3(0.12f * std::sin(1.3f * i + 2.1f * j),
                                              0.15f * std::cos(0.7f * i - 1.9f * j),
                                              0.1f * std::sin(2.3f * i + 0.4f * j + 1.0f));
            if (!p.pinned)
                p.velocity = Vector3(0.5f * std::sin(0.9f * i + j), 0.3f * std::cos(1.7f * j - i), 0.4f);
        }
    }
    const FreeForces forces(cloth);
    const auto [x, v, mass] = test::freeCoordinates(cloth);
    // K of the springs alone: the dampers' change with position, which moving ends would add, is
    // left out of the analysis.
    const std::vector<double> still(v.size(), 0.0);
    const auto stiffness = jacobiEigenvalues(scaledJacobian(forces, x, still, false, mass));
    const auto damping = jacobiEigenvalues(scaledJacobian(forces, x, v, true, mass));
    ASSERT_LT(stiffness.front(), 0.0) << "the deformation should compress some springs enough to buckle";

    StabilityWorkspace workspace;
    const Stability s = analyseStability(cloth, workspace);
    const double top = stiffness.back();
    EXPECT_NEAR(s.omegaMax * s.omegaMax, top, 1e-6 * top);
    EXPECT_NEAR(s.dampingMax, damping.back(), 1e-6 * damping.back());
    // The cloth is analysed whole: every figure is its own, the lowest eigenvalue in the crowded
    // low end included.
    EXPECT_NEAR(s.lowestEigenvalue, stiffness.front(), 1e-6 * top);
    // (XPBD's limit under drag is the drag's alone, and labelled so: XpbdLimit.)
    for (const MethodName& m : methodNames) {
        if (m.method == Method::xpbd) continue;
        EXPECT_FALSE(isEstimate(s, m.method)) << m.name;
    }
    // The buckling is reported apart: it leaves every explicit method a positive step.
    for (const Method m : {Method::symplecticEuler, Method::verlet, Method::rk4}) {
        EXPECT_GT(critical(s, m), 0.0) << nameOf(m);
        EXPECT_LT(critical(s, m), infinity) << nameOf(m);
    }
}

INSTANTIATE_TEST_SUITE_P(Grids, DenseCheck,
                         ::testing::Values(SmallGrid{"ThreeByThreeHeldAtACorner", 3, 3, lastCorner, 0.0f},
                                           SmallGrid{"FourByFiveOnAPoleInDrag", 4, 5,
                                                     PinRule{PinRule::Kind::firstColumn, 0, 0}, 0.3f},
                                           SmallGrid{"FiveByFourLoose", 5, 4, test::noPins, 0.0f}),
                         test::CaseName());

// --- Every method's limit against its dense one-step map ----------------------------------------

using Matrix = Eigen::MatrixXd;

// K~ and D~ of a cloth as dense matrices over its free coordinates (y = M^1/2 x), from the laws
// of the forces, with a buckling mode's negative stiffness counted as none, as the analysis counts
// it: K~ = V max(0, Lambda) V^T; and the largest growth rate of the cloth itself, K~ as it is.
struct DenseSystem {
    Matrix stiffness;
    Matrix damping;
    double bucklingRate = 0.0;
};

// [0 I; -K -D], whose eigenvalues lambda are those of lambda^2 + lambda D + K.
Matrix companion(const Matrix& stiffness, const Matrix& damping) {
    const auto n = stiffness.rows();
    Matrix a = Matrix::Zero(2 * n, 2 * n);
    a.topRightCorner(n, n) = Matrix::Identity(n, n);
    a.bottomLeftCorner(n, n) = -stiffness;
    a.bottomRightCorner(n, n) = -damping;
    return a;
}

DenseSystem denseSystem(const Cloth& cloth) {
    const test::Jacobians jacobians = test::exactJacobians(cloth);
    const auto toMatrix = [](const Dense& d) {
        Matrix m(d.size(), d.size());
        for (size_t i = 0; i < d.size(); ++i) {
            for (size_t j = 0; j < d.size(); ++j) m(i, j) = d[i][j];
        }
        return m;
    };
    const Matrix unclamped = toMatrix(jacobians.stiffness);
    const Eigen::SelfAdjointEigenSolver<Matrix> k(unclamped);
    const Matrix stiffness =
        k.eigenvectors() * k.eigenvalues().cwiseMax(0.0).asDiagonal() * k.eigenvectors().transpose();
    const Matrix damping = toMatrix(jacobians.damping);
    // The fastest growth of lambda^2 + lambda D~ + K~ = 0, K~ as it is: the largest real part,
    // where K~ has a negative eigenvalue. (Where it has none the motions that nothing resists give
    // A defective eigenvalues 0, which rounding splits into real parts of 1e-3.)
    const double growth =
        Eigen::EigenSolver<Matrix>(companion(unclamped, damping), false).eigenvalues().real().maxCoeff();
    // Motions that neither springs nor dampers resist (a turn about a held corner, a sideways
    // shift of a slack cloth) drift at constant speed under every method: not a growth. They are
    // left out, where both matrices vanish, so that no map has the Jordan block they would give.
    const Eigen::SelfAdjointEigenSolver<Matrix> both(stiffness * stiffness + damping * damping);
    const double size = both.eigenvalues().maxCoeff();
    std::vector<Eigen::Index> kept;
    for (Eigen::Index k2 = 0; k2 < both.eigenvalues().size(); ++k2) {
        if (both.eigenvalues()(k2) > 1e-14 * size) kept.push_back(k2);
    }
    const Matrix basis = both.eigenvectors()(Eigen::all, kept);
    const bool buckles = k.eigenvalues()(0) < -1e-9 * k.eigenvalues().cwiseAbs().maxCoeff();
    return {basis.transpose() * stiffness * basis, basis.transpose() * damping * basis,
            buckles ? growth : 0.0};
}

// The map of one step of h seconds of `method` on the linearised cloth y'' = -K~ y - D~ y', over
// its state (y, y'): each built as the method's code steps, not from its stability region.
Matrix stepMap(Method method, const DenseSystem& s, double h) {
    const auto n = s.stiffness.rows();
    const Matrix identity = Matrix::Identity(n, n);
    Matrix map(2 * n, 2 * n);
    const auto blocks = [&](const Matrix& yy, const Matrix& yv, const Matrix& vy, const Matrix& vv) {
        map << yy, yv, vy, vv;
        return map;
    };
    switch (method) {
        case Method::symplecticEuler: {  // v' = v + h a(y, v), y' = y + h v'
            const Matrix vy = -h * s.stiffness;
            const Matrix vv = identity - h * s.damping;
            return blocks(identity + h * vy, h * vv, vy, vv);
        }
        case Method::explicitEuler:  // y' = y + h v, v' = v + h a(y, v)
            return blocks(identity, h * identity, -h * s.stiffness, identity - h * s.damping);
        case Method::verlet: {
            // On (y, d), d = y - y_ the last displacement and d / h the dampers' velocity:
            // d' = d + h^2 a(y, d / h), y' = y + d'.
            const Matrix dy = -h * h * s.stiffness;
            const Matrix dd = identity - h * s.damping;
            return blocks(identity + dy, dd, dy, dd);
        }
        case Method::rk4: {
            const Matrix ha = h * companion(s.stiffness, s.damping);
            const Matrix one = Matrix::Identity(2 * n, 2 * n);
            return one + ha * (one + ha / 2.0 * (one + ha / 3.0 * (one + ha / 4.0)));
        }
        case Method::implicitEuler:
        case Method::xpbd: {  // XPBD's sweeps, once converged, solve implicit Euler's equations
            // (I + h D~ + h^2 K~) dv = h (a(y, v) - h K~ v), v' = v + dv, y' = y + h v'.
            const Matrix solve = (identity + h * s.damping + h * h * s.stiffness).inverse();
            const Matrix dvy = -h * solve * s.stiffness;
            const Matrix dvv = -h * solve * (s.damping + h * s.stiffness);
            const Matrix vy = dvy;
            const Matrix vv = identity + dvv;
            return blocks(identity + h * vy, h * vv, vy, vv);
        }
    }
    return map;
}

// Stable: no motion grows by more than the allowance over the step.
bool stableMap(Method method, const DenseSystem& s, double h) {
    const Eigen::EigenSolver<Matrix> solver(stepMap(method, s, h), false);
    return solver.eigenvalues().cwiseAbs().maxCoeff() <= test::allowed(h) + 1e-9;
}

// The longest step at which every shorter one is stable: a scan from 1e-8 s, doubling, to the
// first unstable step, then bisection; infinity when 100 s is still stable.
template <typename Stable>
double longestStableStep(Stable&& stable) {
    double lo = 1e-8;
    if (!stable(lo)) return 0.0;
    double hi = 2.0 * lo;
    for (; stable(hi); hi *= 2.0) {
        if (hi > 100.0) return infinity;
        lo = hi;
    }
    while (hi - lo > 1e-7 * lo) {
        const double mid = 0.5 * (lo + hi);
        (stable(mid) ? lo : hi) = mid;
    }
    return lo;
}

// Explicit Euler's and RK4's maps are polynomials of h A, A = [0 I; -K~ -D~], so their eigenvalues
// are the polynomial at h lambda for A's eigenvalues lambda: each lambda is judged alone, which
// keeps the digits that a slow, lightly damped motion (|1 + h lambda| a hair from 1) needs.
Eigen::VectorXcd denseEigenvalues(const DenseSystem& s) {
    return Eigen::EigenSolver<Matrix>(companion(s.stiffness, s.damping), false).eigenvalues();
}

double polynomialCriticalStep(Method method, const Eigen::VectorXcd& lambdas) {
    double step = infinity;
    const double size = lambdas.cwiseAbs().maxCoeff();
    for (std::complex<double> lambda : lambdas) {
        // A motion that no spring resists but a damper stops (lambda = 0 beside -g) only drifts.
        if (std::abs(lambda) <= 1e-12 * size) continue;
        // K~ and D~ hold no negative eigenvalue, so no motion grows: a real part above 0 is rounding.
        lambda.real(std::min(lambda.real(), 0.0));
        const auto growth = [&](double h) {
            const std::complex<double> z = h * lambda;
            return method == Method::explicitEuler ? std::abs(1.0 + z) : test::rk4Growth(z);
        };
        step = std::min(
            step, longestStableStep([&](double h) { return growth(h) <= test::allowed(h) * (1.0 + 1e-12); }));
    }
    return step;
}

struct DenseState {
    std::string_view name;
    const char* scene;
    int resolution;
    std::vector<std::pair<const char*, const char*>> settings;
    std::string keys;
    friend void PrintTo(const DenseState& c, std::ostream* os) { *os << c.name; }
};

SceneState denseState(const DenseState& c) {
    SceneState state(*findScene(c.scene));
    setParameter(state, "resolution", std::to_string(c.resolution));
    for (const auto& [name, value] : c.settings) setParameter(state, name, value);
    for (const char key : c.keys) applyKey(state, static_cast<unsigned char>(key));
    return state;
}

class DenseLimit : public ::testing::TestWithParam<DenseState> {};

// Every method's critical step, as --stability gives it, against the dense linearised cloth: the
// longest step at which the method's own one-step map grows no motion faster than 0.1 % a second.
// Explicit Euler's and RK4's limits are found on the dense eigenvalues; symplectic Euler's and
// Verlet's are checked on their maps, stable just below the figure and at its half and quarter,
// unstable just above it.
TEST_P(DenseLimit, IsTheStepWhereTheOneStepMapStartsToGrow) {
    const SceneState state = denseState(GetParam());
    StabilityWorkspace workspace;
    const Stability s = analyseStability(state.cloth(), workspace);
    const DenseSystem dense = denseSystem(state.cloth());
    const Eigen::VectorXcd lambdas = denseEigenvalues(dense);
    for (const MethodName& m : methodNames) {
        if (m.method == Method::xpbd) continue;  // held by its explicit drag: XpbdLimit below
        // A cloth this small is analysed whole: every figure is its own.
        EXPECT_FALSE(isEstimate(s, m.method)) << m.name;
        const double got = critical(s, m.method);
        if (m.method == Method::explicitEuler || m.method == Method::rk4) {
            // After four corner moves explicit Euler's limit rests on a real part of 1e-5 of the
            // eigenvalue's size, where two dense solvers agree to a few parts in 10^4.
            const double want = polynomialCriticalStep(m.method, lambdas);
            EXPECT_NEAR(got, want, (m.method == Method::explicitEuler ? 1e-3 : 1e-6) * want) << m.name;
        } else if (std::isinf(got)) {
            EXPECT_TRUE(stableMap(m.method, dense, 1.0)) << m.name;
        } else {
            EXPECT_TRUE(stableMap(m.method, dense, (1.0 - 1e-5) * got)) << m.name;
            EXPECT_FALSE(stableMap(m.method, dense, (1.0 + 1e-5) * got)) << m.name;
        }
    }
    // The cloth's own growth, whatever the step, from K~ as it is.
    EXPECT_NEAR(s.bucklingRate, dense.bucklingRate, 1e-6 * (1.0 + dense.bucklingRate));
}

INSTANTIATE_TEST_SUITE_P(
    States, DenseLimit,
    ::testing::Values(
        DenseState{"TableclothAtRest", "tablecloth", 7, {}, ""},
        DenseState{"TableclothSagging", "tablecloth", 7, {}, std::string(41, 's')},
        DenseState{"UnequalDamping",
                   "tablecloth",
                   7,
                   {{"axisDamping", "3"}, {"diagonalDamping", "0.2"}},
                   std::string(30, 's')},
        DenseState{"MovingWithDrag", "tablecloth_air", 7, {}, std::string(20, 's')},
        DenseState{"FallingWithDrag", "falling_cloth_air", 6, {}, std::string(10, 's')},
        DenseState{"Compressed", "tablecloth", 6, {{"moveStep", "0.001"}}, "uuuuunnnnnuuuuunnnnn"},
        // The corner move of the lesson: each press compresses the springs near the corner more,
        // and explicit Euler's limit falls to a fast motion that is hardly damped.
        DenseState{"CornerMovedOnce", "tablecloth", 11, {}, "h"},
        DenseState{"CornerMovedTwice", "tablecloth", 11, {}, "hh"},
        DenseState{"CornerMovedThrice", "tablecloth", 11, {}, "hhh"},
        DenseState{"CornerMovedFourTimes", "tablecloth", 11, {}, "hhhh"},
        DenseState{"MovingInAirAfterAHundredPresses", "tablecloth_air", 11, {}, std::string(100, 's')}),
    test::CaseName());

// The eigenvalue lines of --modes (re, im and explicit Euler's growth of each) as written.
std::vector<std::array<double, 3>> modesCsvEigenvalues(const StabilitySpectrum& spectrum,
                                                       const Stepping& stepping) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    writeModesCsv(out, spectrum, stepping);
    std::fclose(out);
    std::istringstream text(std::string(buffer, size));
    std::free(buffer);
    std::vector<std::array<double, 3>> points;
    for (std::string line; std::getline(text, line);) {
        if (!line.starts_with("eigenvalue,")) continue;
        double re = 0.0;
        double im = 0.0;
        double growth = 0.0;
        EXPECT_EQ(std::sscanf(line.c_str(), "eigenvalue,%lf,%lf,,,,%lf,", &re, &im, &growth), 3) << line;
        points.push_back({re, im, growth});
    }
    return points;
}

class DenseModes : public ::testing::TestWithParam<DenseState> {};

// On a cloth small enough to be analysed over the whole space, the eigenvalues that --modes writes
// are those of the dense [0 I; -K~ -D~], one of each complex pair, every one of them: each written
// point lies on a dense eigenvalue and each dense eigenvalue with Im >= 0 has a point.
TEST_P(DenseModes, EigenvaluesAreTheDenseOnes) {
    const SceneState state = denseState(GetParam());
    StabilityWorkspace workspace;
    analyseStability(state.cloth(), workspace);
    const auto points = modesCsvEigenvalues(workspace.spectrum(), state.stepping);

    const DenseSystem dense = denseSystem(state.cloth());
    const Eigen::VectorXcd lambdas = denseEigenvalues(dense);
    const double largest = lambdas.cwiseAbs().maxCoeff();
    const double tolerance = 1e-6 * largest;
    const auto nearestPoint = [&](std::complex<double> lambda) {
        double best = infinity;
        for (const auto& p : points)
            best = std::min(best, std::abs(std::complex<double>(p[0], p[1]) - lambda));
        return best;
    };
    ASSERT_FALSE(points.empty());
    for (const auto& p : points) {
        const std::complex<double> point(p[0], p[1]);
        EXPECT_GE(p[1], 0.0);
        EXPECT_LT((lambdas.array() - point).abs().minCoeff(), tolerance) << point;
        const double h = double{state.stepping.keyStep} / state.stepping.substeps;
        EXPECT_NEAR(p[2], std::abs(1.0 + h * point), 1e-8 * p[2]) << point;
    }
    for (const std::complex<double> lambda : lambdas) {
        if (lambda.imag() < -tolerance) continue;  // the conjugate of one written
        EXPECT_LT(nearestPoint(lambda), tolerance) << lambda;
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, DenseModes,
    ::testing::Values(DenseState{"TableclothSagging", "tablecloth", 5, {}, std::string(20, 's')},
                      DenseState{"UnequalDamping",
                                 "tablecloth",
                                 5,
                                 {{"axisDamping", "3"}, {"diagonalDamping", "0.2"}},
                                 std::string(20, 's')},
                      DenseState{"MovingWithDrag", "tablecloth_air", 5, {}, std::string(10, 's')}),
    test::CaseName());

// A cloth too large to be analysed whole (15 x 15, 432 free coordinates) is analysed on a
// subspace, and every explicit method's figure is labelled. Symplectic Euler's (and so Verlet's)
// and RK4's come from the fastest motions, which the runs resolve first: within 0.5 % of the dense
// ones all the same. Explicit Euler's comes from a motion that is hardly damped, anywhere in the
// spectrum, which the runs may miss: it is labelled as one that may be high, and after one corner
// move it is, many times over: a slow motion decides it.
TEST(DenseEstimate, ConvergesForTheFastestMotionsAndMarksExplicitEulersAsMaybeHigh) {
    const SceneState state = denseState({"", "tablecloth", 15, {}, "h"});
    StabilityWorkspace workspace;
    const Stability s = analyseStability(state.cloth(), workspace);
    ASSERT_FALSE(s.exact);
    const DenseSystem dense = denseSystem(state.cloth());
    for (const Method m : {Method::symplecticEuler, Method::verlet, Method::rk4})
        EXPECT_EQ(s.accuracy[indexOf(m)], Accuracy::estimate) << nameOf(m);
    const double symplectic = critical(s, Method::symplecticEuler);
    EXPECT_TRUE(stableMap(Method::symplecticEuler, dense, 0.995 * symplectic));
    EXPECT_FALSE(stableMap(Method::symplecticEuler, dense, 1.005 * symplectic));
    const Eigen::VectorXcd lambdas = denseEigenvalues(dense);
    const double rk4 = polynomialCriticalStep(Method::rk4, lambdas);
    EXPECT_NEAR(critical(s, Method::rk4), rk4, 5e-3 * rk4);
    EXPECT_EQ(s.accuracy[indexOf(Method::explicitEuler)], Accuracy::mayBeHigh);
    EXPECT_GT(critical(s, Method::explicitEuler),
              2.0 * polynomialCriticalStep(Method::explicitEuler, lambdas));
    // "No limit" is a method's own nature, not something a subspace could get wrong.
    EXPECT_EQ(s.accuracy[indexOf(Method::implicitEuler)], Accuracy::exact);
    // The buckling from the subspace: at most the cloth's own rate.
    EXPECT_GT(s.bucklingRate, 0.0);
    EXPECT_LE(s.bucklingRate, dense.bucklingRate * (1.0 + 1e-9));
}

// XPBD predicts with the air drag at the sub-step's start velocity. With the springs off its step
// is explicit Euler's on the drag alone, whose dense limit it must then be; with springs it is
// labelled an estimate. At rest, or without drag, it has no limit, and that is no estimate.
TEST(XpbdLimit, IsTheExplicitDragLimit) {
    SceneState state(*findScene("tablecloth_air"));
    setParameter(state, "resolution", "6");
    for (const char* kind : {"axisStiffness", "diagonalStiffness", "axisDamping", "diagonalDamping"})
        setParameter(state, kind, "0");
    for (int k = 0; k < 20; ++k) applyKey(state, 's');
    StabilityWorkspace workspace;
    const Stability falling = analyseStability(state.cloth(), workspace);
    const double want =
        polynomialCriticalStep(Method::explicitEuler, denseEigenvalues(denseSystem(state.cloth())));
    ASSERT_TRUE(std::isfinite(want));
    EXPECT_NEAR(critical(falling, Method::xpbd), want, 5e-3 * want);
    EXPECT_TRUE(isEstimate(falling, Method::xpbd));

    SceneState moving(*findScene("tablecloth_air"));
    for (int k = 0; k < 20; ++k) applyKey(moving, 's');
    EXPECT_TRUE(std::isfinite(critical(analyseStability(moving.cloth(), workspace), Method::xpbd)));
    for (const char* scene : {"tablecloth_air", "tablecloth"}) {
        SceneState still(*findScene(scene));
        if (std::string_view(scene) == "tablecloth") {
            for (int k = 0; k < 20; ++k) applyKey(still, 's');
        }
        const Stability s = analyseStability(still.cloth(), workspace);
        EXPECT_EQ(critical(s, Method::xpbd), infinity) << scene;
        EXPECT_FALSE(isEstimate(s, Method::xpbd)) << scene;
    }
}

// --- The limit against the blow-up ---------------------------------------------------------------

// Whether the scene, from rest, takes 2 s of presses of "s" at this key step without blowing up:
// every coordinate finite and no particle's velocity changing by more than 100 g over a step. The
// drape itself stays below 15 g (falling_cloth's corner, tugged by its springs); an unstable step
// jitters the light corners from step to step with hundreds of g long before the numbers overflow,
// and the strain alone does not show that (falling_cloth stretches its held corner by 3.3 when
// stable).
bool survivesTwoSeconds(const Scene& scene, Method method, float keyStep) {
    constexpr double limit = 100.0 * 9.81;
    SceneState state(scene);
    state.stepping.method = method;
    state.stepping.keyStep = keyStep;
    std::vector<Vector3> before;
    const int presses = static_cast<int>(std::ceil(2.0 / keyStep));
    for (int k = 0; k < presses; ++k) {
        before.clear();
        for (const auto& row : state.cloth().particles) {
            for (const Particle& p : row) before.push_back(p.velocity);
        }
        applyKey(state, 's');
        size_t n = 0;
        for (const auto& row : state.cloth().particles) {
            for (const Particle& p : row) {
                const double acceleration = double{(p.velocity - before[n++]).length()} / keyStep;
                if (!(acceleration <= limit) || !std::isfinite(p.position.x + p.position.y + p.position.z)) {
                    return false;
                }
            }
        }
    }
    return true;
}

struct BlowUpCase {
    std::string_view name;
    const char* scene;
    Method method;
    friend void PrintTo(const BlowUpCase& c, std::ostream* os) { *os << c.name; }
};

class BlowUp : public ::testing::TestWithParam<BlowUpCase> {};

// The method's critical step at the start agrees within 15 % with the largest key step at which
// the scene survives, found by bisection.
TEST_P(BlowUp, ComesWhereTheLimitSaysItWill) {
    const BlowUpCase& c = GetParam();
    const Scene& scene = *findScene(c.scene);
    double stable = 0.002;
    double unstable = 0.05;
    ASSERT_TRUE(survivesTwoSeconds(scene, c.method, static_cast<float>(stable)));
    ASSERT_FALSE(survivesTwoSeconds(scene, c.method, static_cast<float>(unstable)));
    for (int k = 0; k < 20; ++k) {
        const double mid = 0.5 * (stable + unstable);
        (survivesTwoSeconds(scene, c.method, static_cast<float>(mid)) ? stable : unstable) = mid;
    }
    StabilityWorkspace workspace;
    const double limit = critical(analyseStability(SceneState(scene).cloth(), workspace), c.method);
    EXPECT_NEAR(stable / limit, 1.0, 0.15)
        << "survives up to " << stable << " s, critical step " << limit << " s";
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, BlowUp,
    ::testing::Values(BlowUpCase{"tablecloth", "tablecloth", Method::symplecticEuler},
                      BlowUpCase{"falling_cloth", "falling_cloth", Method::symplecticEuler},
                      BlowUpCase{"tablecloth_verlet", "tablecloth", Method::verlet},
                      BlowUpCase{"falling_cloth_verlet", "falling_cloth", Method::verlet}),
    test::CaseName());

// --- What the analysis leaves alone, and what it reports for a broken cloth -----------------------

// Every figure the same to the last bit.
void expectSameFigures(const Stability& got, const Stability& want, const std::string& how) {
    EXPECT_EQ(got.omegaMax, want.omegaMax) << how;
    EXPECT_EQ(got.lowestEigenvalue, want.lowestEigenvalue) << how;
    EXPECT_EQ(got.dampingMax, want.dampingMax) << how;
    EXPECT_EQ(got.bucklingRate, want.bucklingRate) << how;
    EXPECT_EQ(got.criticalStep, want.criticalStep) << how;
    EXPECT_EQ(got.accuracy, want.accuracy) << how;
    EXPECT_EQ(got.exact, want.exact) << how;
    EXPECT_EQ(got.iterations, want.iterations) << how;
    EXPECT_EQ(got.cloth, want.cloth) << how;
}

// The flag draws its wind from rand() every step: analysing it between steps changes no draw.
TEST(Stability, DrawsNoRandomNumbers) {
    const Scene& flag = *findScene("flag");
    std::srand(1);
    SceneState plain(flag);
    for (int k = 0; k < 5; ++k) applyKey(plain, 's');
    const int nextPlain = std::rand();

    std::srand(1);
    SceneState analysed(flag);
    StabilityWorkspace workspace;
    for (int k = 0; k < 5; ++k) {
        analyseStability(analysed.cloth(), workspace);
        applyKey(analysed, 's');
    }
    EXPECT_EQ(std::rand(), nextPlain);
    EXPECT_TRUE(test::sameBytes(test::snapshot(analysed.cloth()), test::snapshot(plain.cloth())));
}

// The figures are the cloth's alone: a workspace that analysed other cloths before, of other sizes
// and states, gives those of a fresh one to the last bit, on a cloth analysed whole and on one
// analysed on a subspace.
TEST(Stability, RemembersNothingOfTheClothsBefore) {
    for (const char* scene : {"tablecloth", "tablecloth_air_hires"}) {
        SceneState state(*findScene(scene));
        StabilityWorkspace used;
        analyseStability(state.cloth(), used);
        for (int k = 0; k < 3; ++k) applyKey(state, 'h');
        SceneState other(*findScene("flag_hires"));
        analyseStability(other.cloth(), used);
        const Stability again = analyseStability(state.cloth(), used);
        const StabilitySpectrum spectrum = used.spectrum();
        StabilityWorkspace fresh;
        expectSameFigures(again, analyseStability(state.cloth(), fresh), scene);
        EXPECT_EQ(spectrum.eigenvalues, fresh.spectrum().eigenvalues) << scene;
    }
}

// The analysis taken a step at a time, in uneven slices, or with its passes on two threads gives
// the figures of one call to the last bit; on a cloth large enough for the passes to be split.
TEST(Stability, InSlicesOrOnThreadsGivesTheSameFigures) {
    for (const char* resolution : {"11", "120"}) {
        SCOPED_TRACE(resolution);
        SceneState state(*findScene("tablecloth"));
        setParameter(state, "resolution", resolution);
        for (int k = 0; k < 3; ++k) applyKey(state, 's');
        StabilityWorkspace whole;
        const Stability reference = analyseStability(state.cloth(), whole);
        for (const int slice : {1, 7}) {
            StabilityWorkspace sliced;
            sliced.prepare(state.cloth());
            int calls = 0;
            double progress = 0.0;
            while (!sliced.advance(slice)) {
                ++calls;
                EXPECT_GE(sliced.progress(), progress);
                progress = sliced.progress();
            }
            EXPECT_GT(calls, 1);
            expectSameFigures(sliced.result(), reference,
                              slice == 1 ? "one step at a time" : "seven steps at a time");
            EXPECT_EQ(sliced.spectrum().eigenvalues, whole.spectrum().eigenvalues);
        }
        WorkerPool pool(2);
        StabilityWorkspace threaded;
        threaded.pool = &pool;
        expectSameFigures(analyseStability(state.cloth(), threaded), reference, "on two threads");
    }
}

TEST(Stability, OfACompletelyHeldClothHasNoLimit) {
    ClothParameters parameters;
    parameters.setup.pin = {PinRule::Kind::square, 0, 5};
    parameters.springs = {17.0f, 1.0f, 20.0f, 1.0f};
    const Cloth cloth = makeGrid(3, 3, parameters);
    StabilityWorkspace workspace;
    const Stability s = analyseStability(cloth, workspace);
    EXPECT_EQ(s.omegaMax, 0.0);
    EXPECT_EQ(s.dampingMax, 0.0);
    for (const double step : s.criticalStep) EXPECT_EQ(step, infinity);
}

TEST(Stability, OfABrokenClothIsNaN) {
    SceneState state(*findScene("tablecloth"));
    at(state.editCloth(), 0, 3).position.y = std::numeric_limits<float>::infinity();
    StabilityWorkspace workspace;
    const Stability s = analyseStability(state.cloth(), workspace);
    EXPECT_TRUE(std::isnan(s.omegaMax));
    EXPECT_TRUE(std::isnan(s.dampingMax));
    EXPECT_TRUE(std::isnan(s.bucklingRate));
    for (const double step : s.criticalStep) EXPECT_TRUE(std::isnan(step));
    // Every broken cloth is the same to the analysis.
    EXPECT_EQ(s.cloth, 0U);
}

TEST(StepRatio, IsZeroWithoutALimitAndInfiniteWithoutAStableStep) {
    EXPECT_DOUBLE_EQ(stepRatio(0.01, 0.02), 0.5);
    EXPECT_EQ(stepRatio(0.01, infinity), 0.0);
    EXPECT_EQ(stepRatio(0.01, 0.0), infinity);
    EXPECT_EQ(stepRatio(0.0, 0.0), infinity);
}

}  // namespace
}  // namespace clothsim
