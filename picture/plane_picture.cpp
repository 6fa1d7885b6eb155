/*
 * Lays the stability planes out in pixels and writes them as SVG. planePicture maps a
 * StabilityPlane's plot coordinates through a PlaneFrame into a PlanePicture, with grid lines,
 * ticks, regions, points and legend already in drawing order. Front ends draw that picture, and
 * plane() here turns it into SVG elements. planesSvg sizes one picture for two plots plus a
 * legend, splits it with layOutPlanes, and joins both planes inside one svg element on its own
 * background.
 */
#include "picture/plane_picture.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace clothsim {

namespace {

// These sizes are used only by the SVG. The width comes to 2 × (320 + 2 × 48) = 832 pixels.
constexpr double svgPlotSide = 320.0;  // pixels
constexpr double svgMargin = 48.0;
constexpr double pointRadius = 2.5;
constexpr double ringWidth = 1.5;    // of a second cloth's points
constexpr double legendLine = 15.0;  // pixels from one line of a legend to the next

template <typename... Numbers>
std::string format(const char* pattern, Numbers... numbers) {
    char text[160];
    // Every number reaches snprintf as a double, so patterns use only %f-style conversions.
    // snprintf cuts text longer than 159 characters to fit the buffer.
    std::snprintf(text, sizeof text, pattern, static_cast<double>(numbers)...);
    return text;
}

// One plane, laid out in its frame.
std::string plane(const PlanePicture& p) {
    // Elements are appended in painting order, each later one drawn over the earlier ones: ground,
    // grid, ticks, regions, rings, dots, axis names, title, legend.
    const PlaneFrame& f = p.frame;
    const double right = f.left + f.side;
    const double bottom = f.top + f.side;
    std::string svg;
    svg +=
        format("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"", f.left, f.top, f.side, f.side) +
        " fill=\"" + colourText(planePalette.ground) + "\"/>\n";
    const std::string grid = colourText(planePalette.grid);
    for (const double x : p.columns) {
        svg += format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"", x, f.top, x, bottom) +
               " stroke=\"" + grid + "\"/>\n";
    }
    for (const double y : p.rows) {
        svg += format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"", f.left, y, right, y) +
               " stroke=\"" + grid + "\"/>\n";
    }
    for (const PlaneTick& tick : p.xTicks) {
        // X labels sit 14 px below the plot. Y labels end 4 px left of it and are shifted 4 px
        // down, so they sit level with their grid line.
        svg += format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">", tick.at, bottom + 14.0) +
               tick.label + "</text>\n";
    }
    for (const PlaneTick& tick : p.yTicks) {
        svg += format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">", f.left - 4.0, tick.at + 4.0) +
               tick.label + "</text>\n";
    }
    for (const PlanePicture::Region& region : p.regions) {
        std::string points;
        for (const auto& [x, y] : region.outline) points += format("%.2f,%.2f ", x, y);
        // The region in use is filled at 0.8 opacity; the others get a dashed outline in their
        // method's colour. The title child names the method on hover.
        svg += "<polygon points=\"" + points + "\" " +
               (region.inUse ? "fill=\"" + colourText(planePalette.region) + "\" fill-opacity=\"0.8\""
                             : "fill=\"none\" stroke=\"" + colourText(planePalette.outline(region.method)) +
                                   "\" stroke-dasharray=\"4 3\"") +
               "><title>" + std::string(nameOf(region.method)) + "</title></polygon>\n";
    }
    // A second cloth's rings under the first cloth's dots, which stay whole over them.
    for (const StabilityPlane::Point& point : p.secondPoints) {
        // A ring's radius is one pixel larger than a dot's, so it surrounds a first-cloth dot at
        // the same place instead of hiding under it.
        svg += format("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.1f\"", point.x, point.y, pointRadius + 1.0) +
               " fill=\"none\" stroke=\"" +
               colourText(point.stable ? planePalette.second : planePalette.growing) +
               format("\" stroke-width=\"%.1f\"/>\n", ringWidth);
    }
    for (const StabilityPlane::Point& point : p.points) {
        svg += format("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.1f\"", point.x, point.y, pointRadius) +
               " fill=\"" + colourText(point.stable ? planePalette.stable : planePalette.growing) + "\"/>\n";
    }
    const double middle = f.left + f.side / 2.0;
    svg += format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">", middle, bottom + 32.0) +
           std::string(p.xLabel) + "</text>\n";
    // The y axis's name is rotated by -90 degrees about its own anchor, 34 px left of the plot, so
    // it reads upward along the axis.
    svg += format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" transform=\"rotate(-90 %.1f %.1f)\">",
                  f.left - 34.0, f.top + f.side / 2.0, f.left - 34.0, f.top + f.side / 2.0) +
           std::string(p.yLabel) + "</text>\n";
    svg += format("<text x=\"%.1f\" y=\"%.1f\">", f.left, f.top - 8.0) + p.title + "</text>\n";
    // The legend under the axis's name: a swatch of each mark, and what it means.
    double y = bottom + 32.0 + legendLine;
    using Mark = PlanePicture::LegendItem::Mark;
    // The first item sits one legendLine below the x axis's name, at bottom + 32, and each further
    // item sits 15 px lower.
    for (const PlanePicture::LegendItem& item : p.legend) {
        const std::string colour = colourText(item.colour);
        // The swatch is centred 4 px above the text's baseline, so it lines up with the letters.
        const double middle = y - 4.0;
        switch (item.mark) {
            case Mark::area:
                svg += format("<rect x=\"%.1f\" y=\"%.1f\" width=\"14\" height=\"9\"", f.left, middle - 4.5) +
                       " fill=\"" + colour + "\"/>\n";
                break;
            case Mark::outline:
                svg += format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"", f.left, middle,
                              f.left + 14.0, middle) +
                       " stroke=\"" + colour + "\" stroke-dasharray=\"4 3\"/>\n";
                break;
            case Mark::dot:
                svg +=
                    format("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\"", f.left + 7.0, middle, pointRadius) +
                    " fill=\"" + colour + "\"/>\n";
                break;
            case Mark::ring:
                svg += format("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\"", f.left + 7.0, middle,
                              pointRadius + 1.0) +
                       " fill=\"none\" stroke=\"" + colour +
                       format("\" stroke-width=\"%.1f\"/>\n", ringWidth);
                break;
        }
        svg += format("<text x=\"%.1f\" y=\"%.1f\">", f.left + 20.0, y) + item.text + "</text>\n";
        y += legendLine;
    }
    return svg;
}

}  // namespace

std::string colourText(CellColour c) {
    char text[32];
    // Each channel is scaled to 0–255 and rounded half away from zero: 0.5 gives lround(127.5) =
    // 128, written "80".
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(std::lround(c.red * 255.0f)),
                  static_cast<int>(std::lround(c.green * 255.0f)),
                  static_cast<int>(std::lround(c.blue * 255.0f)));
    return text;
}

PlanesLayout layOutPlanes(double width, double height, const PlaneMargins& margins) {
    const double half = width / 2.0;
    // For the SVG, width 832 gives a half of 416. Subtracting 48 + 48 leaves 320; the height minus
    // its margins is also 320, so the side is 320 and the second frame starts at 416 + 48 = 464.
    const double side =
        std::max(1.0, std::min(half - margins.left - margins.right, height - margins.top - margins.bottom));
    return {{margins.left, margins.top, side}, {half + margins.left, margins.top, side}};
}

PlanePicture planePicture(const StabilityPlane& plane, const PlaneFrame& frame, int labelEvery,
                          const StabilityPlane* second) {
    PlanePicture p;
    p.frame = frame;
    p.title = std::string(nameOf(plane.method)) + (plane.exact ? "" : " (estimate)");
    p.xLabel = plane.xLabel;
    p.yLabel = plane.yLabel;
    // A coordinate of 0 sits on the floor, below the decades.
    p.xTicks.push_back({frame.x(StabilityPlane::floor), "0"});
    p.yTicks.push_back({frame.y(StabilityPlane::floor), "0"});
    // labelEvery values of 0 or below count as 1, which keeps the modulo below from dividing by
    // zero.
    const int every = std::max(labelEvery, 1);
    for (int decade = static_cast<int>(StabilityPlane::low); decade <= static_cast<int>(StabilityPlane::high);
         ++decade) {
        p.columns.push_back(frame.x(decade));
        p.rows.push_back(frame.y(decade));
        // For negative decades % yields 0 or a negative remainder. With every = 2, decade -4 is
        // labelled and -3 is skipped.
        if (decade % every != 0) continue;
        const std::string label = "1e" + std::to_string(decade);
        p.xTicks.push_back({frame.x(decade), label});
        p.yTicks.push_back({frame.y(decade), label});
    }
    for (const StabilityPlane::Region& region : plane.regions) {
        // The filled region is the one whose method is the plane's own.
        PlanePicture::Region laidOut{region.method, region.method == plane.method, {}};
        for (const auto& [x, y] : region.outline) laidOut.outline.emplace_back(frame.x(x), frame.y(y));
        p.regions.push_back(std::move(laidOut));
    }
    // This moves the filled region to the front while the outlined ones keep their order, so
    // outlines are drawn over the fill.
    std::stable_partition(p.regions.begin(), p.regions.end(),
                          [](const PlanePicture::Region& r) { return r.inUse; });
    // Each point is mapped to pixels, then stable points are moved before growing ones, keeping
    // order within each group. Growing points are therefore drawn last and stay visible.
    const auto place = [&frame](const StabilityPlane& from, std::vector<StabilityPlane::Point>& to) {
        for (const StabilityPlane::Point& point : from.points)
            to.push_back({frame.x(point.x), frame.y(point.y), point.stable});
        std::stable_partition(to.begin(), to.end(), [](const StabilityPlane::Point& q) { return q.stable; });
    };
    place(plane, p.points);
    if (second != nullptr) place(*second, p.secondPoints);

    using Mark = PlanePicture::LegendItem::Mark;
    // Legend entries follow the regions' partitioned order, so the filled region is listed first.
    // Its suffix depends on plane.methodInUse.
    for (const PlanePicture::Region& region : p.regions) {
        const std::string name(nameOf(region.method));
        p.legend.push_back(
            region.inUse
                ? PlanePicture::LegendItem{Mark::area, planePalette.region,
                                           name + std::string(plane.methodInUse ? legendInUse : legendShaded)}
                : PlanePicture::LegendItem{Mark::outline, planePalette.outline(region.method), name});
    }
    // The two dot entries are always added; the ring entry is added only when a second plane is
    // given.
    p.legend.push_back({Mark::dot, planePalette.stable, std::string(legendKept)});
    p.legend.push_back({Mark::dot, planePalette.growing, std::string(legendGrows)});
    if (second != nullptr) p.legend.push_back({Mark::ring, planePalette.second, std::string(legendSecond)});
    return p;
}

std::string planesSvg(const StabilityPlanes& planes) {
    const double width = 2.0 * (svgPlotSide + 2.0 * svgMargin);
    // Each region's line and the marks' three (the rings' only while there is a second cloth, which
    // the SVG never shows).
    const std::size_t regions = std::max(planes.eigenvalues.regions.size(), planes.pairs.regions.size());
    const double legend = static_cast<double>(regions + 2) * legendLine;
    const double height = svgPlotSide + 2.0 * svgMargin + legend;
    // The legend's height is added to the bottom margin, so each plot stays a 320-pixel square
    // above it.
    const PlanesLayout layout =
        layOutPlanes(width, height, {svgMargin, svgMargin, svgMargin, svgMargin + legend});
    // Its own ground under everything, so that it reads the same on a white page or a dark slide.
    std::string svg =
        format("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\"", width, height) +
        " font-family=\"monospace\" font-size=\"11\" fill=\"" + colourText(planePalette.text) + "\">\n" +
        format("<rect width=\"%.0f\" height=\"%.0f\"", width, height) + " fill=\"" +
        colourText(planePalette.paper) + "\"/>\n";
    // Both planes use the default labelEvery of 1, so every decade is labelled.
    svg += plane(planePicture(planes.eigenvalues, layout.eigenvalues));
    svg += plane(planePicture(planes.pairs, layout.pairs));
    // The contact note sits at the top-left, a third of a margin (16 px) down, above both plots'
    // titles.
    if (planes.contact) {
        svg += format("<text x=\"%.1f\" y=\"%.1f\">", svgMargin, svgMargin / 3.0) +
               std::string(contactLeftOut) + "</text>\n";
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace clothsim
