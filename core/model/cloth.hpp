#pragma once

#include <cstdint>
#include <vector>

#include "model/contact.hpp"
#include "model/glibc_random.hpp"
#include "model/particle.hpp"
#include "model/spring.hpp"

namespace clothsim {

// Which particles the set-up holds in place.
struct PinRule {
    enum class Kind {
        lastCorner,   // the single particle (rows - 1, columns - 1)
        square,       // lo <= i <= hi and lo <= j <= hi; fixed bounds, not derived from the grid
        firstColumn,  // every particle with j = 0 (a flag's pole)
        none,         // no particle: the cloth falls freely
    };
    Kind kind = Kind::lastCorner;
    int lo = 0;
    int hi = 0;

    bool holds(int i, int j, int rows, int columns) const;
};

// The start value of every particle's wind vector.
enum class WindRule {
    constant,  // (5, 1, 0) everywhere
    random,    // (randomInt(0, 10), randomInt(0, 5), 0), the y draw first
};

// What the set-up needs besides the grid itself.
struct ParticleSetup {
    float spacing = 1.0f;      // distance between neighbouring particles in the start pose
    float massFactor = 0.05f;  // mass = weight * massFactor / 3
    PinRule pin;
    WindRule wind = WindRule::constant;
    // Degrees the start pose is turned about the line through its middle along x (the rows' direction,
    // j): the far rows (larger i) rise. 0 leaves the grid flat at the cloth's height, as it is built
    // without a turn.
    float tilt = 0.0f;
};

struct SpringConstants {
    float axisStiffness = 0.0f;
    float axisDamping = 0.0f;
    float diagonalStiffness = 0.0f;
    float diagonalDamping = 0.0f;
};

// The per-particle force a scene adds right after gravity, as its record states it.
struct ExtraForce {
    enum class Kind {
        none,
        airDrag,      // dragCoefficient * speed^2, against the motion
        windRedrawn,  // wind redrawn every step, times a random factor 0..strength
        windFixed,    // the set-up's wind, times a random factor 0..strength
    };
    Kind kind = Kind::none;
    float constant = 0.0f;  // dragCoefficient, or windStrength (truncated to an integer)
    // The share of the wind's force that one particle takes: 1 at the scene's own grid, less on a
    // finer one, so that the cloth as a whole feels the same wind (session/resolution.hpp).
    float windShare = 1.0f;
};

// The forces on every particle besides the springs, added in this order: gravity, wind, drag.
struct Forces {
    enum class Wind {
        none,
        redrawn,  // a new wind vector (0..5, 0..1, 0) every step, times the factor
        fixed,    // the set-up's wind vector, times the factor
    };
    double gravity = 9.81;  // m/s^2 along -y, in double: weight = -gravity * mass, rounded to float
    Wind wind = Wind::none;
    int windStrength = 0;          // the random wind factor is drawn from 0..windStrength
    float windShare = 1.0f;        // the drawn wind force is wind * factor * windShare
    float dragCoefficient = 0.0f;  // drag = dragCoefficient * speed^2 against the motion; 0: none

    static Forces of(const ExtraForce& extra);
};

// One particle's share of a step's random wind: for redrawn wind a new wind vector (0..5, 0..1, 0)
// into `wind`, the y draw first, then the factor 0..windStrength. Returns wind * factor * windShare
// (windShare is 1 on the scene's own grid, which leaves the product as it is to the last bit).
// The draws come from `random`, or from the process's sequence when it is null (see randomInt).
Vector3 drawWind(const Forces& forces, Vector3& wind, GlibcRandom* random);

// Everything that shapes a cloth beyond its six grid arguments.
struct ClothParameters {
    ParticleSetup setup;
    SpringConstants springs;
    ExtraForce extraForce;
    Obstacles obstacles;  // all off in every scene; where the lab finds them when it turns them on
};

// Number of springs the mesh of a rows x columns grid holds: both grid lines and both diagonals.
constexpr int springCountFor(int rows, int columns) {
    return (rows - 1) * columns + rows * (columns - 1) + 2 * (rows - 1) * (columns - 1);
}

// The mesh's links in the order of the spring array: from each grid point (i, j), row by row, to
// (i + 1, j) and (i, j + 1) along the grid lines, then across the cell diagonals to (i + 1, j + 1)
// and (i + 1, j - 1). Calls visit(i, j, i2, j2, diagonal) once per link.
template <typename Visit>
constexpr void forEachLink(int rows, int columns, Visit&& visit) {
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            const bool below = i < rows - 1;
            if (below) visit(i, j, i + 1, j, false);
            if (j < columns - 1) visit(i, j, i, j + 1, false);
            if (below && j < columns - 1) visit(i, j, i + 1, j + 1, true);
            if (below && j > 0) visit(i, j, i + 1, j - 1, true);
        }
    }
}

// The springs that start at a particle, by the direction of their second end: the order in which
// the spring array lists them (see forEachLink).
enum SpringDirection : std::uint8_t { down, right, diagonal, antidiagonal };
inline constexpr int springDirections = 4;

// The direction of the link from (i, j) to (i2, j2), one of forEachLink's.
constexpr SpringDirection directionOf(int i, int j, int i2, int j2) {
    if (i2 == i) return right;
    if (j2 == j) return down;
    return j2 > j ? diagonal : antidiagonal;
}

// Throws std::invalid_argument when the grid is empty or springCount is not its mesh's count.
void checkGrid(int rows, int columns, int springCount);

// Particle (i, j)'s mass in a rows x columns grid: its weight (corners 1 or 2, the inner particles
// of the first and last row 3, all others 6) times factor / 3, rounded once to float.
float massOf(int i, int j, int rows, int columns, float factor);

// The start pose of a set-up: where each particle starts, its wind vector and whether it is pinned,
// in the order in which the set-up draws the random wind (row by row, (i, j) after (i, j - 1)).
class StartPose {
public:
    StartPose(const ParticleSetup& setup, float height, int rows, int columns);
    struct Start {
        Vector3 position;
        Vector3 wind;
        bool pinned = false;
    };
    // Particle (i, j)'s start; a random wind draws from `random` (null: the process's sequence).
    Start at(int i, int j, GlibcRandom* random) const;

private:
    ParticleSetup setup_;
    float height_;
    int rows_;
    int columns_;
    double sine_ = 0.0;  // of the tilt
    double cosine_ = 1.0;
    double middle_;  // z of the line the pose turns about
};

// A rectangular grid of particles joined by damped springs. The cloth owns its particles and
// springs; moving a cloth keeps every particle where it is, so the springs' pointers stay valid.
// Copies are not offered: two cloths never share their particles.
class Cloth {
public:
    int width = 0;
    int depth = 0;
    int rows = 0;
    int columns = 0;
    int springCount = 0;
    float height = 0.0f;
    std::vector<std::vector<Particle>> particles;  // particles[i][j]: row i, column j
    std::vector<Spring> springs;
    Forces forces;
    std::vector<Vector3> windForces;  // per particle, row by row: wind * factor, drawn by drawWind
    SpringConstants springConstants;  // of every spring, as last set
    float massFactor = 0.0f;          // of every mass, as last set
    float spacing = 0.0f;             // between grid neighbours in the start pose (m), as last set up
    Obstacles obstacles;              // the ground and the sphere, resolved after every sub-step
    // Where the set-up's and the wind's random numbers come from: null, the process's sequence, as
    // the programs draw them; else a generator of the cloth's own, which outlives it.
    GlibcRandom* random = nullptr;

    Cloth() = default;
    // Throws std::invalid_argument when the grid is empty or springCount is not the mesh's count.
    Cloth(int width, int depth, int rows, int columns, int springCount, float height,
          const ClothParameters& parameters, GlibcRandom* random = nullptr);

    // A moved-from cloth is left empty (no rows, no springs), never half valid.
    Cloth(Cloth&& other) noexcept;
    Cloth& operator=(Cloth&& other) noexcept;
    Cloth(const Cloth&) = delete;
    Cloth& operator=(const Cloth&) = delete;

    // Masses, start positions, pins and wind of every particle, row by row.
    void initParticles(const ParticleSetup& setup);
    // Every particle's mass (and its inverse) from this factor, as the set-up makes them;
    // positions and velocities are kept.
    void setMassFactor(float factor);
    // The stiffness and damping of every spring, by kind: along a grid line or across a cell.
    void setSpringConstants(const SpringConstants& constants);
    // The random part of a step, drawn once at its start in particle order: for redrawn wind a
    // new wind vector (the y draw first) and then the factor, for fixed wind the factor alone.
    // Draws nothing without wind.
    void drawWind();
    // Gravity, the drawn wind and the air drag on every particle, then every spring in array
    // order. Draws no random numbers: every force evaluation of a step sees the same wind.
    void computeForces();
    // The first part of computeForces alone: gravity, the drawn wind and the air drag, on every
    // particle, pinned or not.
    void computeOuterForces();
    // The programs' time step over dt seconds: the wind drawn, then symplecticEulerStep.
    void step(float dt);

private:
    void buildSprings(const SpringConstants& constants);
    void addOuterForces(Particle& p, const Vector3& windForce) const;
};

// Semi-implicit (symplectic) Euler over h seconds, for every particle that is not pinned, with the
// wind already drawn: the forces, then v += h F/m, then x += h v with the new velocity. The
// programs' own step, and the first of the lab's methods (methods/integrators.hpp lists the others
// beside it).
void symplecticEulerStep(Cloth& cloth, float h);

}  // namespace clothsim
