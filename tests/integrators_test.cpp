// The lab's integration methods: their amplification per step on one spring, their order of
// accuracy, what Verlet keeps across steps, the random wind they share, the programs' step, and
// XPBD's classes of springs, its step on one spring, its rest and how its sweeps converge.

#include "methods/integrators.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/stats.hpp"
#include "core_test_helpers.hpp"
#include "model/scene.hpp"
#include "session/keys.hpp"

namespace clothsim {

void PrintTo(Method method, std::ostream* os) { *os << nameOf(method); }

namespace {

using test::at;
using test::makeGrid;

// ---------------------------------------------------------------------------------------------
// The maths reference: the linear oscillator x'' + 2 zeta omega x' + omega^2 x = 0, in units where
// omega = 1 (time in 1/omega, velocity in omega x), so that a step is wh = omega h.

using Matrix = std::vector<std::vector<double>>;

Matrix identity(std::size_t n) {
    Matrix m(n, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i) m[i][i] = 1.0;
    return m;
}

Matrix operator*(const Matrix& a, const Matrix& b) {
    Matrix c(a.size(), std::vector<double>(b[0].size(), 0.0));
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t j = 0; j < b[0].size(); ++j) {
            for (std::size_t k = 0; k < b.size(); ++k) c[i][j] += a[i][k] * b[k][j];
        }
    }
    return c;
}

Matrix operator+(Matrix a, const Matrix& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t j = 0; j < a[i].size(); ++j) a[i][j] += b[i][j];
    }
    return a;
}

Matrix scaled(Matrix a, double s) {
    for (auto& row : a) {
        for (double& x : row) x *= s;
    }
    return a;
}

// The spectral radius as lim |M^n|^(1/n), by squaring M forty times and rescaling it each time.
double spectralRadius(Matrix m) {
    double logScale = 0.0;  // log of the scale taken out of M^(2^k)
    constexpr int squarings = 40;
    for (int k = 0; k < squarings; ++k) {
        m = m * m;
        double largest = 0.0;
        for (const auto& row : m) {
            for (double x : row) largest = std::max(largest, std::abs(x));
        }
        m = scaled(m, 1.0 / largest);
        logScale = 2.0 * logScale + std::log(largest);
    }
    return std::exp(logScale / std::ldexp(1.0, squarings));
}

// The one-step map of each method on (x, v), and for Verlet on (x_n, x_{n-1}).
Matrix oneStepMap(Method method, double wh, double zeta) {
    const Matrix a{{0.0, 1.0}, {-1.0, -2.0 * zeta}};  // y' = A y
    const Matrix ha = scaled(a, wh);
    switch (method) {
        case Method::explicitEuler: return identity(2) + ha;
        // One sweep solves one linear spring's implicit Euler equation exactly.
        case Method::xpbd:
        case Method::implicitEuler: {
            // (I - hA)^-1 of a 2 x 2 matrix
            const Matrix m = identity(2) + scaled(ha, -1.0);
            const double det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
            return {{m[1][1] / det, -m[0][1] / det}, {-m[1][0] / det, m[0][0] / det}};
        }
        case Method::rk4: {
            Matrix sum = identity(2);
            Matrix term = identity(2);
            for (int j = 1; j <= 4; ++j) {
                term = scaled(term * ha, 1.0 / j);
                sum = sum + term;
            }
            return sum;
        }
        case Method::symplecticEuler:
            // v' = v + wh (-x - 2 zeta v), x' = x + wh v'
            return {{1.0 - wh * wh, wh * (1.0 - 2.0 * zeta * wh)}, {-wh, 1.0 - 2.0 * zeta * wh}};
        case Method::verlet:
            // a = -x - 2 zeta v with v = (x - x_{n-1})/wh, x' = 2 x - x_{n-1} + wh^2 a
            return {{2.0 - wh * wh - 2.0 * zeta * wh, 2.0 * zeta * wh - 1.0}, {1.0, 0.0}};
    }
    return {};
}

// The closed forms of the undamped amplification per step.
double closedFormAmplification(Method method, double wh) {
    switch (method) {
        case Method::explicitEuler: return std::sqrt(1.0 + wh * wh);
        case Method::xpbd:
        case Method::implicitEuler: return 1.0 / std::sqrt(1.0 + wh * wh);
        case Method::symplecticEuler:
        case Method::verlet: {
            // roots of l^2 - (2 - wh^2) l + 1 = 0: on the unit circle below wh = 2, real beyond
            const double b = 1.0 - 0.5 * wh * wh;
            return std::abs(b) <= 1.0 ? 1.0 : std::abs(b) + std::sqrt(b * b - 1.0);
        }
        case Method::rk4: {
            // |1 + z + z^2/2 + z^3/6 + z^4/24| at z = i wh
            const double z2 = wh * wh;
            return std::sqrt(1.0 - z2 * z2 * z2 / 72.0 + z2 * z2 * z2 * z2 / 576.0);
        }
    }
    return 0.0;
}

// ---------------------------------------------------------------------------------------------
// One free particle on one spring to a pinned one, no gravity: a 1 x 2 grid, the second particle
// pinned, the free one at x = 0 when the spring is at rest.

constexpr float springStiffness = 60.0f;

Cloth oneSpring(float damping) {
    ClothParameters parameters;
    parameters.setup.pin = PinRule{PinRule::Kind::lastCorner, 0, 0};
    parameters.springs.axisStiffness = springStiffness;
    parameters.springs.axisDamping = damping;
    Cloth cloth = makeGrid(1, 2, parameters);
    cloth.forces.gravity = 0.0;
    return cloth;
}

double omegaOf(const Cloth& cloth) { return std::sqrt(double{springStiffness} / at(cloth, 0, 0).mass); }

struct OscillatorCase {
    std::string_view name;
    Method method;
    double wh;    // omega h
    double zeta;  // damping ratio
    friend void PrintTo(const OscillatorCase& c, std::ostream* os) { *os << c.name; }
};

class Oscillator : public ::testing::TestWithParam<OscillatorCase> {};

// The map y_{n+1} = M y_n on y = (x, v/omega) that fits the steps from `first` on best in the
// least-squares sense, each step weighted alike.
Matrix fittedMap(const std::vector<std::array<double, 2>>& y, std::size_t first) {
    Matrix yy(2, std::vector<double>(2, 0.0));  // sum of y_n y_n^T / |y_n|^2
    Matrix zy = yy;                             // sum of y_{n+1} y_n^T / |y_n|^2
    for (std::size_t n = first; n + 1 < y.size(); ++n) {
        const double weight = 1.0 / (y[n][0] * y[n][0] + y[n][1] * y[n][1]);
        for (std::size_t i = 0; i < 2; ++i) {
            for (std::size_t j = 0; j < 2; ++j) {
                yy[i][j] += weight * y[n][i] * y[n][j];
                zy[i][j] += weight * y[n + 1][i] * y[n][j];
            }
        }
    }
    const double det = yy[0][0] * yy[1][1] - yy[0][1] * yy[1][0];
    const Matrix inverse{{yy[1][1] / det, -yy[0][1] / det}, {-yy[1][0] / det, yy[0][0] / det}};
    return zy * inverse;
}

// The free particle starts stretched and at rest and is stepped until its amplitude has grown or
// shrunk a few hundredfold (or for 200 steps). The amplification per step is the spectral radius
// of the 2 x 2 map that its steps follow, fitted to them; the first steps are left out, so that
// Verlet's Taylor start, a map of its own, does not enter the fit.
TEST_P(Oscillator, AmplifiesEachStepAsItsOneStepMapSays) {
    const OscillatorCase& c = GetParam();
    Cloth cloth = oneSpring(0.0f);
    const double omega = omegaOf(cloth);
    const float mass = at(cloth, 0, 0).mass;
    cloth.springs[0].damping = static_cast<float>(2.0 * c.zeta * omega * mass);
    const float h = static_cast<float>(c.wh / omega);
    // The amplification the floats stand for: omega, zeta and h as the cloth holds them.
    const double wh = omega * h;
    const double zeta = cloth.springs[0].damping / (2.0 * omega * mass);
    const double expected = c.zeta == 0.0 ? closedFormAmplification(c.method, wh)
                                          : spectralRadius(oneStepMap(c.method, wh, zeta));

    // Growth starts small and decay large, so that both have room before the spring folds over
    // its pinned end or the amplitude drowns in rounding.
    Particle& p = at(cloth, 0, 0);
    p.position.x = expected < 0.999 ? -0.03f : -1e-4f;
    Workspace workspace(cloth);
    std::vector<std::array<double, 2>> trajectory;
    for (int n = 0; n < 200; ++n) {
        trajectory.push_back({p.position.x, p.velocity.x / omega});
        const double amplitude = std::hypot(trajectory.back()[0], trajectory.back()[1]);
        if (amplitude > 0.05 || amplitude < 1e-5) break;
        advance(cloth, h, c.method, 1, workspace);
    }
    constexpr std::size_t transient = 5;
    ASSERT_GE(trajectory.size(), transient + 5);
    const double measured = spectralRadius(fittedMap(trajectory, transient));

    EXPECT_NEAR(measured, expected, 1e-3 * expected)
        << "omega h = " << wh << ", zeta = " << zeta << ", " << trajectory.size() << " steps";
}

INSTANTIATE_TEST_SUITE_P(
    Methods, Oscillator,
    ::testing::Values(
        // Undamped: the closed forms.
        OscillatorCase{"explicitEuler_growsSlowly", Method::explicitEuler, 0.1, 0.0},
        OscillatorCase{"explicitEuler_grows", Method::explicitEuler, 0.5, 0.0},
        OscillatorCase{"symplecticEuler_bounded", Method::symplecticEuler, 0.5, 0.0},
        OscillatorCase{"symplecticEuler_boundedBelowTwo", Method::symplecticEuler, 1.9, 0.0},
        OscillatorCase{"symplecticEuler_growsAboveTwo", Method::symplecticEuler, 2.1, 0.0},
        OscillatorCase{"verlet_bounded", Method::verlet, 0.5, 0.0},
        OscillatorCase{"verlet_boundedBelowTwo", Method::verlet, 1.9, 0.0},
        OscillatorCase{"verlet_growsAboveTwo", Method::verlet, 2.1, 0.0},
        OscillatorCase{"rk4_decaysSlowly", Method::rk4, 1.0, 0.0},
        OscillatorCase{"rk4_stableBelowTwoRootTwo", Method::rk4, 2.8, 0.0},
        OscillatorCase{"rk4_growsAboveTwoRootTwo", Method::rk4, 2.9, 0.0},
        OscillatorCase{"implicitEuler_decays", Method::implicitEuler, 0.5, 0.0},
        OscillatorCase{"implicitEuler_decaysFast", Method::implicitEuler, 1.0, 0.0},
        OscillatorCase{"xpbd_decays", Method::xpbd, 0.5, 0.0},
        OscillatorCase{"xpbd_decaysFast", Method::xpbd, 1.0, 0.0},
        // Damped: the spectral radius of the one-step map.
        OscillatorCase{"explicitEuler_damped", Method::explicitEuler, 0.5, 0.1},
        OscillatorCase{"explicitEuler_dampedEnough", Method::explicitEuler, 0.5, 0.5},
        OscillatorCase{"symplecticEuler_damped", Method::symplecticEuler, 0.5, 0.1},
        // Dampers take from the range: near omega h = 2 they make symplectic Euler grow.
        OscillatorCase{"symplecticEuler_dampedNearTwo", Method::symplecticEuler, 1.9, 0.1},
        OscillatorCase{"verlet_damped", Method::verlet, 0.5, 0.1},
        OscillatorCase{"verlet_dampedNearTwo", Method::verlet, 1.9, 0.1},
        OscillatorCase{"rk4_damped", Method::rk4, 1.0, 0.1},
        OscillatorCase{"implicitEuler_damped", Method::implicitEuler, 0.5, 0.1},
        OscillatorCase{"xpbd_damped", Method::xpbd, 0.5, 0.1},
        OscillatorCase{"xpbd_stiffDampers", Method::xpbd, 0.5, 1.2},
        // Dampers strong for the step: 2 zeta omega h = 1.2. Symplectic Euler and Verlet, whose
        // dampers see the backward difference, still decay; a velocity (x' - x)/h + h/2 a would
        // feed the dampers back and grow here.
        OscillatorCase{"symplecticEuler_stiffDampers", Method::symplecticEuler, 0.5, 1.2},
        OscillatorCase{"verlet_stiffDampers", Method::verlet, 0.5, 1.2}),
    test::CaseName{});

// ---------------------------------------------------------------------------------------------
// Order of accuracy: the same presses with 1, 2 and 4 sub-steps, compared by Richardson's ratio
// log2(|y1 - y2| / |y2 - y4|), on cloths without wind, drag or corner moves.

// The positions of every particle after every press, press after press.
std::vector<Vector3> trajectory(Cloth (*make)(), Method method, float keyStep, int presses, int substeps) {
    Cloth cloth = make();
    Workspace workspace(cloth);
    std::vector<Vector3> positions;
    for (int n = 0; n < presses; ++n) {
        advance(cloth, keyStep, method, substeps, workspace);
        for (const auto& row : cloth.particles) {
            for (const Particle& p : row) positions.push_back(p.position);
        }
    }
    return positions;
}

// Root mean square of the distances, over every particle and press.
double distance(const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
    double sum = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const Vector3 d = a[k] - b[k];
        sum += double{d.dot(d)};
    }
    return std::sqrt(sum / static_cast<double>(a.size()));
}

double largestCoordinate(const std::vector<Vector3>& positions) {
    double largest = 0.0;
    for (const Vector3& p : positions) {
        largest = std::max({largest, std::abs(double{p.x}), std::abs(double{p.y}), std::abs(double{p.z})});
    }
    return largest;
}

Cloth tablecloth() { return findScene("tablecloth")->makeCloth(); }

// The tablecloth without its dampers: no force depends on the velocity, which Verlet takes from
// its positions, h/2 a behind the true one.
Cloth undampedTablecloth() {
    Cloth cloth = tablecloth();
    for (Spring& s : cloth.springs) s.damping = 0.0f;
    return cloth;
}

// One lightly damped spring (omega = 60 per second, zeta = 0.025) stretched by half its length: a
// single mode that carries a large amplitude, so that even Runge-Kutta's error stands above the
// rounding.
Cloth stretchedSpring() {
    Cloth cloth = oneSpring(0.05f);
    at(cloth, 0, 0).position.x = -0.5f;
    return cloth;
}

struct OrderCase {
    std::string_view name;
    Method method;
    Cloth (*make)();
    float keyStep;  // seconds, the coarsest step
    int presses;
    double order;
    friend void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }
};

class OrderOfAccuracy : public ::testing::TestWithParam<OrderCase> {};

TEST_P(OrderOfAccuracy, ShowsInRichardsonsRatio) {
    const OrderCase& c = GetParam();
    const std::vector<Vector3> y1 = trajectory(c.make, c.method, c.keyStep, c.presses, 1);
    const std::vector<Vector3> y2 = trajectory(c.make, c.method, c.keyStep, c.presses, 2);
    const std::vector<Vector3> y4 = trajectory(c.make, c.method, c.keyStep, c.presses, 4);
    const double coarse = distance(y1, y2);
    const double fine = distance(y2, y4);
    // Each step rounds every coordinate by up to half a unit in the last place; over the finest
    // run's steps such errors add up to about this much, if they add up like a random walk.
    const double rounding = FLT_EPSILON * largestCoordinate(y4) * std::sqrt(4.0 * c.presses);
    ASSERT_GT(fine, 10.0 * rounding) << "the differences do not stand above float rounding";
    EXPECT_NEAR(std::log2(coarse / fine), c.order, 0.3) << "differences " << coarse << " and " << fine;
}

INSTANTIATE_TEST_SUITE_P(
    Methods, OrderOfAccuracy,
    ::testing::Values(
        OrderCase{"symplecticEuler", Method::symplecticEuler, tablecloth, 0.01f, 50, 1.0},
        OrderCase{"explicitEuler", Method::explicitEuler, tablecloth, 0.01f, 50, 1.0},
        OrderCase{"implicitEuler", Method::implicitEuler, tablecloth, 0.01f, 50, 1.0},
        OrderCase{"xpbd", Method::xpbd, tablecloth, 0.01f, 50, 1.0},
        // Verlet's positions follow symplectic Euler's recurrence from a second-order start: second
        // order where the forces do not depend on the velocity, first order where dampers see
        // the backward difference. Symplectic Euler's own start keeps it first order throughout.
        OrderCase{"verlet_withoutDampers", Method::verlet, undampedTablecloth, 0.04f, 12, 2.0},
        OrderCase{"verlet_withDampers", Method::verlet, tablecloth, 0.01f, 50, 1.0},
        OrderCase{"symplecticEuler_withoutDampers", Method::symplecticEuler, undampedTablecloth, 0.04f, 12,
                  1.0},
        OrderCase{"rk4_dampedSpring", Method::rk4, stretchedSpring, 0.5f / 60.0f, 80, 4.0}),
    test::CaseName{});

// ---------------------------------------------------------------------------------------------
// Verlet and Runge-Kutta are exact for a constant acceleration: a thrown particle follows its
// parabola from its own velocity, through changes of step (0.01 s, and 0.1 s as after a corner
// move), a move between steps that shifts the parabola without a kick, and a stop (the studio's
// hand lets go) from which it falls from rest. Verlet's velocity is the backward difference, the
// parabola's velocity half a step back, v(t - h/2); a new parabola (at a new step, a move or a
// stop) starts from the velocity the particle holds.

class ThrownParticle : public ::testing::TestWithParam<Method> {};

TEST_P(ThrownParticle, FollowsItsParabolaThroughStepChangesMovesAndStops) {
    ClothParameters parameters;
    parameters.setup.pin = test::noPins;
    Cloth cloth = makeGrid(1, 1, parameters, 2.0f);
    Particle& p = at(cloth, 0, 0);
    p.velocity = Vector3(1.5f, 3.0f, -0.5f);
    Workspace workspace(cloth);
    struct Press {
        float step;
        float lift;  // added to y before the step
        bool stop;   // velocity set to 0 before the step
    };
    // Moves and stops both with and without a change of step.
    const std::array<Press, 9> presses{{{0.01f, 0.0f, false},
                                        {0.01f, 0.0f, false},
                                        {0.1f, 0.1f, false},
                                        {0.1f, 0.0f, false},
                                        {0.1f, -0.1f, false},
                                        {0.01f, 0.0f, false},
                                        {0.01f, 0.0f, true},
                                        {0.1f, 0.0f, true},
                                        {0.01f, 0.0f, false}}};
    // The exact motion, in double, under the acceleration as the floats hold it: x and v on the
    // parabola, `held` the velocity the particle should hold, `lag` steps behind v.
    const double lag = GetParam() == Method::verlet ? 0.5 : 0.0;
    std::array<double, 3> x{p.position.x, p.position.y, p.position.z};
    std::array<double, 3> v{p.velocity.x, p.velocity.y, p.velocity.z};
    std::array<double, 3> held = v;
    float lastStep = 0.0f;
    for (const Press& press : presses) {
        p.position.y += press.lift;
        x[1] += press.lift;
        if (press.stop) {
            p.velocity = Vector3();
            held = {0.0, 0.0, 0.0};
        }
        if (press.step != lastStep || press.lift != 0.0f || press.stop) v = held;
        lastStep = press.step;
        advance(cloth, press.step, GetParam(), 1, workspace);
        const std::array<double, 3> a{0.0, p.force.y / p.mass, 0.0};
        const double h = press.step;
        for (int i = 0; i < 3; ++i) {
            x[i] += v[i] * h + 0.5 * a[i] * h * h;
            v[i] += a[i] * h;
            held[i] = v[i] - lag * a[i] * h;
        }
        EXPECT_VEC_NEAR(p.position, Vector3(x[0], x[1], x[2]), 1e-5);
        EXPECT_VEC_NEAR(p.velocity, Vector3(held[0], held[1], held[2]), 1e-5);
    }
}

INSTANTIATE_TEST_SUITE_P(SecondOrderAndAbove, ThrownParticle, ::testing::Values(Method::verlet, Method::rk4),
                         [](const ::testing::TestParamInfo<Method>& info) {
                             return std::string(info.param == Method::verlet ? "verlet" : "rk4");
                         });

// ---------------------------------------------------------------------------------------------
// What every method and every number of sub-steps share.

struct MethodCase {
    Method method;
    int substeps;
};

std::string nameOf(const ::testing::TestParamInfo<MethodCase>& info) {
    std::string name(clothsim::nameOf(info.param.method));
    std::replace(name.begin(), name.end(), '-', '_');
    return name + "_" + std::to_string(info.param.substeps);
}

class EveryMethod : public ::testing::TestWithParam<MethodCase> {};

// The wind of a press is drawn once, at its start: whatever the method and sub-steps, the flag
// sees the same wind and leaves the random sequence where the programs leave it.
TEST_P(EveryMethod, DrawsTheSameWindPerPress) {
    const Scene& flag = *findScene("flag");
    std::srand(1);
    Cloth reference = flag.makeCloth();
    std::srand(1);
    Cloth cloth = flag.makeCloth();
    Workspace workspace(cloth);
    for (int press = 0; press < 5; ++press) {
        std::srand(static_cast<unsigned>(100 + press));
        reference.step(flag.keyStep);
        const int next = std::rand();
        std::srand(static_cast<unsigned>(100 + press));
        advance(cloth, flag.keyStep, GetParam().method, GetParam().substeps, workspace);
        ASSERT_EQ(std::rand(), next) << "press " << press << " drew another number of values";
        for (std::size_t k = 0; k < cloth.windForces.size(); ++k) {
            const Vector3 d = cloth.windForces[k] - reference.windForces[k];
            ASSERT_EQ(d.dot(d), 0.0f) << "press " << press << ", particle " << k;
        }
    }
}

// Pinned particles stay where they are, through steps and the large steps after a corner move
// (which blow the coarse cloth up for the explicit methods); only the corner keys move a pin.
TEST_P(EveryMethod, NeverMovesAPinnedParticle) {
    std::srand(1);
    SceneState state(*findScene("flag"));
    state.stepping.method = GetParam().method;
    state.stepping.substeps = GetParam().substeps;
    const std::vector<unsigned char> before = test::snapshot(state.cloth());
    std::vector<Vector3> pins;  // where each pin should be, in grid order
    for (const auto& row : state.cloth().particles) {
        for (const Particle& p : row) {
            if (p.pinned) pins.push_back(p.position);
        }
    }
    for (const char key : std::string(10, 's') + "hhh" + std::string(10, 's')) {
        if (key == 'h') pins.front() = pins.front() + Vector3(0.0f, 0.1f, 0.0f);
        applyKey(state, static_cast<unsigned char>(key));
    }
    std::size_t k = 0;
    for (const auto& row : state.cloth().particles) {
        for (const Particle& p : row) {
            if (!p.pinned) continue;
            EXPECT_VEC_EQ(p.position, pins[k]);
            EXPECT_VEC_EQ(p.velocity, Vector3());
            ++k;
        }
    }
    EXPECT_FALSE(test::sameBytes(test::snapshot(state.cloth()), before));
}

INSTANTIATE_TEST_SUITE_P(
    Methods, EveryMethod,
    ::testing::Values(MethodCase{Method::symplecticEuler, 1}, MethodCase{Method::symplecticEuler, 3},
                      MethodCase{Method::explicitEuler, 1}, MethodCase{Method::explicitEuler, 3},
                      MethodCase{Method::verlet, 1}, MethodCase{Method::verlet, 3},
                      MethodCase{Method::rk4, 1}, MethodCase{Method::rk4, 3},
                      MethodCase{Method::implicitEuler, 1}, MethodCase{Method::implicitEuler, 3},
                      MethodCase{Method::xpbd, 1}, MethodCase{Method::xpbd, 3}),
    nameOf);

// ---------------------------------------------------------------------------------------------
// The programs' own step.

// With symplectic Euler and one sub-step, advance is Cloth::step to the last bit, wind and drag
// included; so is a key press of a scene with its own stepping.
TEST(ProgramsStep, IsAdvanceWithSymplecticEulerAndOneSubstep) {
    for (const char* name : {"flag", "tablecloth_air", "flag_hires"}) {
        const Scene& scene = *findScene(name);
        std::srand(1);
        Cloth reference = scene.makeCloth();
        for (int n = 0; n < 30; ++n) reference.step(n % 10 == 9 ? scene.moveStep : scene.keyStep);
        std::srand(1);
        Cloth cloth = scene.makeCloth();
        Workspace workspace(cloth);
        for (int n = 0; n < 30; ++n) {
            advance(cloth, n % 10 == 9 ? scene.moveStep : scene.keyStep, Method::symplecticEuler, 1,
                    workspace);
        }
        EXPECT_TRUE(test::sameBytes(test::snapshot(cloth), test::snapshot(reference))) << name;
    }
}

// ---------------------------------------------------------------------------------------------
// After a corner move the coarse scenes step 0.1 s, three times the step symplectic Euler
// allows for the light corner; implicit Euler holds the tablecloth together there.

ClothStats afterSixLifts(Method method, SceneState& state) {
    state.stepping.method = method;
    for (int n = 0; n < 6; ++n) {
        applyKey(state, 'h');
        if (method == Method::implicitEuler) {
            EXPECT_TRUE(state.lastStep().solverConverged) << "press " << n;
            EXPECT_GT(state.lastStep().solverIterations, 0) << "press " << n;
        } else {
            EXPECT_EQ(state.lastStep().solverIterations, 0) << "press " << n;
        }
    }
    return measure(state.cloth());
}

TEST(ImplicitEuler, HoldsTheTableclothThroughSixLifts) {
    SceneState implicit(*findScene("tablecloth"));
    const ClothStats held = afterSixLifts(Method::implicitEuler, implicit);
    EXPECT_EQ(held.nonfinite, 0);
    EXPECT_LT(held.maxStrain, 0.5);

    SceneState symplectic(*findScene("tablecloth"));
    const ClothStats blown = afterSixLifts(Method::symplecticEuler, symplectic);
    EXPECT_GT(blown.maxStrain, 1000.0);
}

// ---------------------------------------------------------------------------------------------
// XPBD: its classes of springs, one spring, its rest, and how its sweeps converge.

// Every spring in exactly one class, no two springs of a class on one particle, each link naming
// its spring's ends: on grids of every small shape.
TEST(XpbdClasses, HoldEverySpringOnceAndNoTwoSpringsOfAClassShareAParticle) {
    for (int rows = 1; rows <= 5; ++rows) {
        for (int columns = 1; columns <= 5; ++columns) {
            SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns));
            const Cloth cloth = makeGrid(rows, columns, ClothParameters{});
            const auto particle = [&](std::size_t k) {
                return &cloth.particles[k / static_cast<std::size_t>(columns)]
                                       [k % static_cast<std::size_t>(columns)];
            };
            XpbdConstraints constraints;
            constraints.prepare(cloth);
            std::vector<int> seen(cloth.springs.size(), 0);
            for (const std::vector<XpbdConstraints::Link>& links : constraints.classes) {
                std::vector<int> touched(static_cast<std::size_t>(rows * columns), 0);
                for (const XpbdConstraints::Link& link : links) {
                    ++seen[link.spring];
                    EXPECT_EQ(particle(link.first), cloth.springs[link.spring].first);
                    EXPECT_EQ(particle(link.second), cloth.springs[link.spring].second);
                    EXPECT_EQ(++touched[link.first], 1) << "spring " << link.spring;
                    EXPECT_EQ(++touched[link.second], 1) << "spring " << link.spring;
                }
            }
            EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), std::ssize(seen));
        }
    }
}

// One spring along x between particles a = (0, 0) and b = (0, 1), no gravity: implicit Euler of
// the linear spring, in double. With e = x_b - x_a - L0 its stretch, r = v_b - v_a, w = w_a + w_b,
//   r' = (r - h w k e) / (1 + h w c + h^2 w k),   f = k (e + h r') + c r' on a, -f on b,
//   v' = v + h w_a f (a), v - h w_b f (b),   x' = x + h v'.
struct SpringCase {
    std::string_view name;
    bool pinned;      // b held, so w_b = 0
    float damping;    // c, kg/s
    float stretch;    // e at the start, m
    float velocityA;  // along x, m/s
    float velocityB;
    float h;
    friend void PrintTo(const SpringCase& c, std::ostream* os) { *os << c.name; }
};

class XpbdOnOneSpring : public ::testing::TestWithParam<SpringCase> {};

// C is linear in the ends' positions while they move along the spring, so one sweep solves the
// implicit Euler equation exactly: one XPBD step is implicit Euler's map, to rounding.
TEST_P(XpbdOnOneSpring, TakesImplicitEulersStepInOneSweep) {
    const SpringCase& c = GetParam();
    ClothParameters parameters;
    parameters.setup.pin = c.pinned ? PinRule{PinRule::Kind::lastCorner, 0, 0} : test::noPins;
    parameters.springs.axisStiffness = springStiffness;
    parameters.springs.axisDamping = c.damping;
    Cloth cloth = makeGrid(1, 2, parameters);
    cloth.forces.gravity = 0.0;
    Particle& a = at(cloth, 0, 0);
    Particle& b = at(cloth, 0, 1);
    b.position.x += c.stretch;
    a.velocity.x = c.velocityA;
    b.velocity.x = c.pinned ? 0.0f : c.velocityB;

    const double k = springStiffness;
    const double h = c.h;
    const double wa = 1.0 / a.mass;
    const double wb = c.pinned ? 0.0 : 1.0 / b.mass;
    const double w = wa + wb;
    const double e = double{b.position.x} - a.position.x - cloth.springs[0].restLength;
    const double r = double{b.velocity.x} - a.velocity.x;
    const double parting = (r - h * w * k * e) / (1.0 + h * w * c.damping + h * h * w * k);
    const double f = k * (e + h * parting) + c.damping * parting;
    const double va = a.velocity.x + h * wa * f;
    const double vb = b.velocity.x - h * wb * f;
    const double xa = a.position.x + h * va;
    const double xb = b.position.x + h * vb;

    Workspace workspace(cloth);
    advance(cloth, c.h, Method::xpbd, 1, workspace, 1);
    const auto near = [](double got, double want, double scale) {
        return std::fabs(got - want) <= 4.0 * FLT_EPSILON * scale;
    };
    EXPECT_TRUE(near(a.position.x, xa, 1.0 + std::fabs(xa))) << a.position.x << " against " << xa;
    EXPECT_TRUE(near(b.position.x, xb, 1.0 + std::fabs(xb))) << b.position.x << " against " << xb;
    // The velocity is the change of position over h: its rounding is that of the change.
    EXPECT_TRUE(near(a.velocity.x, va, std::fabs(va) + std::fabs(c.velocityA)))
        << a.velocity.x << " against " << va;
    EXPECT_TRUE(near(b.velocity.x, vb, std::fabs(vb) + std::fabs(c.velocityB)))
        << b.velocity.x << " against " << vb;
    EXPECT_EQ(a.position.y, 0.0f);
    EXPECT_EQ(a.position.z, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XpbdOnOneSpring,
    ::testing::Values(SpringCase{"Stretched", false, 0.0f, 0.3f, 0.0f, 0.0f, 0.01f},
                      SpringCase{"CompressedDampedAndParting", false, 0.5f, -0.2f, -1.0f, 2.0f, 0.05f},
                      SpringCase{"PinnedEndUndamped", true, 0.0f, -0.4f, 0.0f, 0.0f, 0.02f},
                      // A tenth of a second: far beyond any explicit method's step for this spring.
                      SpringCase{"PinnedEndDampedLongStep", true, 0.2f, 0.5f, 3.0f, 0.0f, 0.1f}),
    test::CaseName{});

// The sag of the tablecloth's flaps: the mean drop below the table of the middle particle of each
// edge. Two rows out from the table, they hang straight down: the sag is two rest lengths (2 m)
// and the stretch of the springs above them.
double sag(const Cloth& cloth) {
    const int middle = cloth.rows / 2;
    const Particle* edges[] = {&at(cloth, middle, 0), &at(cloth, middle, cloth.columns - 1),
                               &at(cloth, 0, middle), &at(cloth, cloth.rows - 1, middle)};
    double sum = 0.0;
    for (const Particle* p : edges) sum += cloth.height - p->position.y;
    return sum / 4.0;
}

// A cloth of `scene` that starts as `particles` left another.
Cloth startingAs(const char* scene, const std::vector<std::vector<Particle>>& particles) {
    Cloth cloth = findScene(scene)->makeCloth();
    for (std::size_t i = 0; i < particles.size(); ++i) {
        for (std::size_t j = 0; j < particles[i].size(); ++j) cloth.particles[i][j] = particles[i][j];
    }
    return cloth;
}

// Dampers of 20 kg/s and air drag of 0.5 kg/m: the flaps have no bending stiffness, and without
// them they swing for a long time.
constexpr float calmingDampers = 20.0f;
constexpr float calmingDrag = 0.5f;

void setDampersAndDrag(Cloth& cloth, float damping, float drag) {
    SpringConstants springs = cloth.springConstants;
    springs.axisDamping = springs.diagonalDamping = damping;
    cloth.setSpringConstants(springs);
    cloth.forces.dragCoefficient = drag;
}

// The tablecloth calmed: 20 s of implicit Euler at 5 ms with the calming dampers and drag, from its
// start.
const std::vector<std::vector<Particle>>& calmTablecloth() {
    static const std::vector<std::vector<Particle>> calm = [] {
        Cloth cloth = tablecloth();
        setDampersAndDrag(cloth, calmingDampers, calmingDrag);
        Workspace workspace(cloth);
        for (int n = 0; n < 4000; ++n) advance(cloth, 0.005f, Method::implicitEuler, 1, workspace);
        return cloth.particles;
    }();
    return calm;
}

// How a cloth is stepped from a start for some seconds.
struct Schedule {
    Method method;
    float keyStep;
    int substeps;
    int sweeps;
};
constexpr Schedule implicitEuler{Method::implicitEuler, 0.005f, 1, 1};
constexpr Schedule convergedXpbd{Method::xpbd, 0.01f, 4, 25};

Cloth& stepped(Cloth& cloth, const Schedule& run, double seconds) {
    Workspace workspace(cloth);
    const auto presses = static_cast<int>(std::lround(seconds / run.keyStep));
    for (int n = 0; n < presses; ++n)
        advance(cloth, run.keyStep, run.method, run.substeps, workspace, run.sweeps);
    return cloth;
}

// Converged, XPBD rests where implicit Euler rests: where the forces balance. The calmed
// tablecloth, two more seconds of each, the calming kept.
TEST(XpbdAtRest, SagsAsImplicitEulerWhereItsSweepsConverge) {
    Cloth implicit = startingAs("tablecloth", calmTablecloth());
    Cloth xpbd = startingAs("tablecloth", calmTablecloth());
    for (Cloth* cloth : {&implicit, &xpbd}) setDampersAndDrag(*cloth, calmingDampers, calmingDrag);
    const double implicitSag = sag(stepped(implicit, implicitEuler, 2.0));
    const double xpbdSag = sag(stepped(xpbd, convergedXpbd, 2.0));
    EXPECT_NEAR(xpbdSag, implicitSag, 0.005 * implicitSag);
}

// The compliance 1/k sets the rest: springs half as stiff stretch twice as far (Hooke's law; the
// diagonals' slant changes a little with the stretch). Dampers near critical for the stretch and
// a little air bring the calmed cloth to its new rest.
TEST(XpbdAtRest, StretchesTwiceAsFarOnSpringsHalfAsStiff) {
    const auto stretch = [](float share) {
        Cloth cloth = startingAs("tablecloth", calmTablecloth());
        SpringConstants springs = cloth.springConstants;
        springs.axisStiffness *= share;
        springs.diagonalStiffness *= share;
        cloth.setSpringConstants(springs);
        setDampersAndDrag(cloth, 2.0f, calmingDrag);
        return sag(stepped(cloth, convergedXpbd, 4.0)) - 2.0;
    };
    const double full = stretch(1.0f);
    EXPECT_NEAR(stretch(0.5f) / full, 2.0, 0.03) << "stretch " << full;
}

// A curtain: the flag's cloth hung straight down from its pole, at rest, without wind, every
// spring of the given stiffness.
Cloth curtain(float stiffness) {
    Cloth cloth = findScene("flag")->makeCloth();
    const float spacing = at(cloth, 0, 1).position.x - at(cloth, 0, 0).position.x;
    for (int i = 0; i < cloth.rows; ++i) {
        for (int j = 0; j < cloth.columns; ++j) {
            at(cloth, i, j).position = Vector3(0.0f, cloth.height - static_cast<float>(j) * spacing,
                                               static_cast<float>(i) * spacing);
        }
    }
    cloth.forces.wind = Forces::Wind::none;
    SpringConstants springs = cloth.springConstants;
    springs.axisStiffness = springs.diagonalStiffness = stiffness;
    cloth.setSpringConstants(springs);
    return cloth;
}

// Where the springs are stiff, a~ = 1/(k h^2) is small against the inverse masses and a sweep
// hardly converges; a sub-step of h/n has n^2 times the compliance. A curtain: the flag's cloth
// hung straight down from its pole, no wind, springs of 10^4 N/m (a~ = 1 per kg at 0.01 s against
// inverse masses of 10 to 60 per kg), calmed for 2 s, then 2 s with dampers of 1 kg/s and a little
// air. Twenty sub-steps of one sweep rest closer to the converged sag than one sub-step of twenty
// sweeps; both leave the curtain softer than its springs.
TEST(XpbdConvergence, SmallStepsWinWhereTheSpringsAreStiff) {
    const auto curtainSag = [](const Schedule& run) {
        Cloth cloth = curtain(1e4f);
        setDampersAndDrag(cloth, calmingDampers, calmingDrag);
        stepped(cloth, implicitEuler, 2.0);
        setDampersAndDrag(cloth, 1.0f, calmingDrag);
        stepped(cloth, run, 2.0);
        double sum = 0.0;
        for (int i = 0; i < cloth.rows; ++i) sum += cloth.height - at(cloth, i, cloth.columns - 1).position.y;
        return sum / cloth.rows;
    };
    const double converged = curtainSag(implicitEuler);
    const double substeps = curtainSag({Method::xpbd, 0.01f, 20, 1}) - converged;
    const double sweeps = curtainSag({Method::xpbd, 0.01f, 1, 20}) - converged;
    EXPECT_GT(substeps, 0.0);
    EXPECT_GT(sweeps, 0.0);
    EXPECT_LT(substeps, 0.5 * sweeps) << "converged sag " << converged;
}

// Where the compliance dominates, as on the tablecloth as it is (a~ = 1/(17 N/m 0.01^2 s^2) =
// 588 per kg against 10 per kg of an inner particle, and c h w = 0.1), twenty sub-steps of one
// sweep and one sub-step of twenty sweeps both rest within a percent of the stretch where the
// converged sweeps do; one sweep of one sub-step leaves the cloth softer than that. The calmed
// cloth, its own dampers and a little air.
TEST(XpbdConvergence, BothWaysConvergeWhereTheComplianceDominates) {
    const auto tableclothSag = [](const Schedule& run) {
        Cloth cloth = startingAs("tablecloth", calmTablecloth());
        setDampersAndDrag(cloth, 1.0f, calmingDrag);
        return sag(stepped(cloth, run, 2.0));
    };
    const double converged = tableclothSag(convergedXpbd);
    const double stretch = converged - 2.0;
    EXPECT_NEAR(tableclothSag({Method::xpbd, 0.01f, 20, 1}), converged, 0.01 * stretch);
    EXPECT_NEAR(tableclothSag({Method::xpbd, 0.01f, 1, 20}), converged, 0.01 * stretch);
    EXPECT_GT(tableclothSag({Method::xpbd, 0.01f, 1, 1}), converged + 0.01 * stretch);
}

// The step report's residual is the largest over the springs of |C + a~ lambda + gamma D|, as the
// multipliers and changes of position the step leaves give it, computed again here in double.
TEST(XpbdReport, GivesTheLargestResidualTheSweepsLeft) {
    Cloth cloth = startingAs("tablecloth", calmTablecloth());
    Workspace workspace(cloth);
    constexpr float h = 0.005f;
    for (int n = 0; n < 3; ++n) advance(cloth, 2.0f * h, Method::xpbd, 2, workspace, 3);
    const XpbdConstraints& c = workspace.xpbd;
    double largest = 0.0;
    std::size_t k = 0;
    forEachLink(cloth.rows, cloth.columns, [&](int i, int j, int i2, int j2, bool) {
        const Spring& s = cloth.springs[k];
        const auto first = static_cast<std::size_t>(i * cloth.columns + j);
        const auto second = static_cast<std::size_t>(i2 * cloth.columns + j2);
        const Vector3 d = s.first->position - s.second->position;
        const double length = std::sqrt(double{d.x} * d.x + double{d.y} * d.y + double{d.z} * d.z);
        const Vector3 parted = c.moved[first] - c.moved[second];
        const double along =
            (double{d.x} * parted.x + double{d.y} * parted.y + double{d.z} * parted.z) / length;
        const double compliance = 1.0 / (double{s.stiffness} * h * h);
        const double gamma = double{s.damping} / (double{s.stiffness} * h);
        largest =
            std::max(largest, std::fabs(length - s.restLength + compliance * c.lambda[k] + gamma * along));
        ++k;
    });
    const StepReport& report = workspace.report;
    EXPECT_EQ(report.sweeps, 3);
    EXPECT_NEAR(report.constraintResidual, largest, 1e-3 * largest);
}

// Springs so soft that k h^2 rounds to 0 in float hold nothing within a step: the report leaves
// them out of the residual, which stays the other springs' and finite.
TEST(XpbdReport, LeavesOutSpringsTooSoftToHoldAnythingWithinAStep) {
    Cloth cloth = startingAs("tablecloth", calmTablecloth());
    std::size_t k = 0;
    forEachLink(cloth.rows, cloth.columns, [&](int, int, int, int, bool diagonal) {
        if (!diagonal) cloth.springs[k].stiffness = 1e-45f;
        ++k;
    });
    Workspace workspace(cloth);
    advance(cloth, 0.01f, Method::xpbd, 1, workspace, 3);
    EXPECT_TRUE(std::isfinite(workspace.report.constraintResidual)) << workspace.report.constraintResidual;
    EXPECT_GT(workspace.report.constraintResidual, 0.0f) << "the diagonals still have theirs";
}

// How much a sweep cuts the residual: to less than a third where the compliance dominates (the
// tablecloth as it is, calmed), hardly at all where the springs are stiff (the curtain of 10^4 N/m:
// a~ = 1 per kg at 0.01 s against 10 to 60). Five sweeps, one step.
TEST(XpbdReport, ShowsTheSweepsConvergeFastOnlyWhereTheComplianceDominates) {
    const auto factor = [](Cloth cloth) {
        Workspace workspace(cloth);
        advance(cloth, 0.01f, Method::xpbd, 1, workspace, 5);
        return workspace.report.convergenceFactor();
    };
    EXPECT_LT(factor(startingAs("tablecloth", calmTablecloth())), 0.3f);
    EXPECT_GT(factor(curtain(1e4f)), 0.7f);
}

}  // namespace
}  // namespace clothsim
