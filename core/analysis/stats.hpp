#pragma once

#include <vector>

#include "model/cloth.hpp"

namespace clothsim {

// How much energy the cloth holds and how far it is stretched; sums are taken in double.
struct ClothStats {
    double kinetic = 0.0;       // sum of m v^2 / 2
    double gravity = 0.0;       // sum of m g y, relative to y = 0, with the cloth's gravity g
    double elastic = 0.0;       // sum over the springs of k (L - L0)^2 / 2
    double maxStrain = 0.0;     // largest (L - L0) / L0 (0 without springs); NaN if any strain is NaN
    int nonfinite = 0;          // particles with a position coordinate that is not finite
    double centreHeight = 0.0;  // m: the centre of mass's y, sum m y / sum m (NaN without mass)
};

ClothStats measure(const Cloth& cloth);

// A point in double precision, as the sums here are taken.
struct Point3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// The cloth's centre of mass, sum m x / sum m, each product and sum in double; NaN for a cloth
// without mass.
Point3 centreOfMass(const Cloth& cloth);

// The strain of every grid cell, row by row ((rows - 1) x (columns - 1) values): the largest
// (L - L0) / L0 among the springs along its four sides and across its two diagonals, negative
// where all six are compressed, NaN where any of them is NaN. `cells` is resized to fit, so a
// caller that keeps it allocates only once.
void measureCellStrains(const Cloth& cloth, std::vector<float>& cells);

}  // namespace clothsim
