/*
 * Implements the header's row sums over plain double arrays, which must not overlap. rowDot alone
 * carries a dependence between entries, and it keeps eight lane sums whose grouping of the entries
 * does not depend on the vector width. The other three update each entry on its own, so any width
 * gives the same bits.
 */
#include "analysis/vector_sums.hpp"

#include <array>

#include "analysis/every_width.hpp"

namespace clothsim {

namespace {

constexpr std::size_t lanes = 8;

}  // namespace

CLOTHSIM_EVERY_WIDTH
double rowDot(const double* __restrict a, const double* __restrict b, std::size_t n) {
    std::array<double, lanes> s{};
    std::size_t k = 0;
    for (; k + lanes <= n; k += lanes) {
        for (std::size_t l = 0; l < lanes; ++l) s[l] += a[k + l] * b[k + l];
    }
    // Entries past the last full block of eight all go into lane 0. For n = 11, entries 0 to 7
    // fill the lanes and entries 8, 9 and 10 join s[0].
    for (; k < n; ++k) s[0] += a[k] * b[k];
    // Changing this pairing would change the rounding and so the result's last bits.
    return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
}

CLOTHSIM_EVERY_WIDTH
void addMultiple(double* __restrict y, double c, const double* __restrict x, std::size_t n) {
    CLOTHSIM_INDEPENDENT
    for (std::size_t k = 0; k < n; ++k) y[k] += c * x[k];
}

CLOTHSIM_EVERY_WIDTH
void reflectRows(double* __restrict a, double* __restrict b, double* __restrict c, double x, double y,
                 double z, double q, double r, std::size_t n) {
    // A null c selects the two-row reflection, in which r and z are ignored.
    if (c == nullptr) {
        CLOTHSIM_INDEPENDENT
        for (std::size_t k = 0; k < n; ++k) {
            const double p = a[k] + q * b[k];
            b[k] -= p * y;
            a[k] -= p * x;
        }
        return;
    }
    CLOTHSIM_INDEPENDENT
    for (std::size_t k = 0; k < n; ++k) {
        const double p = a[k] + q * b[k] + r * c[k];
        c[k] -= p * z;
        b[k] -= p * y;
        a[k] -= p * x;
    }
}

CLOTHSIM_EVERY_WIDTH
void rotate(double* __restrict a, double* __restrict b, double c, double s, std::size_t n) {
    CLOTHSIM_INDEPENDENT
    for (std::size_t k = 0; k < n; ++k) {
        // Both old values are read before either is written, since each new value needs the old a
        // and the old b.
        const double x = a[k];
        const double y = b[k];
        a[k] = c * x - s * y;
        b[k] = s * x + c * y;
    }
}

}  // namespace clothsim
