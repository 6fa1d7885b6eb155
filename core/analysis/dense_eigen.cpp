#include "analysis/dense_eigen.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "analysis/tridiagonal.hpp"

namespace clothsim {

namespace {

// Double steps in all, per eigenvalue of the matrix: two or three are the rule, and a cluster of
// nearly equal eigenvalues can take some tens for one of them.
constexpr int maxDoubleSteps = 30;
// Double steps after which the shift is replaced once by an exceptional one, to break a cycle.
constexpr int exceptionalShiftAt = 10;
constexpr double exceptionalShare = 0.75;
constexpr double exceptionalProduct = -0.4375;

// The Householder reflection I - 2 v v^T (v unit) that takes x to (alpha, 0, ..., 0): x in `v` on
// entry, v on return, alpha returned. A zero x needs none: v stays 0 and alpha is 0.
double reflection(std::span<double> v) {
    double squares = 0.0;
    for (const double a : v) squares += a * a;
    const double length = std::sqrt(squares);
    if (length == 0.0) return 0.0;
    // alpha of the sign opposite to x_0, so that x_0 - alpha adds and loses no digits.
    const double alpha = -std::copysign(length, v[0]);
    const double norm = std::sqrt(2.0 * length * (length + std::fabs(v[0])));
    v[0] -= alpha;
    for (double& a : v) a /= norm;
    return alpha;
}

}  // namespace

bool SymmetricEigen::solve(std::span<const double> matrix, size_t n) {
    n_ = n;
    reflected_.resize(n * n);
    q_.resize(n * n);
    values_.resize(n);
    offDiagonal_.resize(n);
    tridiagonalVectors_.resize(n * n);
    vectors_.resize(n * n);
    order_.resize(n);
    if (n == 0) return true;
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j <= i; ++j) reflected_[i * n + j] = reflected_[j * n + i] = matrix[i * n + j];
    }
    tridiagonalise();
    if (!tridiagonalEigen(values_, offDiagonal_, tridiagonalVectors_)) return false;
    // Eigenvector k of A is Q times eigenvector k of T.
    for (size_t k = 0; k < n; ++k) {
        const double* z = &tridiagonalVectors_[k * n];
        for (size_t i = 0; i < n; ++i) {
            double sum = 0.0;
            for (size_t l = 0; l < n; ++l) sum += q_[i * n + l] * z[l];
            vectors_[k * n + i] = sum;
        }
    }
    sortAscending();
    return std::all_of(values_.begin(), values_.end(), [](double v) { return std::isfinite(v); });
}

// Reflection k (k = 0 ... n - 3) zeroes column k below its subdiagonal: with p = A v, c = v^T p
// and q = p - c v, (I - 2 v v^T) A (I - 2 v v^T) = A - 2 (v q^T + q v^T). Leaves the diagonal in
// values_, the subdiagonal in offDiagonal_ and Q = H_0 H_1 ... in q_.
void SymmetricEigen::tridiagonalise() {
    const size_t n = n_;
    std::vector<double>& a = reflected_;
    std::span<double> v(offDiagonal_);  // scratch until the subdiagonal is written
    std::fill(q_.begin(), q_.end(), 0.0);
    for (size_t i = 0; i < n; ++i) q_[i * n + i] = 1.0;
    std::vector<double>& p = tridiagonalVectors_;  // scratch: p, then q
    for (size_t k = 0; k + 2 < n; ++k) {
        const size_t first = k + 1;
        const size_t length = n - first;
        for (size_t i = 0; i < length; ++i) v[i] = a[(first + i) * n + k];
        const double alpha = reflection(v.subspan(0, length));
        double c = 0.0;
        for (size_t i = 0; i < length; ++i) {
            double sum = 0.0;
            for (size_t j = 0; j < length; ++j) sum += a[(first + i) * n + first + j] * v[j];
            p[i] = sum;
            c += v[i] * sum;
        }
        for (size_t i = 0; i < length; ++i) p[i] -= c * v[i];
        for (size_t i = 0; i < length; ++i) {
            for (size_t j = 0; j < length; ++j)
                a[(first + i) * n + first + j] -= 2.0 * (v[i] * p[j] + p[i] * v[j]);
        }
        a[first * n + k] = alpha;
        // Q H_k: the columns first ... n - 1 of Q turn.
        for (size_t i = 0; i < n; ++i) {
            double along = 0.0;
            for (size_t j = 0; j < length; ++j) along += q_[i * n + first + j] * v[j];
            for (size_t j = 0; j < length; ++j) q_[i * n + first + j] -= 2.0 * along * v[j];
        }
    }
    for (size_t i = 0; i < n; ++i) values_[i] = a[i * n + i];
    for (size_t i = 0; i + 1 < n; ++i) offDiagonal_[i] = a[(i + 1) * n + i];
}

void SymmetricEigen::sortAscending() {
    const size_t n = n_;
    std::iota(order_.begin(), order_.end(), size_t{0});
    std::sort(order_.begin(), order_.end(), [&](size_t a, size_t b) { return values_[a] < values_[b]; });
    // Apply the permutation through the scratch storage.
    std::copy(values_.begin(), values_.end(), offDiagonal_.begin());
    std::copy(vectors_.begin(), vectors_.end(), tridiagonalVectors_.begin());
    for (size_t k = 0; k < n; ++k) {
        values_[k] = offDiagonal_[order_[k]];
        std::copy_n(&tridiagonalVectors_[order_[k] * n], n, &vectors_[k * n]);
    }
}

bool RealEigenvalues::solve(std::span<const double> matrix, size_t n) {
    n_ = n;
    h_.assign(matrix.begin(), matrix.begin() + static_cast<std::ptrdiff_t>(n * n));
    reflection_.resize(n);
    values_.resize(n);
    toHessenberg();
    return splitHessenberg();
}

// Reflection k (k = 0 ... n - 3) zeroes column k below the subdiagonal; P = I - 2 v v^T acts on
// the rows and columns k + 1 ... n - 1 from both sides, H <- P H P.
void RealEigenvalues::toHessenberg() {
    const size_t n = n_;
    for (size_t k = 0; k + 2 < n; ++k) {
        const size_t first = k + 1;
        const size_t length = n - first;
        const std::span<double> v(reflection_.data(), length);
        for (size_t i = 0; i < length; ++i) v[i] = at(first + i, k);
        const double alpha = reflection(v);
        if (alpha == 0.0) continue;
        for (size_t j = k; j < n; ++j) {
            double along = 0.0;
            for (size_t i = 0; i < length; ++i) along += v[i] * at(first + i, j);
            for (size_t i = 0; i < length; ++i) at(first + i, j) -= 2.0 * along * v[i];
        }
        for (size_t i = 0; i < n; ++i) {
            double along = 0.0;
            for (size_t j = 0; j < length; ++j) along += at(i, first + j) * v[j];
            for (size_t j = 0; j < length; ++j) at(i, first + j) -= 2.0 * along * v[j];
        }
        at(first, k) = alpha;
        for (size_t i = 1; i < length; ++i) at(first + i, k) = 0.0;
    }
}

// The Francis double shift QR iteration on the active block l ... last of the Hessenberg matrix:
// a subdiagonal entry negligible beside its diagonal neighbours splits the block; a 1 x 1 block at
// the bottom is a real eigenvalue, a 2 x 2 block a real or a complex pair; otherwise one double
// step with the shifts the bottom 2 x 2 block's eigenvalues (its trace and determinant, the
// iteration never forming them as complex numbers), chased down as a 3-row bulge of reflections.
// `shift` keeps what the exceptional shifts took off the diagonal.
bool RealEigenvalues::splitHessenberg() {
    const auto n = static_cast<int>(n_);
    const auto a = [&](int i, int j) -> double& {
        return h_[static_cast<size_t>(i) * n_ + static_cast<size_t>(j)];
    };
    double norm = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int j = std::max(i - 1, 0); j < n; ++j) norm += std::fabs(a(i, j));
    }
    double shift = 0.0;
    int budget = maxDoubleSteps * n;
    int last = n - 1;
    while (last >= 0) {
        int steps = 0;
        int l = 0;
        do {
            for (l = last; l >= 1; --l) {
                double s = std::fabs(a(l - 1, l - 1)) + std::fabs(a(l, l));
                if (s == 0.0) s = norm;
                if (std::fabs(a(l, l - 1)) + s == s) {
                    a(l, l - 1) = 0.0;
                    break;
                }
            }
            double x = a(last, last);
            if (l == last) {
                values_[static_cast<size_t>(last--)] = x + shift;
                continue;
            }
            double y = a(last - 1, last - 1);
            double w = a(last, last - 1) * a(last - 1, last);
            if (l == last - 1) {
                const double p = 0.5 * (y - x);
                const double q = p * p + w;
                double z = std::sqrt(std::fabs(q));
                x += shift;
                const auto upper = static_cast<size_t>(last);
                if (q >= 0.0) {
                    z = p + std::copysign(z, p);
                    values_[upper - 1] = values_[upper] = x + z;
                    if (z != 0.0) values_[upper] = x - w / z;
                } else {
                    values_[upper - 1] = {x + p, z};
                    values_[upper] = {x + p, -z};
                }
                last -= 2;
                continue;
            }
            if (budget-- == 0) return false;
            if (steps > 0 && steps % exceptionalShiftAt == 0) {
                shift += x;
                for (int i = 0; i <= last; ++i) a(i, i) -= x;
                const double s = std::fabs(a(last, last - 1)) + std::fabs(a(last - 1, last - 2));
                y = x = exceptionalShare * s;
                w = exceptionalProduct * s * s;
            }
            ++steps;
            // The first column of (H - s1)(H - s2) from row m, at the lowest m where two small
            // subdiagonal entries in a row let the step start without touching the rows above.
            int m = last - 2;
            double p = 0.0;
            double q = 0.0;
            double r = 0.0;
            double z = 0.0;
            for (; m >= l; --m) {
                z = a(m, m);
                r = x - z;
                double s = y - z;
                p = (r * s - w) / a(m + 1, m) + a(m, m + 1);
                q = a(m + 1, m + 1) - z - r - s;
                r = a(m + 2, m + 1);
                s = std::fabs(p) + std::fabs(q) + std::fabs(r);
                p /= s;
                q /= s;
                r /= s;
                if (m == l) break;
                const double u = std::fabs(a(m, m - 1)) * (std::fabs(q) + std::fabs(r));
                const double v =
                    std::fabs(p) * (std::fabs(a(m - 1, m - 1)) + std::fabs(z) + std::fabs(a(m + 1, m + 1)));
                if (u + v == v) break;
            }
            for (int i = m + 2; i <= last; ++i) {
                a(i, i - 2) = 0.0;
                if (i != m + 2) a(i, i - 3) = 0.0;
            }
            for (int k = m; k <= last - 1; ++k) {
                if (k != m) {
                    p = a(k, k - 1);
                    q = a(k + 1, k - 1);
                    r = k != last - 1 ? a(k + 2, k - 1) : 0.0;
                    x = std::fabs(p) + std::fabs(q) + std::fabs(r);
                    if (x != 0.0) {
                        p /= x;
                        q /= x;
                        r /= x;
                    }
                }
                const double s = std::copysign(std::sqrt(p * p + q * q + r * r), p);
                if (s == 0.0) continue;
                if (k == m) {
                    if (l != m) a(k, k - 1) = -a(k, k - 1);
                } else {
                    a(k, k - 1) = -s * x;
                }
                p += s;
                x = p / s;
                y = q / s;
                z = r / s;
                q /= p;
                r /= p;
                for (int j = k; j <= last; ++j) {
                    p = a(k, j) + q * a(k + 1, j);
                    if (k != last - 1) {
                        p += r * a(k + 2, j);
                        a(k + 2, j) -= p * z;
                    }
                    a(k + 1, j) -= p * y;
                    a(k, j) -= p * x;
                }
                for (int i = l; i <= std::min(last, k + 3); ++i) {
                    p = x * a(i, k) + y * a(i, k + 1);
                    if (k != last - 1) {
                        p += z * a(i, k + 2);
                        a(i, k + 2) -= p * r;
                    }
                    a(i, k + 1) -= p * q;
                    a(i, k) -= p;
                }
            }
        } while (l < last - 1);
    }
    return std::all_of(values_.begin(), values_.end(), [](std::complex<double> v) {
        return std::isfinite(v.real()) && std::isfinite(v.imag());
    });
}

}  // namespace clothsim
