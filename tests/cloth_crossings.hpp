#pragma once

// Where a cloth passes through itself: the edges of its grid that cross one of its triangles.
// Each cell is two triangles split along its falling diagonal, (i, j)-(i+1, j+1); the edges are
// the grid lines and those diagonals. An edge and a triangle that share a corner always touch
// there, so such pairs are not counted. Everything is in double, so that a crossing found is a
// crossing of the float positions and not of their rounding.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "model/cloth.hpp"

namespace clothsim::test {

struct Point {
    double x, y, z;
};

inline Point operator-(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Point cross(const Point& a, const Point& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double dot(const Point& a, const Point& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Whether the segment p q passes through the triangle a b c (Moller and Trumbore's test): a point
// p + t (q - p) with 0 <= t <= 1 that is a b c's barycentric combination with weights >= 0. A
// segment in the triangle's plane, or within a millionth of a radian of it, does not count: it
// grazes, it does not pass through.
inline bool segmentCrossesTriangle(const Point& p, const Point& q, const Point& a, const Point& b,
                                   const Point& c) {
    const Point d = q - p, e1 = b - a, e2 = c - a;
    const Point h = cross(d, e2);
    const double det = dot(e1, h);
    // Nearly parallel to the plane: a segment in a flat stretch of cloth, whose rounding would
    // otherwise make crossings of nothing.
    if (std::abs(det) <= 1e-6 * std::sqrt(dot(d, d) * dot(e1, e1) * dot(e2, e2))) return false;
    const Point s = p - a;
    const double u = dot(s, h) / det;
    if (u < 0.0 || u > 1.0) return false;
    const Point k = cross(s, e1);
    const double v = dot(d, k) / det;
    if (v < 0.0 || u + v > 1.0) return false;
    const double t = dot(e2, k) / det;
    return t >= 0.0 && t <= 1.0;
}

struct ClothMeshIndices {
    std::vector<std::array<int, 2>> edges;
    std::vector<std::array<int, 3>> triangles;
};

inline ClothMeshIndices clothMeshIndices(int rows, int columns) {
    ClothMeshIndices mesh;
    const auto at = [columns](int i, int j) { return i * columns + j; };
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            if (j + 1 < columns) mesh.edges.push_back({at(i, j), at(i, j + 1)});
            if (i + 1 < rows) mesh.edges.push_back({at(i, j), at(i + 1, j)});
            if (i + 1 < rows && j + 1 < columns) {
                mesh.edges.push_back({at(i, j), at(i + 1, j + 1)});
                mesh.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
                mesh.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
            }
        }
    }
    return mesh;
}

inline std::vector<Point> clothPoints(const Cloth& cloth) {
    std::vector<Point> points;
    for (const auto& row : cloth.particles) {
        for (const Particle& particle : row) {
            points.push_back({particle.position.x, particle.position.y, particle.position.z});
        }
    }
    return points;
}

inline bool sharesCorner(const std::array<int, 2>& edge, const std::array<int, 3>& triangle) {
    for (int e : edge) {
        if (std::find(triangle.begin(), triangle.end(), e) != triangle.end()) return true;
    }
    return false;
}

// Every crossing, by testing every edge against every triangle: the reference for the count below.
inline int countCrossingsBruteForce(const std::vector<Point>& points, const ClothMeshIndices& mesh) {
    int count = 0;
    for (const auto& edge : mesh.edges) {
        for (const auto& triangle : mesh.triangles) {
            if (sharesCorner(edge, triangle)) continue;
            count += segmentCrossesTriangle(points[edge[0]], points[edge[1]], points[triangle[0]],
                                            points[triangle[1]], points[triangle[2]]);
        }
    }
    return count;
}

// A uniform grid of cubic cells `side` metres wide, each holding the indices entered in it. A cell
// is found by a hash of its three coordinates: two cells that share a hash share a list, which
// gives a few more candidates, never one less.
class CellMap {
public:
    using Cell = std::array<long long, 3>;
    // The cells from `first` to `last`, both included, along each axis.
    struct Range {
        Cell first;
        Cell last;
    };

    explicit CellMap(double side) : side_(side) {}

    Cell cellOf(const Point& p) const { return {along(p.x), along(p.y), along(p.z)}; }
    // The cells that the box around the corners meets.
    Range cellsOf(std::initializer_list<Point> corners) const {
        Point lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
        for (const Point& p : corners) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        return {cellOf(lo), cellOf(hi)};
    }
    // The cell and the 26 around it.
    static Range around(const Cell& c) {
        return {{c[0] - 1, c[1] - 1, c[2] - 1}, {c[0] + 1, c[1] + 1, c[2] + 1}};
    }

    // Enters `index` in every cell of the range.
    void enter(const Range& range, int index) {
        forEachCell(range, [&](long long key) { cells_[key].push_back(index); });
    }
    // Calls visit(index) for every index entered in each cell of the range, cell by cell: an index
    // entered in several of them comes once for each.
    template <typename Visit>
    void forEachIn(const Range& range, Visit&& visit) const {
        forEachCell(range, [&](long long key) {
            const auto found = cells_.find(key);
            if (found == cells_.end()) return;
            for (const int index : found->second) visit(index);
        });
    }

private:
    long long along(double v) const { return static_cast<long long>(std::floor(v / side_)); }
    template <typename Each>
    static void forEachCell(const Range& r, Each&& each) {
        for (long long a = r.first[0]; a <= r.last[0]; ++a)
            for (long long b = r.first[1]; b <= r.last[1]; ++b)
                for (long long c = r.first[2]; c <= r.last[2]; ++c)
                    each((a * 73856093LL) ^ (b * 19349663LL) ^ (c * 83492791LL));
    }

    double side_;
    std::unordered_map<long long, std::vector<int>> cells_;
};

// The same count, in time that grows with the cloth: each triangle is entered in every cell of a
// uniform grid (cells of `cell` metres) that its bounding box meets, and an edge is tested against
// the triangles of the cells its own box meets, each once.
inline int countCrossings(const std::vector<Point>& points, const ClothMeshIndices& mesh, double cell) {
    CellMap cells(cell);
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
        const auto& tri = mesh.triangles[t];
        cells.enter(cells.cellsOf({points[tri[0]], points[tri[1]], points[tri[2]]}), static_cast<int>(t));
    }
    std::vector<int> seen(mesh.triangles.size(), -1);
    int count = 0;
    for (std::size_t e = 0; e < mesh.edges.size(); ++e) {
        const auto& edge = mesh.edges[e];
        cells.forEachIn(cells.cellsOf({points[edge[0]], points[edge[1]]}), [&](int t) {
            if (seen[t] == static_cast<int>(e)) return;
            seen[t] = static_cast<int>(e);
            const auto& tri = mesh.triangles[t];
            if (sharesCorner(edge, tri)) return;
            count += segmentCrossesTriangle(points[edge[0]], points[edge[1]], points[tri[0]], points[tri[1]],
                                            points[tri[2]]);
        });
    }
    return count;
}

// The least distance between two particles of a grid of `columns` columns outside each other's first
// ring (more than one row or one column apart), among those nearer than `reach`; `reach` when no
// such pair is that near. Each point is entered in a cell of `reach` metres and compared with the
// points of the 27 cells around its own.
inline double nearestApart(const std::vector<Point>& points, int columns, double reach) {
    CellMap cells(reach);
    for (std::size_t n = 0; n < points.size(); ++n) {
        const CellMap::Cell c = cells.cellOf(points[n]);
        cells.enter({c, c}, static_cast<int>(n));
    }
    double nearest = reach;
    for (std::size_t n = 0; n < points.size(); ++n) {
        const int i = static_cast<int>(n) / columns, j = static_cast<int>(n) % columns;
        cells.forEachIn(CellMap::around(cells.cellOf(points[n])), [&](int m) {
            const int k = m / columns, l = m % columns;
            if (std::abs(i - k) <= 1 && std::abs(j - l) <= 1) return;
            const Point e = points[n] - points[static_cast<std::size_t>(m)];
            nearest = std::min(nearest, std::sqrt(dot(e, e)));
        });
    }
    return nearest;
}

}  // namespace clothsim::test
