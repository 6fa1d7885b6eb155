#include "analysis/tridiagonal.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "analysis/vector_sums.hpp"

namespace clothsim {

namespace {

constexpr int maxSweeps = 60;  // per eigenvalue; two or three are the rule

}  // namespace

bool tridiagonalEigen(std::span<double> diagonal, std::span<double> offDiagonal, std::span<double> vectors) {
    // d and e as in the literature: the diagonal, turning into the eigenvalues, and the
    // off-diagonal, driven to zero.
    const std::span<double> d = diagonal;
    const std::span<double> e = offDiagonal;
    const size_t n = d.size();
    if (n == 0) return true;
    const bool withVectors = !vectors.empty();
    if (e.size() < n || (withVectors && vectors.size() < n * n)) return false;
    if (withVectors) {
        for (size_t k = 0; k < n * n; ++k) vectors[k] = 0.0;
        for (size_t k = 0; k < n; ++k) vectors[k * n + k] = 1.0;
    }
    e[n - 1] = 0.0;
    // Each plane rotation of rows i and i + 1 joins the two eigenvector estimates i and i + 1.
    const auto turn = [&](size_t i, double c, double s) {
        if (withVectors) rotate(&vectors[i * n], &vectors[(i + 1) * n], c, s, n);
    };
    // An off-diagonal entry is negligible beside its two diagonal entries, or beside the matrix as a
    // whole: between two eigenvalues at rounding of 0 (a null space, as a cloth's dampers leave
    // one) the relative test alone would never be met.
    double size = 0.0;
    for (size_t k = 0; k < n; ++k) size = std::max(size, std::fabs(d[k]) + std::fabs(e[k]));
    const double negligible = std::numeric_limits<double>::epsilon() * size;
    for (size_t l = 0; l < n; ++l) {
        for (int sweep = 0;; ++sweep) {
            // The block that starts at l ends at the first negligible off-diagonal entry.
            size_t m = l;
            while (m + 1 < n &&
                   std::fabs(e[m]) >
                       std::numeric_limits<double>::epsilon() * (std::fabs(d[m]) + std::fabs(d[m + 1])) &&
                   std::fabs(e[m]) > negligible) {
                ++m;
            }
            if (m == l) break;
            if (sweep == maxSweeps) return false;
            // Shift by the eigenvalue of the 2 x 2 block at l nearer to d[l].
            double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
            double r = std::hypot(g, 1.0);
            g = d[m] - d[l] + e[l] / (g + std::copysign(r, g));
            double s = 1.0;
            double c = 1.0;
            double p = 0.0;
            bool underflow = false;
            // Chase the bulge from the bottom of the block up to l.
            for (size_t i = m; i-- > l;) {
                const double f = s * e[i];
                const double b = c * e[i];
                r = std::hypot(f, g);
                e[i + 1] = r;
                if (r == 0.0) {
                    d[i + 1] -= p;
                    e[m] = 0.0;
                    underflow = true;
                    break;
                }
                s = f / r;
                c = g / r;
                g = d[i + 1] - p;
                r = (d[i] - g) * s + 2.0 * c * b;
                p = s * r;
                d[i + 1] = g + p;
                g = c * r - b;
                turn(i, c, s);
            }
            if (underflow) continue;
            d[l] -= p;
            e[l] = g;
            e[m] = 0.0;
        }
    }
    return true;
}

}  // namespace clothsim
