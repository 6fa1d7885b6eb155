// The small dense eigenproblems of the stability analysis, against Eigen and against matrices whose
// eigenvalues are known.
#include "analysis/dense_eigen.hpp"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>
#include <string_view>
#include <vector>

#include "core_test_helpers.hpp"

namespace clothsim {
namespace {

using Matrix = Eigen::MatrixXd;
using Complex = std::complex<double>;

std::vector<double> rowMajor(const Matrix& m) {
    std::vector<double> entries(static_cast<size_t>(m.size()));
    for (Eigen::Index i = 0; i < m.rows(); ++i) {
        for (Eigen::Index j = 0; j < m.cols(); ++j) entries[static_cast<size_t>(i * m.cols() + j)] = m(i, j);
    }
    return entries;
}

Matrix randomMatrix(int n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    Matrix m(n, n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) m(i, j) = uniform(random);
    }
    return m;
}

Matrix randomOrthogonal(int n, unsigned seed) {
    return Eigen::HouseholderQR<Matrix>(randomMatrix(n, seed)).householderQ() * Matrix::Identity(n, n);
}

// Q diag(values) Q^T for a random orthogonal Q: a symmetric matrix with these eigenvalues.
Matrix withEigenvalues(const std::vector<double>& values, unsigned seed) {
    const auto n = static_cast<int>(values.size());
    const Matrix q = randomOrthogonal(n, seed);
    Eigen::VectorXd d(n);
    for (int k = 0; k < n; ++k) d(k) = values[static_cast<size_t>(k)];
    return q * d.asDiagonal() * q.transpose();
}

// --- Symmetric --------------------------------------------------------------------------------

struct SymmetricCase {
    std::string_view name;
    Matrix matrix;
    friend void PrintTo(const SymmetricCase& c, std::ostream* os) { *os << c.name; }
};

class SymmetricEigenTest : public ::testing::TestWithParam<SymmetricCase> {};

// Ascending eigenvalues as Eigen finds them, and orthonormal vectors with A v = lambda v, all to
// rounding of the matrix's size.
TEST_P(SymmetricEigenTest, GivesEigenpairsToRounding) {
    const Matrix& a = GetParam().matrix;
    const auto n = static_cast<size_t>(a.rows());
    SymmetricEigen eigen;
    ASSERT_TRUE(eigen.solve(rowMajor(a), n));
    ASSERT_EQ(eigen.order(), n);
    const double size = std::max(a.cwiseAbs().maxCoeff(), std::numeric_limits<double>::min());
    const Eigen::VectorXd expected = Eigen::SelfAdjointEigenSolver<Matrix>(a).eigenvalues();
    for (size_t k = 0; k < n; ++k) {
        EXPECT_NEAR(eigen.values()[k], expected(static_cast<Eigen::Index>(k)), 1e-13 * size * n)
            << "value " << k;
        if (k > 0) {
            EXPECT_LE(eigen.values()[k - 1], eigen.values()[k]);
        }
        const Eigen::Map<const Eigen::VectorXd> v(eigen.vector(k).data(), static_cast<Eigen::Index>(n));
        EXPECT_LT((a * v - eigen.values()[k] * v).norm(), 1e-13 * size * n) << "pair " << k;
        for (size_t l = 0; l <= k; ++l) {
            const Eigen::Map<const Eigen::VectorXd> w(eigen.vector(l).data(), static_cast<Eigen::Index>(n));
            EXPECT_NEAR(v.dot(w), k == l ? 1.0 : 0.0, 1e-13 * n) << "vectors " << k << ", " << l;
        }
    }
}

Matrix symmetricRandom(int n, unsigned seed) {
    const Matrix m = randomMatrix(n, seed);
    return m + m.transpose();
}

// The second difference: tridiagonal already, every reflection nothing to do.
Matrix laplacian(int n) {
    Matrix m = 2.0 * Matrix::Identity(n, n);
    for (int i = 0; i + 1 < n; ++i) m(i, i + 1) = m(i + 1, i) = -1.0;
    return m;
}

// A damping matrix's shape: most of the space unmoved (exactly 0, but for the rounding of Q),
// the rest spread over two decades.
std::vector<double> wideNullSpace() {
    std::vector<double> values(120, 0.0);
    for (int k = 1; k <= 60; ++k) values.push_back(std::pow(10.0, k / 30.0));
    return values;
}

INSTANTIATE_TEST_SUITE_P(
    Matrices, SymmetricEigenTest,
    ::testing::Values(SymmetricCase{"OneByOne", Matrix::Constant(1, 1, -3.5)},
                      SymmetricCase{"Zero", Matrix::Zero(6, 6)},
                      SymmetricCase{"Random", symmetricRandom(17, 1)},
                      SymmetricCase{"Repeated", withEigenvalues({2, 2, 2, -1, -1, 5, 5, 5, 5}, 2)},
                      SymmetricCase{"RankOne", withEigenvalues({0, 0, 0, 0, 0, 0, 7}, 3)},
                      SymmetricCase{"Graded", withEigenvalues({1e-9, 1e-6, 1e-3, 1, 1e3, 1e6, 1e9}, 4)},
                      SymmetricCase{"AlreadyTridiagonal", laplacian(9)},
                      SymmetricCase{"WideNullSpace", withEigenvalues(wideNullSpace(), 5)}),
    test::CaseName());

// Asked for the eigenvalues alone, or for the lowest's or the highest's eigenvector alone: the same
// eigenvalues, and that one unit vector with A v = lambda v, on every matrix of the table (a
// repeated extreme eigenvalue gives some vector of its eigenspace, as good as any).
TEST_P(SymmetricEigenTest, GivesTheExtremeEigenvectorsAlone) {
    const Matrix& a = GetParam().matrix;
    const auto n = static_cast<size_t>(a.rows());
    const double size = std::max(a.cwiseAbs().maxCoeff(), std::numeric_limits<double>::min());
    SymmetricEigen all;
    ASSERT_TRUE(all.solve(rowMajor(a), n));
    using Vectors = SymmetricEigen::Vectors;
    for (const Vectors vectors : {Vectors::none, Vectors::lowest, Vectors::highest}) {
        SymmetricEigen some;
        ASSERT_TRUE(some.solve(rowMajor(a), n, vectors));
        for (size_t k = 0; k < n; ++k) EXPECT_EQ(some.values()[k], all.values()[k]) << "value " << k;
        if (vectors == Vectors::none) continue;
        const size_t k = vectors == Vectors::lowest ? 0 : n - 1;
        const Eigen::Map<const Eigen::VectorXd> v(some.vector(k).data(), static_cast<Eigen::Index>(n));
        EXPECT_NEAR(v.norm(), 1.0, 1e-13 * n) << k;
        EXPECT_LT((a * v - some.values()[k] * v).norm(), 1e-9 * size * n) << k;
    }
}

TEST(SymmetricEigen, ReadsTheLowerTriangleOnly) {
    const Matrix a = symmetricRandom(5, 7);
    std::vector<double> entries = rowMajor(a);
    for (size_t i = 0; i < 5; ++i) {
        for (size_t j = i + 1; j < 5; ++j) entries[i * 5 + j] = std::numeric_limits<double>::quiet_NaN();
    }
    SymmetricEigen eigen;
    ASSERT_TRUE(eigen.solve(entries, 5));
    EXPECT_NEAR(eigen.values()[4], Eigen::SelfAdjointEigenSolver<Matrix>(a).eigenvalues()(4), 1e-13 * 5);
}

TEST(SymmetricEigen, OfAMatrixThatIsNotFiniteFails) {
    Matrix a = symmetricRandom(4, 8);
    a(2, 1) = a(1, 2) = std::numeric_limits<double>::infinity();
    SymmetricEigen eigen;
    EXPECT_FALSE(eigen.solve(rowMajor(a), 4));
}

// --- Real, not symmetric ------------------------------------------------------------------------

struct RealCase {
    std::string_view name;
    Matrix matrix;
    std::vector<Complex> known;  // empty: Eigen's
    double tolerance;            // of the matrix's size
    friend void PrintTo(const RealCase& c, std::ostream* os) { *os << c.name; }
};

class RealEigenvaluesTest : public ::testing::TestWithParam<RealCase> {};

// Every eigenvalue, each matched to a distinct expected one.
TEST_P(RealEigenvaluesTest, AreTheMatrixsEigenvalues) {
    const RealCase& c = GetParam();
    const auto n = static_cast<size_t>(c.matrix.rows());
    RealEigenvalues eigen;
    ASSERT_TRUE(eigen.solve(rowMajor(c.matrix), n));
    std::vector<Complex> expected = c.known;
    if (expected.empty()) {
        const Eigen::VectorXcd values = Eigen::EigenSolver<Matrix>(c.matrix, false).eigenvalues();
        expected.assign(values.begin(), values.end());
    }
    ASSERT_EQ(eigen.values().size(), expected.size());
    const double size = std::max(c.matrix.cwiseAbs().maxCoeff(), 1e-300);
    for (const Complex value : eigen.values()) {
        const auto nearest = std::min_element(expected.begin(), expected.end(), [&](Complex a, Complex b) {
            return std::abs(a - value) < std::abs(b - value);
        });
        ASSERT_NE(nearest, expected.end());
        EXPECT_LT(std::abs(*nearest - value), c.tolerance * size) << value << " against " << *nearest;
        expected.erase(nearest);
    }
}

// [0 I; -K -D] for symmetric positive semidefinite K and D: the cloth's linearised motion.
Matrix motion(int n, double damping, unsigned seed) {
    const Matrix a = randomMatrix(n, seed);
    const Matrix b = randomMatrix(n, seed + 1);
    const Matrix k = a * a.transpose() * 100.0;
    const Matrix d = b * b.transpose() * damping;
    Matrix m(2 * n, 2 * n);
    m << Matrix::Zero(n, n), Matrix::Identity(n, n), -k, -d;
    return m;
}

// Rotation-and-scaling blocks [a -b; b a] turned by a random orthogonal matrix: eigenvalues a +- ib.
RealCase rotations() {
    const std::vector<Complex> pairs{{-0.5, 3.0}, {0.0, 1.0}, {2.0, 0.25}, {-1e-3, 10.0}};
    const int n = 2 * static_cast<int>(pairs.size()) + 1;
    Matrix blocks = Matrix::Zero(n, n);
    std::vector<Complex> known;
    for (size_t k = 0; k < pairs.size(); ++k) {
        const auto i = static_cast<Eigen::Index>(2 * k);
        blocks(i, i) = blocks(i + 1, i + 1) = pairs[k].real();
        blocks(i, i + 1) = -pairs[k].imag();
        blocks(i + 1, i) = pairs[k].imag();
        known.push_back(pairs[k]);
        known.push_back(std::conj(pairs[k]));
    }
    blocks(n - 1, n - 1) = 4.0;
    known.emplace_back(4.0);
    const Matrix q = randomOrthogonal(n, 5);
    return {"Rotations", q * blocks * q.transpose(), known, 1e-12};
}

// The cyclic shift: its eigenvalues, the fifth roots of unity, all have modulus 1, and plain
// shifted QR stands still on it; the exceptional shifts move it on.
RealCase cyclicShift() {
    const int n = 5;
    Matrix m = Matrix::Zero(n, n);
    for (int i = 0; i < n; ++i) m((i + 1) % n, i) = 1.0;
    std::vector<Complex> known;
    for (int k = 0; k < n; ++k) known.push_back(std::polar(1.0, 2.0 * std::numbers::pi * k / n));
    return {"CyclicShift", m, known, 1e-12};
}

INSTANTIATE_TEST_SUITE_P(
    Matrices, RealEigenvaluesTest,
    ::testing::Values(
        RealCase{"OneByOne", Matrix::Constant(1, 1, 2.5), {2.5}, 1e-15},
        RealCase{"Zero", Matrix::Zero(4, 4), {0.0, 0.0, 0.0, 0.0}, 1e-15},
        RealCase{"Random", randomMatrix(23, 9), {}, 1e-11},
        RealCase{"UpperTriangular", Matrix(randomMatrix(7, 10).triangularView<Eigen::Upper>()), {}, 1e-12},
        RealCase{"LightlyDampedMotion", motion(20, 1e-4, 11), {}, 1e-11},
        RealCase{"OverdampedMotion", motion(20, 100.0, 13), {}, 1e-11},
        RealCase{"UndampedMotion", motion(9, 0.0, 15), {}, 1e-11}, rotations(), cyclicShift()),
    test::CaseName());

// Taken a step at a time, or in slices of seven, the same eigenvalues to the last bit as in one go.
TEST(RealEigenvalues, InSlicesGivesTheSameEigenvalues) {
    const Matrix a = motion(20, 1e-2, 19);
    RealEigenvalues whole;
    ASSERT_TRUE(whole.solve(rowMajor(a), 40));
    for (const int slice : {1, 7}) {
        RealEigenvalues sliced;
        sliced.start(rowMajor(a), 40);
        int calls = 1;
        while (!sliced.advance(slice)) ++calls;
        ASSERT_FALSE(sliced.failed());
        EXPECT_GT(calls, 40 / slice) << "the reduction alone takes a step a column";
        ASSERT_EQ(sliced.values().size(), whole.values().size());
        for (size_t k = 0; k < whole.values().size(); ++k)
            EXPECT_EQ(sliced.values()[k], whole.values()[k]) << k;
    }
}

TEST(RealEigenvalues, OfAMatrixThatIsNotFiniteFails) {
    Matrix a = randomMatrix(6, 17);
    a(3, 2) = std::numeric_limits<double>::quiet_NaN();
    RealEigenvalues eigen;
    EXPECT_FALSE(eigen.solve(rowMajor(a), 6));
}

}  // namespace
}  // namespace clothsim
