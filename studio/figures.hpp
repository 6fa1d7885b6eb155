#pragma once

#include <string>

namespace clothsim {

// A number as the studio writes its figures: `digits` significant digits with their zeros
// ("0.0560", "2.80", "17.90") and every digit of its whole part ("12346"), in powers of ten below
// 1e-4 and from 1e6 on, once rounded ("1.235e+06"); "0" for zero, "nan", "inf" or "-inf" for what
// is not finite. The digits are counted after rounding: 999.96 at four digits is "1000", 0.99996 at
// three "1.00".
std::string significantFigure(double value, int digits);

// An energy in joules: to the millijoule, with four significant digits at least and six at most
// (0.02893, 24.153, 106.871, 1235.40, 123540), in powers of ten as significantFigure.
std::string energyFigure(double value);

}  // namespace clothsim
