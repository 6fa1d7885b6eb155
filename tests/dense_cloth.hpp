#pragma once

// A small cloth's linearisation as dense matrices, built from the laws of the forces, by central
// differences or written out, not from the analysis: what the analysis's figures are checked
// against.

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "core_test_helpers.hpp"
#include "model/cloth.hpp"

namespace clothsim::test {

// The forces on the free particles in double, written from the laws, not from the analysis: each
// spring -k (L - L0) u - c ((va - vb) . u) u on its first end and the opposite on its second, the
// drag -c_d |v| v. x and v hold the free particles' coordinates in grid order.
struct FreeForces {
    const Cloth& cloth;
    std::vector<int> offset;  // per particle, row by row; -1 when pinned
    int size = 0;

    explicit FreeForces(const Cloth& c) : cloth(c) {
        for (int i = 0; i < c.rows; ++i) {
            for (int j = 0; j < c.columns; ++j) {
                offset.push_back(at(c, i, j).pinned ? -1 : size);
                if (!at(c, i, j).pinned) size += 3;
            }
        }
    }

    std::array<double, 3> get(const std::vector<double>& free, const Particle& p, int o,
                              bool velocity) const {
        if (o >= 0) return {free[o], free[o + 1], free[o + 2]};
        const Vector3 v = velocity ? p.velocity : p.position;
        return {v.x, v.y, v.z};
    }

    std::vector<double> operator()(const std::vector<double>& x, const std::vector<double>& v) const {
        std::vector<double> f(static_cast<size_t>(size), 0.0);
        const auto index = [&](const Particle* p) {
            for (int i = 0; i < cloth.rows; ++i) {
                for (int j = 0; j < cloth.columns; ++j) {
                    if (&at(cloth, i, j) == p) return i * cloth.columns + j;
                }
            }
            return -1;
        };
        for (const Spring& s : cloth.springs) {
            const int a = offset[index(s.first)];
            const int b = offset[index(s.second)];
            const auto xa = get(x, *s.first, a, false);
            const auto xb = get(x, *s.second, b, false);
            const auto va = get(v, *s.first, a, true);
            const auto vb = get(v, *s.second, b, true);
            const std::array<double, 3> d{xa[0] - xb[0], xa[1] - xb[1], xa[2] - xb[2]};
            const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            double along = 0.0;
            for (int k = 0; k < 3; ++k) along += (va[k] - vb[k]) * d[k] / length;
            const double magnitude = -s.stiffness * (length - s.restLength) - s.damping * along;
            for (int k = 0; k < 3; ++k) {
                if (a >= 0) f[a + k] += magnitude * d[k] / length;
                if (b >= 0) f[b + k] -= magnitude * d[k] / length;
            }
        }
        const double drag = cloth.forces.dragCoefficient;
        for (int o = 0; o < size; o += 3) {
            const double speed = std::sqrt(v[o] * v[o] + v[o + 1] * v[o + 1] + v[o + 2] * v[o + 2]);
            for (int k = 0; k < 3; ++k) f[o + k] -= drag * speed * v[o + k];
        }
        return f;
    }
};

using Dense = std::vector<std::vector<double>>;

// The free particles' coordinates, x, y, z of each in grid order, with the mass of each coordinate.
struct FreeCoordinates {
    std::vector<double> x;
    std::vector<double> v;
    std::vector<double> mass;
};

inline FreeCoordinates freeCoordinates(const Cloth& cloth) {
    FreeCoordinates free;
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) {
            if (p.pinned) continue;
            free.x.insert(free.x.end(), {p.position.x, p.position.y, p.position.z});
            free.v.insert(free.v.end(), {p.velocity.x, p.velocity.y, p.velocity.z});
            free.mass.insert(free.mass.end(), 3, p.mass);
        }
    }
    return free;
}

// M^-1/2 (-df/dx) M^-1/2 or M^-1/2 (-df/dv) M^-1/2 by central differences, made symmetric.
inline Dense scaledJacobian(const FreeForces& forces, std::vector<double> x, std::vector<double> v,
                            bool ofVelocity, const std::vector<double>& mass) {
    const size_t n = x.size();
    const double h = 1e-6;
    Dense jacobian(n, std::vector<double>(n));
    std::vector<double>& moved = ofVelocity ? v : x;
    for (size_t j = 0; j < n; ++j) {
        const double keep = moved[j];
        moved[j] = keep + h;
        const auto plus = forces(x, v);
        moved[j] = keep - h;
        const auto minus = forces(x, v);
        moved[j] = keep;
        for (size_t i = 0; i < n; ++i) jacobian[i][j] = -(plus[i] - minus[i]) / (2.0 * h);
    }
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < i; ++j) {
            const double mean = 0.5 * (jacobian[i][j] + jacobian[j][i]) / std::sqrt(mass[i] * mass[j]);
            jacobian[i][j] = jacobian[j][i] = mean;
        }
        jacobian[i][i] /= mass[i];
    }
    return jacobian;
}

// M^-1/2 (-df/dx) M^-1/2 and M^-1/2 (-df/dv) M^-1/2 written out from the laws, without differences
// (whose rounding a fast cloth's large velocities make too coarse for the slow, lightly damped
// motions): per spring k [u u^T + (1 - L0/L) (I - u u^T)] and c u u^T, u the unit vector from its
// second end to its first and L its length, on the blocks (a, a) and (b, b) and negated on (a, b)
// and (b, a); per particle the drag's c_d (|v| I + v v^T / |v|). The dampers' change with position
// is left out, as the analysis leaves it out.
struct Jacobians {
    Dense stiffness;
    Dense damping;
};

inline Jacobians exactJacobians(const Cloth& cloth) {
    const FreeForces forces(cloth);
    const auto [x, v, mass] = freeCoordinates(cloth);
    const size_t n = x.size();
    Jacobians j{Dense(n, std::vector<double>(n, 0.0)), Dense(n, std::vector<double>(n, 0.0))};
    const auto offsetOf = [&](const Particle* p) {
        for (int r = 0; r < cloth.rows; ++r) {
            for (int c = 0; c < cloth.columns; ++c) {
                if (&at(cloth, r, c) == p) return forces.offset[static_cast<size_t>(r * cloth.columns + c)];
            }
        }
        return -1;
    };
    const auto add = [&](Dense& into, int a, int b, const double(&block)[3][3], double sign) {
        if (a < 0 || b < 0) return;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                into[static_cast<size_t>(a + r)][static_cast<size_t>(b + c)] += sign * block[r][c];
        }
    };
    for (const Spring& spring : cloth.springs) {
        const Vector3& p = spring.first->position;
        const Vector3& q = spring.second->position;
        const std::array<double, 3> e{double{p.x} - q.x, double{p.y} - q.y, double{p.z} - q.z};
        const double length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
        // Within float's rounding of its rest length a spring is at rest: its rest length was rounded
        // from the same start pose, and the cloth's step finds no stretch there.
        const double stretch = length - spring.restLength;
        const double tension = std::fabs(stretch) <= 0x1p-23 * spring.restLength ? 0.0 : stretch / length;
        double k[3][3];
        double c[3][3];
        for (int r = 0; r < 3; ++r) {
            for (int q = 0; q < 3; ++q) {
                const double uu = e[r] * e[q] / (length * length);
                k[r][q] = spring.stiffness * (uu + tension * ((r == q ? 1.0 : 0.0) - uu));
                c[r][q] = spring.damping * uu;
            }
        }
        const int a = offsetOf(spring.first);
        const int b = offsetOf(spring.second);
        for (const auto& [into, block] : {std::pair{&j.stiffness, &k}, std::pair{&j.damping, &c}}) {
            add(*into, a, a, *block, 1.0);
            add(*into, b, b, *block, 1.0);
            add(*into, a, b, *block, -1.0);
            add(*into, b, a, *block, -1.0);
        }
    }
    const double drag = cloth.forces.dragCoefficient;
    for (size_t o = 0; o < n; o += 3) {
        const double speed = std::sqrt(v[o] * v[o] + v[o + 1] * v[o + 1] + v[o + 2] * v[o + 2]);
        if (speed == 0.0) continue;
        for (size_t r = 0; r < 3; ++r) {
            for (size_t q = 0; q < 3; ++q)
                j.damping[o + r][o + q] += drag * ((r == q ? speed : 0.0) + v[o + r] * v[o + q] / speed);
        }
    }
    for (Dense* m : {&j.stiffness, &j.damping}) {
        for (size_t r = 0; r < n; ++r) {
            for (size_t q = 0; q < n; ++q) (*m)[r][q] /= std::sqrt(mass[r] * mass[q]);
        }
    }
    return j;
}

}  // namespace clothsim::test
