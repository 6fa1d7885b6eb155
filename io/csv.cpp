/*
 * Writes the program's CSV tables: one row per particle of the state, one statistics row per key
 * press, one stability row per method, and one row per eigenvalue or spring pair with a growth
 * column for each method. Numbers go through put, with nine significant digits, or putShort, with
 * six, so NaN and infinities print the same on every C library. Notes follow a table as lines that
 * begin with "#".
 */
#include "io/csv.hpp"

#include <algorithm>
#include <cmath>
#include <complex>

#include "analysis/stability_plane.hpp"

namespace clothsim {

namespace {

// "nan", "inf" and "-inf" whatever the sign bit of a NaN, so broken states print the same everywhere.
void put(std::FILE* out, double value, char after) {
    // Nine significant digits are enough to read a float back exactly.
    if (std::isnan(value)) {
        std::fprintf(out, "nan%c", after);
    } else {
        std::fprintf(out, "%.9g%c", value, after);
    }
}

// Six significant digits, with infinity spelled "inf" and NaN "nan" on every C library.
void putShort(std::FILE* out, double value, char after) {
    if (std::isnan(value)) {
        std::fprintf(out, "nan%c", after);
    } else if (std::isinf(value)) {
        std::fprintf(out, "%sinf%c", value < 0.0 ? "-" : "", after);
    } else {
        std::fprintf(out, "%.6g%c", value, after);
    }
}

}  // namespace

void writeStateCsv(std::FILE* out, const Cloth& cloth) {
    // One row per particle in row-major order; pinned is 1 or 0.
    std::fputs("i,j,x,y,z,vx,vy,vz,pinned\n", out);
    for (int i = 0; i < cloth.rows; ++i) {
        for (int j = 0; j < cloth.columns; ++j) {
            const Particle& p = cloth.particles[i][j];
            std::fprintf(out, "%d,%d,", i, j);
            put(out, p.position.x, ',');
            put(out, p.position.y, ',');
            put(out, p.position.z, ',');
            put(out, p.velocity.x, ',');
            put(out, p.velocity.y, ',');
            put(out, p.velocity.z, ',');
            std::fprintf(out, "%d\n", p.pinned ? 1 : 0);
        }
    }
}

void writeStatsHeader(std::FILE* out) {
    std::fputs("press,key,time,kinetic,gravity,elastic,max_strain,nonfinite\n", out);
}

void writeStatsLine(std::FILE* out, std::int64_t press, unsigned char key, double time,
                    const ClothStats& stats) {
    // The key is written as its raw character; press goes through long long to match %lld on every
    // platform.
    std::fprintf(out, "%lld,%c,", static_cast<long long>(press), key);
    put(out, time, ',');
    put(out, stats.kinetic, ',');
    put(out, stats.gravity, ',');
    put(out, stats.elastic, ',');
    put(out, stats.maxStrain, ',');
    std::fprintf(out, "%d\n", stats.nonfinite);
}

void writeStabilityCsv(std::FILE* out, const Stability& stability, const Stepping& stepping, bool contact) {
    std::fputs("method,omega_max,damping_max,critical_step,key_ratio,move_ratio,estimate\n", out);
    // A substep count of zero is taken as one, so the ratios never divide by zero; keyStep 0.01
    // with 4 substeps compares 0.0025 against each method's critical step.
    const double substeps = std::max(stepping.substeps, 1);
    for (size_t k = 0; k < methodNames.size(); ++k) {
        const double critical = stability.criticalStep[k];
        // The names are string_views, which need not end in a NUL, so the length is passed.
        std::fprintf(out, "%.*s,", static_cast<int>(methodNames[k].name.size()), methodNames[k].name.data());
        putShort(out, stability.omegaMax, ',');
        putShort(out, stability.dampingMax, ',');
        putShort(out, critical, ',');
        putShort(out, stepRatio(stepping.keyStep / substeps, critical), ',');
        putShort(out, stepRatio(stepping.moveStep / substeps, critical), ',');
        const Accuracy accuracy = stability.accuracy[k];
        // The estimate column: exact gives "no", estimate "yes", anything else "may-be-high".
        std::fputs(accuracy == Accuracy::exact      ? "no\n"
                   : accuracy == Accuracy::estimate ? "yes\n"
                                                    : "may-be-high\n",
                   out);
    }
    if (const std::string buckling = bucklingNote(stability); !buckling.empty())
        std::fprintf(out, "# %s\n", buckling.c_str());
    if (contact) std::fprintf(out, "# %s\n", contactNote);
}

void writeModesCsv(std::FILE* out, const StabilitySpectrum& spectrum, const Stepping& stepping) {
    std::fputs("kind,re,im,omega,gamma", out);
    for (const MethodName& m : methodNames)
        std::fprintf(out, ",%.*s", static_cast<int>(m.name.size()), m.name.data());
    std::fputc('\n', out);
    // The step length of one substep, in double; as above, a zero substep count counts as one.
    const double h = double{stepping.keyStep} / std::max(stepping.substeps, 1);
    // Writes one growth column per method, leaving the field empty where that method's plane does
    // not cover this kind of row; the last column ends the line.
    const auto growths = [&](StabilityPlane::Kind kind, auto&& growth) {
        for (size_t k = 0; k < methodNames.size(); ++k) {
            const Method method = methodNames[k].method;
            const char after = k + 1 < methodNames.size() ? ',' : '\n';
            if (planeOfMethod(kind, method)) {
                put(out, growth(method), after);
            } else {
                std::fputc(after, out);
            }
        }
    };
    for (const std::complex<double> lambda : spectrum.eigenvalues) {
        std::fputs("eigenvalue,", out);
        put(out, lambda.real(), ',');
        put(out, lambda.imag(), ',');
        // Eigenvalue rows leave omega and gamma empty; pair rows below leave re and im empty.
        std::fputs(",,", out);
        growths(StabilityPlane::Kind::eigenvalues, [&](Method method) {
            // XPBD's growth for an eigenvalue is taken as implicit Euler's.
            return stepGrowth(method == Method::xpbd ? Method::implicitEuler : method, h * lambda);
        });
    }
    for (const Mode& mode : spectrum.modes) {
        std::fputs("pair,,,", out);
        // A negative omegaSquared gives an omega of 0 rather than NaN.
        put(out, std::sqrt(std::max(mode.omegaSquared, 0.0)), ',');
        put(out, mode.damping, ',');
        growths(StabilityPlane::Kind::pairs, [&](Method /*method*/) { return springGrowth(mode, h); });
    }
}

}  // namespace clothsim
