#include "analysis/dense_eigen.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "analysis/tridiagonal.hpp"
#include "analysis/vector_sums.hpp"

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

void SymmetricEigen::reserve(size_t n) {
    for (auto* v : {&reflected_, &q_, &tridiagonalVectors_, &vectors_}) v->reserve(n * n);
    for (auto* v : {&values_, &offDiagonal_, &diagonal_, &subdiagonal_}) v->reserve(n);
    order_.reserve(n);
}

size_t SymmetricEigen::bytes() const {
    size_t doubles = 0;
    for (const auto* v : {&reflected_, &q_, &tridiagonalVectors_, &vectors_, &values_, &offDiagonal_,
                          &diagonal_, &subdiagonal_})
        doubles += v->capacity();
    return doubles * sizeof(double) + order_.capacity() * sizeof(size_t);
}

bool SymmetricEigen::solve(std::span<const double> matrix, size_t n, Vectors vectors) {
    const bool all = vectors == Vectors::all;
    n_ = n;
    reflected_.resize(n * n);
    q_.resize(all ? n * n : 0);
    values_.resize(n);
    offDiagonal_.resize(n);
    tridiagonalVectors_.resize(n * n);
    vectors_.resize(vectors == Vectors::none ? 0 : n * n);
    order_.resize(n);
    if (n == 0) return true;
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j <= i; ++j) reflected_[i * n + j] = reflected_[j * n + i] = matrix[i * n + j];
    }
    tridiagonalise(all);
    diagonal_.assign(values_.begin(), values_.end());
    subdiagonal_.assign(offDiagonal_.begin(), offDiagonal_.end());
    const std::span<double> tridiagonal = all ? std::span<double>(tridiagonalVectors_) : std::span<double>();
    if (!tridiagonalEigen(values_, offDiagonal_, tridiagonal)) return false;
    // Eigenvector k of A is Q times eigenvector k of T.
    for (size_t k = 0; all && k < n; ++k) {
        const double* z = &tridiagonalVectors_[k * n];
        for (size_t i = 0; i < n; ++i) vectors_[k * n + i] = rowDot(&q_[i * n], z, n);
    }
    sortAscending();
    if (vectors == Vectors::lowest) extremeVector(0);
    if (vectors == Vectors::highest) extremeVector(n - 1);
    return std::all_of(values_.begin(), values_.end(), [](double v) { return std::isfinite(v); });
}

// The eigenvector of the lowest or the highest eigenvalue lambda by inverse iteration on the
// tridiagonal T: shifted just past lambda, T - mu is definite, its LDL^T factors need no pivots, and
// two solves leave the wanted direction, gaining the gap to the next eigenvalue over 1e-10 of T's
// size each time (a cluster closer than that gives a vector in its span: as good an eigenvector).
// Then Q times it, the reflections applied last to first.
void SymmetricEigen::extremeVector(size_t k) {
    const size_t n = n_;
    if (n == 1) {
        vectors_[0] = 1.0;
        return;
    }
    double size = 0.0;
    for (size_t i = 0; i < n; ++i)
        size = std::max(size, std::fabs(diagonal_[i]) + (i + 1 < n ? std::fabs(subdiagonal_[i]) : 0.0));
    double* y = &vectors_[k * n];
    if (size == 0.0) {  // every vector is an eigenvector of 0
        std::fill_n(y, n, 0.0);
        y[k] = 1.0;
        return;
    }
    const double sign = k == 0 ? 1.0 : -1.0;  // sign (T - mu) is positive definite
    const double mu = values_[k] - sign * 1e-10 * size;
    std::vector<double>& pivots = tridiagonalVectors_;  // scratch: the pivots, then the vector
    double* x = &pivots[n];
    for (size_t i = 0; i < n; ++i) x[i] = 1.0 + 0.1 * static_cast<double>(i % 7);
    for (int solve = 0; solve < 2; ++solve) {
        // sign (T - mu) = L D L^T, forward and back.
        for (size_t i = 0; i < n; ++i) {
            const double e = i > 0 ? sign * subdiagonal_[i - 1] : 0.0;
            const double l = i > 0 ? e / pivots[i - 1] : 0.0;
            pivots[i] = sign * (diagonal_[i] - mu) - l * e;
            if (i > 0) x[i] -= l * x[i - 1];
        }
        for (size_t i = n; i-- > 0;) {
            x[i] /= pivots[i];
            if (i + 1 < n) x[i] -= sign * subdiagonal_[i] / pivots[i] * x[i + 1];
        }
        // Made unit, scaled first by its largest entry, which the solves may have taken far from 1.
        double largest = 0.0;
        for (size_t i = 0; i < n; ++i) largest = std::max(largest, std::fabs(x[i]));
        for (size_t i = 0; i < n; ++i) x[i] /= largest;
        const double length = std::sqrt(rowDot(x, x, n));
        for (size_t i = 0; i < n; ++i) x[i] /= length;
    }
    std::copy_n(x, n, y);
    for (size_t r = n < 3 ? 0 : n - 2; r-- > 0;) {
        const double* v = &reflected_[r * n + r + 1];
        addMultiple(y + r + 1, -2.0 * rowDot(v, y + r + 1, n - r - 1), v, n - r - 1);
    }
}

// Reflection k (k = 0 ... n - 3) zeroes column k below its subdiagonal: with p = A v, c = v^T p
// and q = p - c v, (I - 2 v v^T) A (I - 2 v v^T) = A - 2 (v q^T + q v^T). Leaves the diagonal in
// values_, the subdiagonal in offDiagonal_ and, to `accumulate`, Q = H_0 H_1 ... in q_.
void SymmetricEigen::tridiagonalise(bool accumulate) {
    const size_t n = n_;
    std::vector<double>& a = reflected_;
    std::span<double> v(offDiagonal_);  // scratch until the subdiagonal is written
    std::fill(q_.begin(), q_.end(), 0.0);
    for (size_t i = 0; accumulate && i < n; ++i) q_[i * n + i] = 1.0;
    std::vector<double>& p = tridiagonalVectors_;  // scratch: p, then q
    for (size_t k = 0; k + 2 < n; ++k) {
        const size_t first = k + 1;
        const size_t length = n - first;
        for (size_t i = 0; i < length; ++i) v[i] = a[(first + i) * n + k];
        const double alpha = reflection(v.subspan(0, length));
        double c = 0.0;
        for (size_t i = 0; i < length; ++i) {
            p[i] = rowDot(&a[(first + i) * n + first], v.data(), length);
            c += v[i] * p[i];
        }
        for (size_t i = 0; i < length; ++i) p[i] -= c * v[i];
        for (size_t i = 0; i < length; ++i) {
            double* row = &a[(first + i) * n + first];
            addMultiple(row, -2.0 * v[i], p.data(), length);
            addMultiple(row, -2.0 * p[i], v.data(), length);
        }
        a[first * n + k] = alpha;
        std::copy_n(v.data(), length, &a[k * n + first]);
        // Q H_k: the columns first ... n - 1 of Q turn.
        for (size_t i = 0; accumulate && i < n; ++i) {
            double* row = &q_[i * n + first];
            addMultiple(row, -2.0 * rowDot(row, v.data(), length), v.data(), length);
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
        if (!vectors_.empty()) std::copy_n(&tridiagonalVectors_[order_[k] * n], n, &vectors_[k * n]);
    }
}

bool RealEigenvalues::solve(std::span<const double> matrix, size_t n) {
    start(matrix, n);
    while (!advance(std::numeric_limits<int>::max())) {
    }
    return !failed();
}

void RealEigenvalues::reserve(size_t n) {
    h_.reserve(n * n);
    for (auto* v : {&reflection_, &along_}) v->reserve(n);
    values_.reserve(n);
}

size_t RealEigenvalues::bytes() const {
    return (h_.capacity() + reflection_.capacity() + along_.capacity()) * sizeof(double) +
           values_.capacity() * sizeof(std::complex<double>);
}

void RealEigenvalues::start(std::span<const double> matrix, size_t n) {
    n_ = n;
    h_.assign(matrix.begin(), matrix.begin() + static_cast<std::ptrdiff_t>(n * n));
    reflection_.resize(n);
    along_.resize(n);
    values_.resize(n);
    phase_ = Phase::hessenberg;
    column_ = 0;
}

bool RealEigenvalues::advance(int steps) {
    for (int k = 0; k < steps && !done(); ++k) {
        if (phase_ == Phase::hessenberg) {
            if (column_ + 2 < n_) {
                reflect(column_++);
                continue;
            }
            // The iteration starts: the norm of the Hessenberg matrix judges its subdiagonal.
            norm_ = 0.0;
            for (size_t i = 0; i < n_; ++i) {
                for (size_t j = i == 0 ? 0 : i - 1; j < n_; ++j) norm_ += std::fabs(at(i, j));
            }
            shift_ = 0.0;
            budget_ = maxDoubleSteps * static_cast<int>(n_);
            last_ = static_cast<int>(n_) - 1;
            blockSteps_ = 0;
            phase_ = Phase::split;
        }
        if (last_ < 0) {
            const bool finite = std::all_of(values_.begin(), values_.end(), [](std::complex<double> v) {
                return std::isfinite(v.real()) && std::isfinite(v.imag());
            });
            phase_ = finite ? Phase::done : Phase::failed;
        } else {
            splitStep();
        }
    }
    return done();
}

// Reflection k (k = 0 ... n - 3) zeroes column k below the subdiagonal; P = I - 2 v v^T acts on
// the rows and columns k + 1 ... n - 1 from both sides, H <- P H P.
void RealEigenvalues::reflect(size_t k) {
    const size_t n = n_;
    const size_t first = k + 1;
    const size_t length = n - first;
    const std::span<double> v(reflection_.data(), length);
    for (size_t i = 0; i < length; ++i) v[i] = at(first + i, k);
    const double alpha = reflection(v);
    if (alpha == 0.0) return;
    // From the left, row by row: along_j = v . (column j of the rows first ...), then each row
    // loses its share of along.
    std::fill(along_.begin() + static_cast<std::ptrdiff_t>(k), along_.end(), 0.0);
    for (size_t i = 0; i < length; ++i) addMultiple(&along_[k], v[i], &at(first + i, k), n - k);
    for (size_t i = 0; i < length; ++i) addMultiple(&at(first + i, k), -2.0 * v[i], &along_[k], n - k);
    for (size_t i = 0; i < n; ++i) {
        double* row = &at(i, first);
        addMultiple(row, -2.0 * rowDot(row, v.data(), length), v.data(), length);
    }
    at(first, k) = alpha;
    for (size_t i = 1; i < length; ++i) at(first + i, k) = 0.0;
}

// One step of the Francis double shift QR iteration on the active block l ... last of the
// Hessenberg matrix: a subdiagonal entry negligible beside its diagonal neighbours splits the
// block; a 1 x 1 block at the bottom is a real eigenvalue, a 2 x 2 block a real or a complex pair;
// otherwise one double step with the shifts the bottom 2 x 2 block's eigenvalues (its trace and
// determinant, the iteration never forming them as complex numbers), chased down as a 3-row bulge
// of reflections. `shift_` keeps what the exceptional shifts took off the diagonal.
void RealEigenvalues::splitStep() {
    const auto a = [&](int i, int j) -> double& {
        return h_[static_cast<size_t>(i) * n_ + static_cast<size_t>(j)];
    };
    const int last = last_;
    int l = last;
    for (; l >= 1; --l) {
        double s = std::fabs(a(l - 1, l - 1)) + std::fabs(a(l, l));
        if (s == 0.0) s = norm_;
        if (std::fabs(a(l, l - 1)) + s == s) {
            a(l, l - 1) = 0.0;
            break;
        }
    }
    double x = a(last, last);
    if (l == last) {
        values_[static_cast<size_t>(last_--)] = x + shift_;
        blockSteps_ = 0;
        return;
    }
    double y = a(last - 1, last - 1);
    double w = a(last, last - 1) * a(last - 1, last);
    if (l == last - 1) {
        const double p = 0.5 * (y - x);
        const double q = p * p + w;
        double z = std::sqrt(std::fabs(q));
        x += shift_;
        const auto upper = static_cast<size_t>(last);
        if (q >= 0.0) {
            z = p + std::copysign(z, p);
            values_[upper - 1] = values_[upper] = x + z;
            if (z != 0.0) values_[upper] = x - w / z;
        } else {
            values_[upper - 1] = {x + p, z};
            values_[upper] = {x + p, -z};
        }
        last_ -= 2;
        blockSteps_ = 0;
        return;
    }
    if (budget_-- == 0) {
        phase_ = Phase::failed;
        return;
    }
    if (blockSteps_ > 0 && blockSteps_ % exceptionalShiftAt == 0) {
        shift_ += x;
        for (int i = 0; i <= last; ++i) a(i, i) -= x;
        const double s = std::fabs(a(last, last - 1)) + std::fabs(a(last - 1, last - 2));
        y = x = exceptionalShare * s;
        w = exceptionalProduct * s * s;
    }
    ++blockSteps_;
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
        reflectRows(&a(k, k), &a(k + 1, k), k != last - 1 ? &a(k + 2, k) : nullptr, x, y, z, q, r,
                    static_cast<size_t>(last) - static_cast<size_t>(k) + 1);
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
}

}  // namespace clothsim
