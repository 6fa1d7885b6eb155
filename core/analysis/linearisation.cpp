#include "analysis/linearisation.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "analysis/every_width.hpp"

namespace clothsim {

namespace {

constexpr double floatRounding = std::numeric_limits<float>::epsilon();

struct Floats3 {
    const float* __restrict x;
    const float* __restrict y;
    const float* __restrict z;
};
struct Doubles3 {
    const double* __restrict x;
    const double* __restrict y;
    const double* __restrict z;
};
struct Sums3 {
    double* __restrict x;
    double* __restrict y;
    double* __restrict z;
};
struct SpringRun {
    const float* __restrict restLength;
    const float* __restrict stiffness;
    const float* __restrict damping;
};

// One spring's part of K w and of D w, w = x_a - x_b the relative displacement of its ends (x = M^-1/2 y),
// d = p_a - p_b the ends' distance: with u = d / L and the tension's share t = k (L - L0) / L,
//   K w = t w + (k - t) (u . w) u      (k along the spring, t across it)
//   D w = c (u . w) u.
// A spring within float's rounding of its rest length is at rest (t = 0): the rest length was
// rounded to float from the same start pose, and the cloth's step finds no stretch there. A spring
// of no length has no direction (u = 0) and gives nothing, as in the step.
struct Terms {
    double kx, ky, kz, dx, dy, dz;
};

inline Terms springTerms(double dx, double dy, double dz, double restLength, double stiffness, double damping,
                         double wx, double wy, double wz) {
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double inverse = length > 0.0 ? 1.0 / length : 0.0;
    const double ux = dx * inverse;
    const double uy = dy * inverse;
    const double uz = dz * inverse;
    const double stretch = length - restLength;
    const double tension =
        std::fabs(stretch) <= floatRounding * restLength ? 0.0 : stiffness * stretch * inverse;
    const double along = ux * wx + uy * wy + uz * wz;
    const double extra = (stiffness - tension) * along;
    const double damper = damping * along;
    return {tension * wx + extra * ux,
            tension * wy + extra * uy,
            tension * wz + extra * uz,
            damper * ux,
            damper * uy,
            damper * uz};
}

// `count` springs from a + j to b + j in two different rows: their terms added at a, taken off at b.
CLOTHSIM_EVERY_WIDTH
void addSprings(int count, SpringRun s, Floats3 pa, Floats3 pb, Doubles3 wa, Doubles3 wb, Sums3 ka, Sums3 kb,
                Sums3 da, Sums3 db) {
    CLOTHSIM_INDEPENDENT
    for (int j = 0; j < count; ++j) {
        const Terms t = springTerms(double{pa.x[j]} - pb.x[j], double{pa.y[j]} - pb.y[j],
                                    double{pa.z[j]} - pb.z[j], s.restLength[j], s.stiffness[j], s.damping[j],
                                    wa.x[j] - wb.x[j], wa.y[j] - wb.y[j], wa.z[j] - wb.z[j]);
        ka.x[j] += t.kx;
        ka.y[j] += t.ky;
        ka.z[j] += t.kz;
        kb.x[j] -= t.kx;
        kb.y[j] -= t.ky;
        kb.z[j] -= t.kz;
        da.x[j] += t.dx;
        da.y[j] += t.dy;
        da.z[j] += t.dz;
        db.x[j] -= t.dx;
        db.y[j] -= t.dy;
        db.z[j] -= t.dz;
    }
}

// `count` springs from j to j + 1 along one row: their terms into k and d, element j.
CLOTHSIM_EVERY_WIDTH
void rightSprings(int count, SpringRun s, Floats3 p, Doubles3 w, Sums3 k, Sums3 d) {
    CLOTHSIM_INDEPENDENT
    for (int j = 0; j < count; ++j) {
        const Terms t =
            springTerms(double{p.x[j]} - p.x[j + 1], double{p.y[j]} - p.y[j + 1], double{p.z[j]} - p.z[j + 1],
                        s.restLength[j], s.stiffness[j], s.damping[j], w.x[j] - w.x[j + 1],
                        w.y[j] - w.y[j + 1], w.z[j] - w.z[j + 1]);
        k.x[j] = t.kx;
        k.y[j] = t.ky;
        k.z[j] = t.kz;
        d.x[j] = t.dx;
        d.y[j] = t.dy;
        d.z[j] = t.dz;
    }
}

// Spring j of a row joins columns j and j + 1: sum[j] gains terms[j] - terms[j - 1].
CLOTHSIM_EVERY_WIDTH
void addAlongRow(int springs, const double* __restrict terms, double* __restrict sum) {
    sum[0] += terms[0];
    CLOTHSIM_INDEPENDENT
    for (int j = 1; j < springs; ++j) sum[j] += terms[j] - terms[j - 1];
    sum[springs] -= terms[springs - 1];
}

}  // namespace

void LinearisationRows::prepare(int columns) {
    columns_ = static_cast<size_t>(columns);
    values_.resize(static_cast<size_t>(Row::count) * 3 * columns_);
}

bool Linearisation::take(const Cloth& cloth) {
    rows_ = cloth.rows;
    columns_ = cloth.columns;
    if (!takeParticles(cloth)) return false;
    takeSprings(cloth);
    return true;
}

size_t Linearisation::bytes() const {
    size_t total =
        offsets_.size() * sizeof(int) + rowStarts_.size() * sizeof(size_t) + scales_.size() * sizeof(double);
    for (const auto& v : positions_) total += v.size() * sizeof(float);
    for (const auto& v : velocities_) total += v.size() * sizeof(float);
    for (const Springs& s : springs_) {
        total += (s.restLength.size() + s.stiffness.size() + s.damping.size()) * sizeof(float);
    }
    return total;
}

double Linearisation::explicitDragLimit() const {
    double fastestRate = 0.0;  // c_d |v| / m, the largest over the free particles
    for (size_t k = 0; k < velocities_[0].size(); ++k) {
        if (offsets_[k] < 0) continue;
        const double vx = velocities_[0][k];
        const double vy = velocities_[1][k];
        const double vz = velocities_[2][k];
        const double rate =
            dragCoefficient_ * std::sqrt(vx * vx + vy * vy + vz * vz) * scales_[k] * scales_[k];
        fastestRate = std::max(fastestRate, rate);
    }
    return fastestRate > 0.0 ? 1.0 / fastestRate : std::numeric_limits<double>::infinity();
}

namespace {

// FNV-1a over 32-bit words.
template <typename T>
void hashInto(std::uint64_t& hash, std::span<const T> values) {
    static_assert(sizeof(T) % sizeof(std::uint32_t) == 0);
    const auto* bytes = reinterpret_cast<const unsigned char*>(values.data());
    for (size_t k = 0; k < values.size_bytes(); k += sizeof(std::uint32_t)) {
        std::uint32_t word = 0;
        std::memcpy(&word, bytes + k, sizeof word);
        hash = (hash ^ word) * 0x100000001b3U;
    }
}

}  // namespace

std::uint64_t Linearisation::fingerprint() const {
    std::uint64_t hash = 0xcbf29ce484222325U;
    const std::array<int, 3> shape{rows_, columns_, static_cast<int>(coordinates_)};
    hashInto<int>(hash, shape);
    hashInto<int>(hash, offsets_);
    hashInto<double>(hash, scales_);
    hashInto<float>(hash, std::span<const float>(&dragCoefficient_, 1));
    for (const auto& v : positions_) hashInto<float>(hash, v);
    for (const auto& v : velocities_) hashInto<float>(hash, v);
    for (const Springs& s : springs_) {
        for (const auto* v : {&s.restLength, &s.stiffness, &s.damping}) hashInto<float>(hash, *v);
    }
    return hash;
}

bool Linearisation::takeParticles(const Cloth& cloth) {
    const auto count = static_cast<size_t>(rows_) * static_cast<size_t>(columns_);
    offsets_.resize(count);
    scales_.resize(count);
    rowStarts_.resize(static_cast<size_t>(rows_) + 1);
    for (auto& v : positions_) v.resize(count);
    dragCoefficient_ = cloth.forces.dragCoefficient;
    for (auto& v : velocities_) v.resize(dragCoefficient_ > 0.0f ? count : 0);
    const auto finite = [](const Vector3& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    };
    size_t next = 0;
    size_t k = 0;
    for (int i = 0; i < rows_; ++i) {
        rowStarts_[static_cast<size_t>(i)] = next;
        for (const Particle& p : cloth.particles[static_cast<size_t>(i)]) {
            if (!finite(p.position) || !finite(p.velocity) || !(p.mass > 0.0f)) return false;
            offsets_[k] = p.pinned ? -1 : static_cast<int>(next);
            scales_[k] = p.pinned ? 0.0 : 1.0 / std::sqrt(double{p.mass});
            positions_[0][k] = p.position.x;
            positions_[1][k] = p.position.y;
            positions_[2][k] = p.position.z;
            if (dragCoefficient_ > 0.0f) {
                velocities_[0][k] = p.velocity.x;
                velocities_[1][k] = p.velocity.y;
                velocities_[2][k] = p.velocity.z;
            }
            if (!p.pinned) next += 3;
            ++k;
        }
    }
    rowStarts_.back() = next;
    coordinates_ = next;
    return true;
}

void Linearisation::takeSprings(const Cloth& cloth) {
    const auto count = static_cast<size_t>(rows_) * static_cast<size_t>(columns_);
    for (Springs& s : springs_) {
        s.restLength.assign(count, 0.0f);
        s.stiffness.assign(count, 0.0f);
        s.damping.assign(count, 0.0f);
    }
    const auto columns = static_cast<size_t>(columns_);
    size_t next = 0;
    forEachLink(rows_, columns_, [&](int i, int j, int i2, int j2, bool) {
        const Spring& spring = cloth.springs[next++];
        const Particle& a = cloth.particles[static_cast<size_t>(i)][static_cast<size_t>(j)];
        const Particle& b = cloth.particles[static_cast<size_t>(i2)][static_cast<size_t>(j2)];
        if (spring.first != &a || spring.second != &b) {
            throw std::logic_error("the cloth's springs are not in the order of its mesh");
        }
        const Direction direction = i2 == i ? right : j2 == j ? below : j2 > j ? diagonal : antidiagonal;
        Springs& s = springs_[direction];
        const size_t at = static_cast<size_t>(i) * columns + static_cast<size_t>(j);
        s.restLength[at] = spring.restLength;
        s.stiffness[at] = spring.stiffness;
        s.damping[at] = spring.damping;
    });
}

// Row `row` of x = M^-1/2 y, 0 at pinned particles.
void Linearisation::gather(std::span<const float> y, int row, LinearisationRows& scratch,
                           LinearisationRows::Row into) const {
    const size_t start = static_cast<size_t>(row) * static_cast<size_t>(columns_);
    double* x[3] = {scratch.row(into, 0), scratch.row(into, 1), scratch.row(into, 2)};
    for (size_t j = 0; j < static_cast<size_t>(columns_); ++j) {
        const int offset = offsets_[start + j];
        for (size_t c = 0; c < 3; ++c) {
            x[c][j] = offset < 0 ? 0.0 : scales_[start + j] * double{y[static_cast<size_t>(offset) + c]};
        }
    }
}

// The springs from row `row` down to row + 1: into k0/d0 at their first ends, out of k1/d1 at their
// second. x0 and x1 hold the two rows' displacements.
void Linearisation::vertical(int row, LinearisationRows& scratch) const {
    using R = LinearisationRows;
    const auto columns = static_cast<size_t>(columns_);
    const size_t start = static_cast<size_t>(row) * columns;
    const auto floats = [&](size_t at) {
        return Floats3{&positions_[0][at], &positions_[1][at], &positions_[2][at]};
    };
    const auto doubles = [&](R::Row r, size_t at) {
        return Doubles3{scratch.row(r, 0) + at, scratch.row(r, 1) + at, scratch.row(r, 2) + at};
    };
    const auto sums = [&](R::Row r, size_t at) {
        return Sums3{scratch.row(r, 0) + at, scratch.row(r, 1) + at, scratch.row(r, 2) + at};
    };
    const auto run = [&](Direction d, size_t at) {
        const Springs& s = springs_[d];
        return SpringRun{&s.restLength[at], &s.stiffness[at], &s.damping[at]};
    };
    const auto shorter = columns_ - 1;
    addSprings(columns_, run(below, start), floats(start), floats(start + columns), doubles(R::x0, 0),
               doubles(R::x1, 0), sums(R::k0, 0), sums(R::k1, 0), sums(R::d0, 0), sums(R::d1, 0));
    if (shorter == 0) return;
    addSprings(shorter, run(diagonal, start), floats(start), floats(start + columns + 1), doubles(R::x0, 0),
               doubles(R::x1, 1), sums(R::k0, 0), sums(R::k1, 1), sums(R::d0, 0), sums(R::d1, 1));
    addSprings(shorter, run(antidiagonal, start + 1), floats(start + 1), floats(start + columns),
               doubles(R::x0, 1), doubles(R::x1, 0), sums(R::k0, 1), sums(R::k1, 0), sums(R::d0, 1),
               sums(R::d1, 0));
}

// The springs along row `row`, from x0, into k0 and d0.
void Linearisation::horizontal(int row, LinearisationRows& scratch) const {
    using R = LinearisationRows;
    const int springs = columns_ - 1;
    if (springs == 0) return;
    const size_t start = static_cast<size_t>(row) * static_cast<size_t>(columns_);
    const Springs& s = springs_[right];
    rightSprings(
        springs, {&s.restLength[start], &s.stiffness[start], &s.damping[start]},
        {&positions_[0][start], &positions_[1][start], &positions_[2][start]},
        {scratch.row(R::x0, 0), scratch.row(R::x0, 1), scratch.row(R::x0, 2)},
        {scratch.row(R::rightStiffness, 0), scratch.row(R::rightStiffness, 1),
         scratch.row(R::rightStiffness, 2)},
        {scratch.row(R::rightDamping, 0), scratch.row(R::rightDamping, 1), scratch.row(R::rightDamping, 2)});
    for (int c = 0; c < 3; ++c) {
        addAlongRow(springs, scratch.row(R::rightStiffness, c), scratch.row(R::k0, c));
        addAlongRow(springs, scratch.row(R::rightDamping, c), scratch.row(R::d0, c));
    }
}

// Row `row`'s sums, scaled by M^-1/2, into the products; the air drag's block of D~,
// c_d |v| / m (I + e e^T) with e along the velocity, added to the damping.
void Linearisation::scatter(std::span<const float> y, int row, LinearisationRows& scratch,
                            std::span<double> stiffness, std::span<double> damping) const {
    using R = LinearisationRows;
    const size_t start = static_cast<size_t>(row) * static_cast<size_t>(columns_);
    const bool drag = !velocities_[0].empty();
    for (size_t j = 0; j < static_cast<size_t>(columns_); ++j) {
        const int offset = offsets_[start + j];
        if (offset < 0) continue;
        const auto o = static_cast<size_t>(offset);
        const double scale = scales_[start + j];
        for (int c = 0; c < 3; ++c) {
            stiffness[o + static_cast<size_t>(c)] = scale * scratch.row(R::k0, c)[j];
            damping[o + static_cast<size_t>(c)] = scale * scratch.row(R::d0, c)[j];
        }
        if (!drag) continue;
        const double vx = velocities_[0][start + j];
        const double vy = velocities_[1][start + j];
        const double vz = velocities_[2][start + j];
        const double speed = std::sqrt(vx * vx + vy * vy + vz * vz);
        if (!(speed > 0.0)) continue;
        const double rate = dragCoefficient_ * speed * scale * scale;
        const double ex = vx / speed;
        const double ey = vy / speed;
        const double ez = vz / speed;
        const double along = ex * y[o] + ey * y[o + 1] + ez * y[o + 2];
        damping[o] += rate * (y[o] + along * ex);
        damping[o + 1] += rate * (y[o + 1] + along * ey);
        damping[o + 2] += rate * (y[o + 2] + along * ez);
    }
}

// Row by row: row i's sums start with what the springs from row i - 1 take off them, then gain
// what row i's own springs add. A call that starts at a row below the first computes the springs
// from the row above it as well, for their share of its first row alone, so that every sum is
// made of the same terms in the same order wherever a call starts.
void Linearisation::apply(std::span<const float> y, std::span<double> stiffness, std::span<double> damping,
                          LinearisationRows& scratch, int first, int last) const {
    using R = LinearisationRows;
    if (first >= last) return;
    scratch.prepare(columns_);
    const auto clear = [&](R::Row r) {
        for (int c = 0; c < 3; ++c) std::fill_n(scratch.row(r, c), columns_, 0.0);
    };
    const auto moveUp = [&](R::Row from, R::Row to) {
        std::copy_n(scratch.row(from, 0), 3 * static_cast<size_t>(columns_), scratch.row(to, 0));
    };
    clear(R::k1);
    clear(R::d1);
    gather(y, first, scratch, R::x1);
    if (first > 0) {
        gather(y, first - 1, scratch, R::x0);
        clear(R::k0);
        clear(R::d0);
        vertical(first - 1, scratch);
    }
    for (int i = first; i < last; ++i) {
        // Row i moves up from the second place to the first, with what it has gathered so far.
        moveUp(R::x1, R::x0);
        moveUp(R::k1, R::k0);
        moveUp(R::d1, R::d0);
        clear(R::k1);
        clear(R::d1);
        if (i + 1 < rows_) {
            gather(y, i + 1, scratch, R::x1);
            vertical(i, scratch);
        }
        horizontal(i, scratch);
        scatter(y, i, scratch, stiffness, damping);
    }
}

}  // namespace clothsim
