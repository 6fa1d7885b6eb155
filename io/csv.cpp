#include "csv.hpp"

#include <cmath>

namespace clothsim {

namespace {

// "nan", "inf" and "-inf" whatever the sign bit of a NaN, so broken states print the same everywhere.
void put(std::FILE* out, double value, char after) {
    if (std::isnan(value)) {
        std::fprintf(out, "nan%c", after);
    } else {
        std::fprintf(out, "%.9g%c", value, after);
    }
}

}  // namespace

void writeStateCsv(std::FILE* out, const Cloth& cloth) {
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
    std::fprintf(out, "%lld,%c,", static_cast<long long>(press), key);
    put(out, time, ',');
    put(out, stats.kinetic, ',');
    put(out, stats.gravity, ',');
    put(out, stats.elastic, ',');
    put(out, stats.maxStrain, ',');
    std::fprintf(out, "%d\n", stats.nonfinite);
}

}  // namespace clothsim
