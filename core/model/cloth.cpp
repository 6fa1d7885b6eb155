#include "model/cloth.hpp"

#include <stdexcept>
#include <string>
#include <utility>

#include "model/random.hpp"

namespace clothsim {

namespace {

// The float nearest 1/3, widened to double where it is used: not 1.0 / 3, with which some masses
// round to another float.
constexpr float oneThird = 0.33333334f;

// Corners weigh 1 or 2, the inner particles of the first and last row 3, all others 6.
int massWeight(int i, int j, int rows, int columns) {
    const bool firstRow = i == 0;
    const bool lastRow = i == rows - 1;
    const bool firstColumn = j == 0;
    const bool lastColumn = j == columns - 1;
    if (firstRow && firstColumn) return 1;
    if (lastRow && firstColumn) return 2;
    if (firstRow && lastColumn) return 2;
    if (lastRow && lastColumn) return 1;
    if (firstRow || lastRow) return 3;
    return 6;
}

// The sine and cosine of `degrees` (within +-180) from their Taylor series in double, with + - * /
// alone: the same bits from every compiler and C library, which std::sin and std::cos need not give,
// so that the page builds the same cloth as clothsim.
struct Turn {
    double sine;
    double cosine;
};
Turn turnOf(double degrees) {
    constexpr double radiansPerDegree = 3.14159265358979323846 / 180.0;
    const double x = degrees * radiansPerDegree;
    // 30 terms of each: the last one, pi^60 / 60!, is far below a double's last bit.
    double sine = 0.0;
    double cosine = 0.0;
    double term = 1.0;  // x^n / n!
    for (int n = 0; n < 60; ++n) {
        if (n % 2 == 0) {
            cosine += (n % 4 == 0 ? term : -term);
        } else {
            sine += (n % 4 == 1 ? term : -term);
        }
        term = term * x / (n + 1);
    }
    return {sine, cosine};
}

}  // namespace

Forces Forces::of(const ExtraForce& extra) {
    Forces forces;
    switch (extra.kind) {
        case ExtraForce::Kind::none: break;
        case ExtraForce::Kind::airDrag: forces.dragCoefficient = extra.constant; break;
        case ExtraForce::Kind::windRedrawn:
            forces.wind = Wind::redrawn;
            forces.windStrength = static_cast<int>(extra.constant);
            forces.windShare = extra.windShare;
            break;
        case ExtraForce::Kind::windFixed:
            forces.wind = Wind::fixed;
            forces.windStrength = static_cast<int>(extra.constant);
            forces.windShare = extra.windShare;
            break;
    }
    return forces;
}

Vector3 drawWind(const Forces& forces, Vector3& wind, GlibcRandom* random) {
    if (forces.wind == Forces::Wind::redrawn) {
        const int wy = randomInt(0, 1, random);
        const int wx = randomInt(0, 5, random);
        wind = Vector3(static_cast<float>(wx), static_cast<float>(wy), 0.0f);
    }
    const int factor = randomInt(0, forces.windStrength, random);
    // factor * 1 is factor exactly: on the scene's own grid the wind is the programs', bit for bit.
    return wind * (static_cast<float>(factor) * forces.windShare);
}

bool PinRule::holds(int i, int j, int rows, int columns) const {
    switch (kind) {
        case Kind::lastCorner: return i == rows - 1 && j == columns - 1;
        case Kind::square: return lo <= i && i <= hi && lo <= j && j <= hi;
        case Kind::firstColumn: return j == 0;
        case Kind::none: return false;
    }
    return false;
}

Cloth::Cloth(int width_, int depth_, int rows_, int columns_, int springCount_, float height_,
             const ClothParameters& parameters, GlibcRandom* random_)
    : width(width_),
      depth(depth_),
      rows(rows_),
      columns(columns_),
      springCount(springCount_),
      height(height_),
      forces(Forces::of(parameters.extraForce)),
      obstacles(parameters.obstacles),
      random(random_) {
    checkGrid(rows, columns, springCount);
    particles.reserve(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) particles.emplace_back(static_cast<size_t>(columns));
    // The springs take their rest lengths from the start pose, so the set-up comes first.
    initParticles(parameters.setup);
    buildSprings(parameters.springs);
    windForces.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), Vector3());
}

Cloth::Cloth(Cloth&& other) noexcept
    : width(std::exchange(other.width, 0)),
      depth(std::exchange(other.depth, 0)),
      rows(std::exchange(other.rows, 0)),
      columns(std::exchange(other.columns, 0)),
      springCount(std::exchange(other.springCount, 0)),
      height(std::exchange(other.height, 0.0f)),
      particles(std::move(other.particles)),
      springs(std::move(other.springs)),
      forces(std::exchange(other.forces, Forces{})),
      windForces(std::move(other.windForces)),
      springConstants(std::exchange(other.springConstants, SpringConstants{})),
      massFactor(std::exchange(other.massFactor, 0.0f)),
      spacing(std::exchange(other.spacing, 0.0f)),
      obstacles(std::exchange(other.obstacles, Obstacles{})),
      random(std::exchange(other.random, nullptr)) {
    other.particles.clear();
    other.springs.clear();
    other.windForces.clear();
}

Cloth& Cloth::operator=(Cloth&& other) noexcept {
    if (this != &other) {
        Cloth moved(std::move(other));
        width = moved.width;
        depth = moved.depth;
        rows = moved.rows;
        columns = moved.columns;
        springCount = moved.springCount;
        height = moved.height;
        // Swapping vectors hands over their buffers: no particle moves, no spring dangles.
        particles.swap(moved.particles);
        springs.swap(moved.springs);
        forces = moved.forces;
        windForces.swap(moved.windForces);
        springConstants = moved.springConstants;
        massFactor = moved.massFactor;
        spacing = moved.spacing;
        obstacles = moved.obstacles;
        random = moved.random;
    }
    return *this;
}

void checkGrid(int rows, int columns, int springCount) {
    if (rows < 1 || columns < 1) {
        throw std::invalid_argument("a cloth needs at least one row and one column, not " +
                                    std::to_string(rows) + " x " + std::to_string(columns));
    }
    const int expected = springCountFor(rows, columns);
    if (springCount != expected) {
        throw std::invalid_argument("springCount " + std::to_string(springCount) + " does not match the " +
                                    std::to_string(rows) + " x " + std::to_string(columns) +
                                    " grid, which has " + std::to_string(expected) + " springs");
    }
}

float massOf(int i, int j, int rows, int columns, float factor) {
    // weight * massFactor * 1/3 is exact in double and rounded once to float.
    const double weight = massWeight(i, j, rows, columns);
    return static_cast<float>(weight * factor * oneThird);
}

StartPose::StartPose(const ParticleSetup& setup, float height, int rows, int columns)
    : setup_(setup),
      height_(height),
      rows_(rows),
      columns_(columns),
      middle_(static_cast<double>(setup.spacing) * (rows - 1) / 2.0) {
    if (setup.tilt != 0.0f) {
        const Turn turn = turnOf(setup.tilt);
        sine_ = turn.sine;
        cosine_ = turn.cosine;
    }
}

StartPose::Start StartPose::at(int i, int j, GlibcRandom* random) const {
    Start start;
    start.position =
        Vector3(static_cast<float>(j) * setup_.spacing, height_, static_cast<float>(i) * setup_.spacing);
    if (setup_.tilt != 0.0f) {
        // Turned about the middle line, in double and rounded once: a row at distance d from it
        // rises by d sin(tilt) and comes d cos(tilt) from it.
        const double d = static_cast<double>(start.position.z) - middle_;
        start.position.y = static_cast<float>(height_ + d * sine_);
        start.position.z = static_cast<float>(middle_ + d * cosine_);
    }
    if (setup_.wind == WindRule::constant) {
        start.wind = Vector3(5.0f, 1.0f, 0.0f);
    } else {
        const int wy = randomInt(0, 5, random);
        const int wx = randomInt(0, 10, random);
        start.wind = Vector3(static_cast<float>(wx), static_cast<float>(wy), 0.0f);
    }
    start.pinned = setup_.pin.holds(i, j, rows_, columns_);
    return start;
}

void Cloth::initParticles(const ParticleSetup& setup) {
    setMassFactor(setup.massFactor);
    spacing = setup.spacing;
    const StartPose pose(setup, height, rows, columns);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            Particle& p = particles[i][j];
            const StartPose::Start start = pose.at(i, j, random);
            p.position = start.position;
            p.velocity = Vector3();
            p.acceleration = Vector3();
            p.force = Vector3();
            p.delta = Vector3();
            p.dragDirection = Vector3();
            p.wind = start.wind;
            p.pinned = start.pinned;
        }
    }
}

void Cloth::setMassFactor(float factor) {
    massFactor = factor;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            Particle& p = particles[i][j];
            p.mass = massOf(i, j, rows, columns, factor);
            p.inverseMass = 1.0f / p.mass;
        }
    }
}

void Cloth::buildSprings(const SpringConstants& constants) {
    springs.assign(static_cast<size_t>(springCount), Spring());
    size_t k = 0;
    forEachLink(rows, columns, [&](int i, int j, int i2, int j2, bool /*diagonal*/) {
        springs[k++] = Spring(&particles[i][j], &particles[i2][j2], 0.0f, 0.0f);
    });
    setSpringConstants(constants);
}

void Cloth::setSpringConstants(const SpringConstants& constants) {
    springConstants = constants;
    size_t k = 0;
    forEachLink(rows, columns, [&](int /*i*/, int /*j*/, int /*i2*/, int /*j2*/, bool diagonal) {
        Spring& s = springs[k++];
        s.stiffness = diagonal ? constants.diagonalStiffness : constants.axisStiffness;
        s.damping = diagonal ? constants.diagonalDamping : constants.axisDamping;
    });
}

void Cloth::drawWind() {
    if (forces.wind == Forces::Wind::none) return;
    size_t k = 0;
    for (auto& row : particles) {
        for (Particle& p : row) windForces[k++] = clothsim::drawWind(forces, p.wind, random);
    }
}

void Cloth::addOuterForces(Particle& p, const Vector3& windForce) const {
    p.force = Vector3(0.0f, static_cast<float>(-forces.gravity * p.mass), 0.0f);
    if (forces.wind != Forces::Wind::none) p.force += windForce;
    if (forces.dragCoefficient > 0.0f) {
        // Air drag grows with the square of the speed and points against the motion.
        Vector3 direction = -p.velocity;
        direction.normalize();
        p.dragDirection = direction;
        // The rounded speed squared, not the sum of squares under its root; the direction times
        // speed^2 first, then times c_d.
        const float speed = p.velocity.length();
        const float speedSquared = speed * speed;
        p.force += (p.getDragDirection() * speedSquared) * forces.dragCoefficient;
    }
}

void Cloth::computeOuterForces() {
    size_t k = 0;
    for (auto& row : particles) {
        for (Particle& p : row) addOuterForces(p, windForces[k++]);
    }
}

void Cloth::computeForces() {
    computeOuterForces();
    for (Spring& s : springs) {
        Particle& a = *s.first;
        Particle& b = *s.second;
        const Vector3 d = a.position - b.position;
        a.delta = d;
        const Vector3 v = a.velocity - b.velocity;
        const float length = d.length();
        // Two ends on the same point have no direction: that spring gives no force this step,
        // instead of 0/0 filling the cloth with NaN.
        if (length == 0.0f) continue;
        // Hooke's law plus damping of the speed at which the ends part along the spring. Each
        // order here is the programs' and rounds its own way: (c (v . d)) / L, and the unit
        // vector d / L (three divisions) times f, not d times f / L.
        const float f = -(s.stiffness * (length - s.restLength) + s.damping * v.dot(d) / length);
        const Vector3 force = (d / length) * f;
        if (!a.pinned) a.force += force;
        if (!b.pinned) b.force += -force;
    }
}

void Cloth::step(float dt) {
    drawWind();
    symplecticEulerStep(*this, dt);
}

void symplecticEulerStep(Cloth& cloth, float h) {
    cloth.computeForces();
    for (auto& row : cloth.particles) {
        for (Particle& p : row) {
            if (p.pinned) continue;
            // Divided by the mass, not multiplied by inverseMass, which can differ in the last bit.
            p.acceleration = p.force / p.mass;
            p.velocity = p.velocity + p.acceleration * h;
            p.position = p.position + p.velocity * h;
        }
    }
}

}  // namespace clothsim
