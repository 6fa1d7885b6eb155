#pragma once

#include <span>

namespace clothsim {

// Eigenvalues and eigenvectors of a real symmetric tridiagonal matrix of order n, by the QL
// algorithm with implicit shifts (each sweep a chain of plane rotations, the shift the eigenvalue
// of the leading 2 x 2 block nearer its corner, so convergence is cubic in the end).
//
// On entry `diagonal` holds the n diagonal entries and offDiagonal[i] (i < n - 1) joins rows i and
// i + 1; offDiagonal must have n entries, the last one is scratch. On return `diagonal` holds the
// eigenvalues in no particular order and vectors[k * n + i] is component i of the unit eigenvector
// of diagonal[k]; vectors needs n * n entries, or none for the eigenvalues alone. Returns false, with the
// contents undefined, when an eigenvalue has not converged after a generous number of sweeps (only a matrix
// holding NaN or infinities does that).
bool tridiagonalEigen(std::span<double> diagonal, std::span<double> offDiagonal, std::span<double> vectors);

}  // namespace clothsim
