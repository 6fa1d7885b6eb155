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
    // Which eigenvectors a solve finds: none, or that of the lowest or the highest eigenvalue alone
    // (by inverse iteration on the tridiagonal matrix), each in about a sixth of the time of all.
    enum class Vectors { none, lowest, highest, all };

    // matrix[i * n + j], of which only the lower triangle (j <= i) is read. False, with the results
    // undefined, when it holds NaN or infinities.
    bool solve(std::span<const double> matrix, size_t n, Vectors vectors = Vectors::all);
    // Room for solves up to order n, so that none of them allocates.
    void reserve(size_t n);
    size_t bytes() const;  // held

    size_t order() const { return n_; }
    // Ascending.
    std::span<const double> values() const { return {values_.data(), n_}; }
    // The unit eigenvector of values()[k]: component i is vector(k)[i]. Of the lowest (k = 0) or the
    // highest (k = n - 1) alone where the solve found only that one.
    std::span<const double> vector(size_t k) const { return {&vectors_[k * n_], n_}; }

private:
    void tridiagonalise(bool accumulate);
    void extremeVector(size_t k);
    void sortAscending();

    size_t n_ = 0;
    std::vector<double> reflected_;  // the matrix, then reflection k's vector in row k right of column k
    std::vector<double> diagonal_;   // the tridiagonal matrix, kept for inverse iteration
    std::vector<double> subdiagonal_;
    std::vector<double> q_;  // Q, row by row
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
//
// The work can be taken in slices: start(), then advance() until it says it is done. A step is
// one reflection of the reduction or one double step of the iteration (or the split of a block
// off the bottom), each about n^2 operations at most. The same matrix gives the same eigenvalues
// to the last bit however the steps are sliced.
class RealEigenvalues {
public:
    // matrix[i * n + j]. False, with the results undefined, when the iteration has not split the
    // matrix after 30 n double steps (only a matrix holding NaN or infinities does that).
    bool solve(std::span<const double> matrix, size_t n);

    void start(std::span<const double> matrix, size_t n);
    // Room for solves up to order n, so that none of them allocates.
    void reserve(size_t n);
    size_t bytes() const;  // held
    // Up to `steps` steps; true when the work is done, whether or not it succeeded.
    bool advance(int steps);
    bool done() const { return phase_ == Phase::done || phase_ == Phase::failed; }
    bool failed() const { return phase_ == Phase::failed; }

    // In no particular order; a complex pair as two entries, conjugate to each other.
    std::span<const std::complex<double>> values() const { return {values_.data(), n_}; }

private:
    enum class Phase { hessenberg, split, done, failed };
    void reflect(size_t k);
    void splitStep();
    double& at(size_t i, size_t j) { return h_[i * n_ + j]; }

    size_t n_ = 0;
    std::vector<double> h_;
    std::vector<double> reflection_;
    std::vector<double> along_;  // of a reflection: v^T H, column by column
    std::vector<std::complex<double>> values_;
    Phase phase_ = Phase::done;
    size_t column_ = 0;  // the next reflection of the reduction
    // The iteration: the bottom of the unsplit part, the double steps on its bottom block and in
    // all, the shift taken off the diagonal, and the norm of the Hessenberg matrix.
    int last_ = 0;
    int blockSteps_ = 0;
    int budget_ = 0;
    double shift_ = 0.0;
    double norm_ = 0.0;
};

}  // namespace clothsim
