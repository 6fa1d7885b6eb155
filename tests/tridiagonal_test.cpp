// Eigenvalues and eigenvectors of symmetric tridiagonal matrices.
#include "analysis/tridiagonal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>
#include <vector>

#include "core_test_helpers.hpp"

namespace clothsim {
namespace {

struct Tridiagonal {
    std::string_view name;
    std::vector<double> diagonal;
    std::vector<double> offDiagonal;  // n - 1 entries
};

// (T v)_i for the matrix of `t`.
double productRow(const Tridiagonal& t, const double* v, size_t i) {
    double sum = t.diagonal[i] * v[i];
    if (i > 0) sum += t.offDiagonal[i - 1] * v[i - 1];
    if (i + 1 < t.diagonal.size()) sum += t.offDiagonal[i] * v[i + 1];
    return sum;
}

class TridiagonalEigen : public ::testing::TestWithParam<Tridiagonal> {};

// Every pair satisfies T v = lambda v and the vectors are orthonormal, to rounding.
TEST_P(TridiagonalEigen, GivesOrthonormalEigenpairs) {
    const Tridiagonal& t = GetParam();
    const size_t n = t.diagonal.size();
    std::vector<double> values = t.diagonal;
    std::vector<double> off = t.offDiagonal;
    off.push_back(0.0);
    std::vector<double> vectors(n * n);
    ASSERT_TRUE(tridiagonalEigen(values, off, vectors));
    double size = 0.0;
    for (size_t i = 0; i < n; ++i) size = std::max(size, std::fabs(t.diagonal[i]));
    for (const double e : t.offDiagonal) size = std::max(size, std::fabs(e));
    for (size_t k = 0; k < n; ++k) {
        const double* v = &vectors[k * n];
        for (size_t i = 0; i < n; ++i) {
            EXPECT_NEAR(productRow(t, v, i), values[k] * v[i], 1e-13 * size) << "pair " << k << " row " << i;
        }
        for (size_t l = 0; l < n; ++l) {
            double product = 0.0;
            for (size_t i = 0; i < n; ++i) product += v[i] * vectors[l * n + i];
            EXPECT_NEAR(product, k == l ? 1.0 : 0.0, 1e-13) << "vectors " << k << " and " << l;
        }
    }
}

// The second difference on n points, with the values 2 - 2 cos(k pi / (n + 1)), k = 1 .. n.
Tridiagonal secondDifference(std::string_view name, size_t n) {
    return {name, std::vector<double>(n, 2.0), std::vector<double>(n - 1, -1.0)};
}

// Wilkinson's W21+: its largest eigenvalues come in pairs that agree to many digits.
Tridiagonal wilkinson() {
    Tridiagonal t{"Wilkinson21", {}, std::vector<double>(20, 1.0)};
    for (int i = -10; i <= 10; ++i) t.diagonal.push_back(std::abs(i));
    return t;
}

INSTANTIATE_TEST_SUITE_P(
    Matrices, TridiagonalEigen,
    ::testing::Values(Tridiagonal{"OneByOne", {3.5}, {}}, secondDifference("SecondDifference2", 2),
                      secondDifference("SecondDifference40", 40),
                      Tridiagonal{"SplitInTwoBlocks", {4.0, 1.0, -2.0, 7.0, 7.0}, {0.5, 0.0, 3.0, 1e-3}},
                      Tridiagonal{"Diagonal", {1.0, 1.0, -5.0}, {0.0, 0.0}}, wilkinson()),
    test::CaseName());

TEST(TridiagonalEigen, SecondDifferenceHasItsClosedFormEigenvalues) {
    const size_t n = 40;
    std::vector<double> values(n, 2.0);
    std::vector<double> off(n, -1.0);
    std::vector<double> vectors(n * n);
    ASSERT_TRUE(tridiagonalEigen(values, off, vectors));
    std::sort(values.begin(), values.end());
    for (size_t k = 1; k <= n; ++k) {
        const double expected = 2.0 - 2.0 * std::cos(static_cast<double>(k) * std::numbers::pi / (n + 1));
        EXPECT_NEAR(values[k - 1], expected, 1e-14) << "k = " << k;
    }
}

// A matrix that is not finite ends the iteration, one way or the other, with no finite answer
// taken for a true one.
TEST(TridiagonalEigen, NotFiniteEndsWithoutAFiniteAnswer) {
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        std::vector<double> values{1.0, bad, 2.0};
        std::vector<double> off{1.0, 1.0, 0.0};
        std::vector<double> vectors(9);
        const bool solved = tridiagonalEigen(values, off, vectors);
        const bool allFinite =
            std::all_of(values.begin(), values.end(), [](double x) { return std::isfinite(x); });
        EXPECT_FALSE(solved && allFinite) << bad;
    }
}

}  // namespace
}  // namespace clothsim
