#include "picture/plane_picture.hpp"

#include <cmath>
#include <cstdio>

namespace clothsim {

namespace {

constexpr double plotSide = 320.0;  // pixels
constexpr double margin = 48.0;
constexpr double pointRadius = 2.5;
constexpr double span = StabilityPlane::high - StabilityPlane::floor;

template <typename... Numbers>
std::string format(const char* pattern, Numbers... numbers) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, static_cast<double>(numbers)...);
    return text;
}

std::string rgb(CellColour c) {
    char text[32];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(std::lround(c.red * 255.0f)),
                  static_cast<int>(std::lround(c.green * 255.0f)),
                  static_cast<int>(std::lround(c.blue * 255.0f)));
    return text;
}

std::string_view methodLabel(Method method) { return nameOf(method); }

// One plane, its plot's top-left corner at (left, top).
std::string plane(const StabilityPlane& p, double left, double top) {
    const auto x = [&](double v) { return left + (v - StabilityPlane::floor) / span * plotSide; };
    const auto y = [&](double v) { return top + plotSide - (v - StabilityPlane::floor) / span * plotSide; };
    std::string svg;
    svg +=
        format("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"", left, top, plotSide, plotSide) +
        " fill=\"" + rgb(planePalette.ground) + "\"/>\n";
    for (int decade = static_cast<int>(StabilityPlane::low); decade <= static_cast<int>(StabilityPlane::high);
         ++decade) {
        const std::string colour = rgb(planePalette.grid);
        svg += format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"", x(decade), top, x(decade),
                      top + plotSide) +
               " stroke=\"" + colour + "\"/>\n";
        svg += format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"", left, y(decade),
                      left + plotSide, y(decade)) +
               " stroke=\"" + colour + "\"/>\n";
        const std::string label = "1e" + std::to_string(decade);
        svg +=
            format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">", x(decade), top + plotSide + 14.0) +
            label + "</text>\n";
        svg += format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">", left - 4.0, y(decade) + 4.0) +
               label + "</text>\n";
    }
    // A coordinate of 0 sits on the floor, below the decades.
    svg += format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">0</text>\n", x(StabilityPlane::floor),
                  top + plotSide + 14.0);
    svg += format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">0</text>\n", left - 4.0,
                  y(StabilityPlane::floor) + 4.0);
    for (const StabilityPlane::Region& region : p.regions) {
        const bool inUse = region.method == p.method;
        std::string points;
        for (const auto& [u, v] : region.outline) points += format("%.2f,%.2f ", x(u), y(v));
        svg += "<polygon points=\"" + points + "\" " +
               (inUse ? "fill=\"" + rgb(planePalette.region) + "\" fill-opacity=\"0.8\""
                      : "fill=\"none\" stroke=\"" + rgb(planePalette.otherRegion) +
                            "\" stroke-dasharray=\"4 3\"") +
               "><title>" + std::string(methodLabel(region.method)) + "</title></polygon>\n";
    }
    for (const StabilityPlane::Point& point : p.points) {
        svg += format("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.1f\"", x(point.x), y(point.y), pointRadius) +
               " fill=\"" + rgb(point.stable ? planePalette.stable : planePalette.growing) + "\"/>\n";
    }
    const std::string method(methodLabel(p.method));
    svg += format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">", left + plotSide / 2.0,
                  top + plotSide + 32.0) +
           std::string(p.xLabel) + "</text>\n";
    svg += format("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" transform=\"rotate(-90 %.1f %.1f)\">",
                  left - 34.0, top + plotSide / 2.0, left - 34.0, top + plotSide / 2.0) +
           std::string(p.yLabel) + "</text>\n";
    svg += format("<text x=\"%.1f\" y=\"%.1f\">", left, top - 8.0) + method + " shaded" +
           (p.exact ? "" : "; the points are estimates") + "</text>\n";
    return svg;
}

}  // namespace

std::string planesSvg(const StabilityPlane& eigenvalues, const StabilityPlane& pairs) {
    const double width = 2.0 * (plotSide + 2.0 * margin);
    const double height = plotSide + 2.0 * margin;
    std::string svg =
        format("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\"", width, height) +
        " font-family=\"monospace\" font-size=\"11\" fill=\"" + rgb(planePalette.text) + "\">\n";
    svg += plane(eigenvalues, margin, margin);
    svg += plane(pairs, plotSide + 3.0 * margin, margin);
    svg += "</svg>\n";
    return svg;
}

}  // namespace clothsim
