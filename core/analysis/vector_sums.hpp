#pragma once

#include <cstddef>

namespace clothsim {

// The sums over rows of doubles that the analysis's dense linear algebra is made of, each as fast
// as vector instructions allow and the same to the last bit at every vector width: a dot product
// is taken in 8 interleaved partial sums, added up in a fixed order.

// a . b over n entries.
double rowDot(const double* a, const double* b, std::size_t n);
// y += c x over n entries.
void addMultiple(double* y, double c, const double* x, std::size_t n);
// The reflection of three rows a, b, c (or two, c null) by I - (x, y, z) (1, q, r)^T over n entries:
// p = a + q b + r c, then a -= p x, b -= p y, c -= p z.
void reflectRows(double* a, double* b, double* c, double x, double y, double z, double q, double r,
                 std::size_t n);
// The plane rotation (a, b) <- (c a - s b, s a + c b) over n entries.
void rotate(double* a, double* b, double c, double s, std::size_t n);

}  // namespace clothsim
