#pragma once

// A small cloth's linearisation as dense matrices, built from the laws of the forces by central
// differences, not from the analysis: what the analysis's figures are checked against.

#include <array>
#include <cmath>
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

}  // namespace clothsim::test
