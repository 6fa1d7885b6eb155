#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

namespace clothsim {

// Eigenvalues and unit eigenvectors of a real symmetric matrix of small order n: Householder
// reflections take it to a tridiagonal matrix with the same eigenvalues (A = Q T Q^T), QL with
// implicit shifts (analysis/tridiagonal.hpp) solves that, and the eigenvectors of A are Q times
// those of T. About 10 n^3 operations. The storage is kept between calls: a solve of an order no
// larger than before allocates nothing.
class SymmetricEigen {
public:
    // matrix[i * n + j], of which only the lower triangle (j <= i) is read. False, with the results
    // undefined, when it holds NaN or infinities.
    bool solve(std::span<const double> matrix, size_t n);

    size_t order() const { return n_; }
    // Ascending.
    std::span<const double> values() const { return {values_.data(), n_}; }
    // The unit eigenvector of values()[k]: component i is vector(k)[i].
    std::span<const double> vector(size_t k) const { return {&vectors_[k * n_], n_}; }

private:
    void tridiagonalise();
    void sortAscending();

    size_t n_ = 0;
    std::vector<double> reflected_;  // the matrix, then the reflections' vectors below the diagonal
    std::vector<double> q_;          // Q, row by row
    std::vector<double> values_;
    std::vector<double> offDiagonal_;
    std::vector<double> tridiagonalVectors_;
    std::vector<double> vectors_;
    std::vector<size_t> order_;
};

// Eigenvalues of a real square matrix of small order n: Householder reflections take it to upper
// Hessenberg form (zero below the first subdiagonal, the same eigenvalues), and the Francis double
// shift QR iteration splits that into 1 x 1 and 2 x 2 blocks, each step an orthogonal similarity
// in real arithmetic; a 2 x 2 block holds a pair of complex conjugate eigenvalues. About 10 n^3
// operations. The storage is kept between calls.
class RealEigenvalues {
public:
    // matrix[i * n + j]. False, with the results undefined, when the iteration has not split the
    // matrix after 30 n double steps (only a matrix holding NaN or infinities does that).
    bool solve(std::span<const double> matrix, size_t n);

    // In no particular order; a complex pair as two entries, conjugate to each other.
    std::span<const std::complex<double>> values() const { return {values_.data(), n_}; }

private:
    void toHessenberg();
    bool splitHessenberg();
    double& at(size_t i, size_t j) { return h_[i * n_ + j]; }

    size_t n_ = 0;
    std::vector<double> h_;
    std::vector<double> reflection_;
    std::vector<std::complex<double>> values_;
};

}  // namespace clothsim
