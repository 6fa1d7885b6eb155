#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/stability_plane.hpp"
#include "methods/method.hpp"
#include "picture/cells.hpp"
#include "picture/palette.hpp"
#include "session/planes.hpp"

namespace clothsim {

// The colours of the planes of stability, the same in every front end: the region of the method
// in use filled, the other methods' regions outlined, the points a step keeps stable and those it
// leaves growing (the warning colour of the stability lines), the decades' grid lines; a second
// cloth's points as rings in its own colour, or in the warning colour where its step lets them grow.
// The other methods' outlines each in a colour of their own (in methodNames order; XPBD's region
// is implicit Euler's), so that a legend can tell them apart.
struct PlanePalette {
    CellColour paper{0.12f, 0.12f, 0.16f};  // around the plots where no panel is: the SVG's
    CellColour ground{0.05f, 0.05f, 0.07f};
    CellColour grid{0.19f, 0.19f, 0.27f};
    CellColour region{0.16f, 0.42f, 0.28f};
    std::array<CellColour, methodNames.size()> outlines{{{0.35f, 0.85f, 0.9f},
                                                         {0.95f, 0.7f, 0.25f},
                                                         {0.55f, 0.9f, 0.45f},
                                                         {0.5f, 0.65f, 1.0f},
                                                         {0.8f, 0.55f, 1.0f},
                                                         {0.8f, 0.55f, 1.0f}}};
    CellColour stable{0.95f, 0.95f, 0.95f};
    CellColour growing{1.0f, 0.4f, 0.4f};
    CellColour text{0.75f, 0.75f, 0.8f};
    CellColour second = secondClothColour;

    constexpr CellColour outline(Method method) const { return outlines[indexOf(method)]; }
};
inline constexpr PlanePalette planePalette{};

// A colour as "#rrggbb", eight bits a channel, as SVG and a web page's canvas take it.
std::string colourText(CellColour colour);

// Where a plane's plot lies in a picture: the square of `side` pixels whose top-left corner is at
// (left, top), x to the right and y down; the axes' floor at its bottom-left corner and 10^high at
// its top-right one. Every front end maps the plot's coordinates to its pixels by it.
struct PlaneFrame {
    double left = 0.0;
    double top = 0.0;
    double side = 1.0;

    static constexpr double span = StabilityPlane::high - StabilityPlane::floor;
    // The pixel column of plot coordinate x, and the pixel row of plot coordinate y.
    double x(double plotX) const { return left + (plotX - StabilityPlane::floor) / span * side; }
    double y(double plotY) const { return top + side - (plotY - StabilityPlane::floor) / span * side; }
};

// Room for the labels around each plot, in pixels.
struct PlaneMargins {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

// The two plots side by side in a picture of width x height pixels, each in its half of the width
// with `margins` around it, as large a square as that leaves (at least a pixel).
struct PlanesLayout {
    PlaneFrame eigenvalues;
    PlaneFrame pairs;
};
PlanesLayout layOutPlanes(double width, double height, const PlaneMargins& margins);

// A mark on an axis: the pixel column (for x) or row (for y) and its text.
struct PlaneTick {
    double at = 0.0;
    std::string label;
};

// One plane laid out in its frame, in pixels, in the order a front end draws it.
struct PlanePicture {
    struct Region {
        Method method;
        bool inUse = false;  // filled; the others are outlined
        std::vector<std::pair<double, double>> outline;
    };

    // What a mark means, as a legend lists it: the region in use, each outline, the points.
    struct LegendItem {
        enum class Mark { area, outline, dot, ring };
        Mark mark;
        CellColour colour;
        std::string text;
    };

    PlaneFrame frame;
    std::string title;  // the method shaded, "(estimate)" after it where the points are estimates
    std::string_view xLabel;
    std::string_view yLabel;
    std::vector<double> columns;  // of the decades' grid lines
    std::vector<double> rows;
    std::vector<PlaneTick> xTicks;  // 0 at the floor, then the decades labelled
    std::vector<PlaneTick> yTicks;
    std::vector<Region> regions;                // the one in use first
    std::vector<StabilityPlane::Point> points;  // the stable ones first, so that none hides a growing one
    std::vector<StabilityPlane::Point> secondPoints;  // a second cloth's, in the same order
    // Every region's mark (its method's name, legendInUse after the one filled, or legendShaded
    // where that method stands in for one of the other plane), then the points':
    // the two kinds of dot always, the rings while there is a second cloth. A region holds the
    // steps h lambda (or h omega, h gamma) that its method keeps from growing.
    std::vector<LegendItem> legend;
};
inline constexpr std::string_view legendInUse = ", in use";
inline constexpr std::string_view legendShaded = ", shaded";
inline constexpr std::string_view legendKept = "motion kept";
inline constexpr std::string_view legendGrows = "motion grows";
inline constexpr std::string_view legendSecond = "second cloth";

// `plane` in `frame`, with a grid line at every decade and a label at those whose power of ten is a
// multiple of `labelEvery`; with the points of `second`, the same plane of a second cloth judged by
// its own method and step, while there is one.
PlanePicture planePicture(const StabilityPlane& plane, const PlaneFrame& frame, int labelEvery = 1,
                          const StabilityPlane* second = nullptr);

// The two planes side by side as an SVG picture on their own dark ground: the plane of h lambda,
// then that of (h omega, h gamma), each with its decades, its regions, its points, its labels and
// its legend; over them, while contact is on, that the linearisation leaves it out.
std::string planesSvg(const StabilityPlanes& planes);

}  // namespace clothsim
