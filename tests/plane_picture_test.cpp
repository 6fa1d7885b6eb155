// The planes of stability in pixels: the mapping from plot coordinates that the SVG, the studio
// and the page all draw by, and the two plots side by side.
#include "picture/plane_picture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace clothsim {
namespace {

constexpr double floorAt = StabilityPlane::floor;
constexpr double highAt = StabilityPlane::high;

// The axes' floor is the frame's bottom-left corner and 10^high its top-right one, y growing
// downwards; in between every decade takes the same number of pixels along both axes.
TEST(PlaneFrame, PutsTheFloorBottomLeftAndTheDecadesEvenly) {
    const PlaneFrame frame{30.0, 18.0, 170.0};
    EXPECT_DOUBLE_EQ(frame.x(floorAt), 30.0);
    EXPECT_DOUBLE_EQ(frame.y(floorAt), 18.0 + 170.0);
    EXPECT_DOUBLE_EQ(frame.x(highAt), 30.0 + 170.0);
    EXPECT_DOUBLE_EQ(frame.y(highAt), 18.0);
    const double decade = 170.0 / (highAt - floorAt);
    for (int d = static_cast<int>(StabilityPlane::low); d < static_cast<int>(highAt); ++d) {
        EXPECT_NEAR(frame.x(d + 1) - frame.x(d), decade, 1e-12) << d;
        EXPECT_NEAR(frame.y(d) - frame.y(d + 1), decade, 1e-12) << d;
    }
}

struct LayoutCase {
    const char* name;
    double width;
    double height;
    PlaneMargins margins;
    double side;  // of each plot
};

class PlanesLayoutOf : public ::testing::TestWithParam<LayoutCase> {};

// Each plot is the largest square its half of the picture holds inside the margins, the pairs'
// plot the eigenvalues' moved by half the width; however small the picture, a plot keeps a pixel.
TEST_P(PlanesLayoutOf, FitsASquareIntoEachHalf) {
    const LayoutCase& c = GetParam();
    const PlanesLayout layout = layOutPlanes(c.width, c.height, c.margins);
    for (const PlaneFrame* frame : {&layout.eigenvalues, &layout.pairs}) {
        EXPECT_DOUBLE_EQ(frame->side, c.side);
        EXPECT_DOUBLE_EQ(frame->top, c.margins.top);
    }
    EXPECT_DOUBLE_EQ(layout.eigenvalues.left, c.margins.left);
    EXPECT_DOUBLE_EQ(layout.pairs.left, c.margins.left + c.width / 2.0);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PlanesLayoutOf,
    ::testing::Values(
        // The SVG of clothsim --plane: 320-pixel plots with 48 pixels all around.
        LayoutCase{"Svg", 832.0, 416.0, {48.0, 48.0, 48.0, 48.0}, 320.0},
        LayoutCase{"WiderThanHigh", 600.0, 200.0, {30.0, 18.0, 6.0, 30.0}, 200.0 - 18.0 - 30.0},
        LayoutCase{"HigherThanWide", 360.0, 400.0, {30.0, 18.0, 6.0, 30.0}, 180.0 - 30.0 - 6.0},
        LayoutCase{"TooSmallForTheMargins", 40.0, 30.0, {30.0, 18.0, 6.0, 30.0}, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The picture of a plane maps each point and each outline by its frame: a motion of h lambda = -0.1
// lies a decade below 1 along x and on the floor along y (it does not oscillate), one of
// -0.001 + i at the left end of the x axis and at 1 along y, one of -1000 three decades above 1. The growing
// points come after the stable ones, the region in use first, and the labels at the decades asked for, 0 at
// the floor.
TEST(PlanePicture, MapsThePlotsCoordinatesToPixels) {
    const std::vector<std::complex<double>> lambdas{{-0.1, 100.0}, {-10.0, 0.0}, {-100000.0, 0.0}};
    const StabilityPlane plane = eigenvaluePlane(lambdas, 0.01, Method::rk4, false);
    const PlaneFrame frame{10.0, 20.0, 85.0};  // ten pixels a decade
    const PlanePicture p = planePicture(plane, frame, 2);

    ASSERT_EQ(p.points.size(), 3U);
    // -1000 is beyond RK4's reach on the real axis: it grows, and comes last.
    EXPECT_TRUE(p.points[0].stable);
    EXPECT_NEAR(p.points[0].x, 10.0 + 5.0, 1e-9);          // 10^-3, half a decade right of the floor
    EXPECT_NEAR(p.points[0].y, 20.0 + 85.0 - 35.0, 1e-9);  // 10^0
    EXPECT_TRUE(p.points[1].stable);
    EXPECT_NEAR(p.points[1].x, 10.0 + 25.0, 1e-9);  // 10^-1
    EXPECT_DOUBLE_EQ(p.points[1].y, 20.0 + 85.0);   // the floor
    EXPECT_FALSE(p.points[2].stable);
    EXPECT_NEAR(p.points[2].x, 10.0 + 65.0, 1e-9);  // 10^3

    ASSERT_EQ(p.regions.size(), plane.regions.size());
    EXPECT_EQ(p.regions[0].method, Method::rk4);
    EXPECT_TRUE(p.regions[0].inUse);
    for (size_t r = 0; r < p.regions.size(); ++r) {
        EXPECT_EQ(p.regions[r].inUse, r == 0);
        const StabilityPlane::Region* from = nullptr;
        for (const StabilityPlane::Region& region : plane.regions) {
            if (region.method == p.regions[r].method) from = &region;
        }
        ASSERT_NE(from, nullptr);
        ASSERT_EQ(p.regions[r].outline.size(), from->outline.size());
        for (size_t k = 0; k < from->outline.size(); ++k) {
            EXPECT_DOUBLE_EQ(p.regions[r].outline[k].first, frame.x(from->outline[k].first));
            EXPECT_DOUBLE_EQ(p.regions[r].outline[k].second, frame.y(from->outline[k].second));
        }
    }

    EXPECT_EQ(p.title, "rk4 (estimate)");
    EXPECT_EQ(p.columns.size(), 9U);  // 10^-3 to 10^5
    ASSERT_EQ(p.xTicks.size(), 5U);   // 0, 10^-2, 10^0, 10^2, 10^4
    EXPECT_EQ(p.xTicks[0].label, "0");
    EXPECT_DOUBLE_EQ(p.xTicks[0].at, 10.0);
    EXPECT_EQ(p.xTicks[2].label, "1e0");
    EXPECT_NEAR(p.xTicks[2].at, 10.0 + 35.0, 1e-9);
    EXPECT_EQ(p.yTicks[4].label, "1e4");
    EXPECT_NEAR(p.yTicks[4].at, 20.0 + 85.0 - 75.0, 1e-9);
}

// A second cloth's points go by the same frame, judged by its own method and step, the growing
// ones last; the first's points and regions stay as they are without it.
TEST(PlanePicture, PlacesASecondClothsPointsByTheSameFrame) {
    const std::vector<std::complex<double>> lambdas{{-10.0, 0.0}, {-100000.0, 0.0}, {-0.1, 100.0}};
    const StabilityPlane first = eigenvaluePlane(lambdas, 0.01, Method::rk4, true);
    const StabilityPlane second = eigenvaluePlane(lambdas, 0.1, Method::implicitEuler, true);
    const PlaneFrame frame{10.0, 20.0, 85.0};
    const PlanePicture alone = planePicture(first, frame);
    const PlanePicture both = planePicture(first, frame, 1, &second);
    EXPECT_TRUE(alone.secondPoints.empty());
    ASSERT_EQ(both.points.size(), alone.points.size());
    for (std::size_t k = 0; k < alone.points.size(); ++k) EXPECT_EQ(both.points[k].x, alone.points[k].x);

    ASSERT_EQ(both.secondPoints.size(), 3U);
    // Implicit Euler at 0.1 s keeps every motion from growing: all three stable, in order.
    EXPECT_NEAR(both.secondPoints[0].x, 10.0 + 35.0, 1e-9);         // 10^0
    EXPECT_NEAR(both.secondPoints[1].x, 10.0 + 75.0, 1e-9);         // 10^4
    EXPECT_NEAR(both.secondPoints[2].y, 20.0 + 85.0 - 45.0, 1e-9);  // 10^1
    for (const StabilityPlane::Point& point : both.secondPoints) EXPECT_TRUE(point.stable);
    EXPECT_FALSE(both.points.back().stable);  // rk4 at 0.01 s lets -1000 grow
}

// The legend names every region in the colour the plane draws it in, each outline in a colour of
// its own, then the two kinds of dot, and the rings only while there is a second cloth.
TEST(PlanePicture, ListsEveryMarkInItsLegend) {
    using Mark = PlanePicture::LegendItem::Mark;
    const std::vector<std::complex<double>> lambdas{{-10.0, 0.0}, {-0.1, 100.0}};
    const StabilityPlane plane = eigenvaluePlane(lambdas, 0.01, Method::rk4, true);
    const PlanePicture alone = planePicture(plane, PlaneFrame{0.0, 0.0, 100.0});
    const PlanePicture both = planePicture(plane, PlaneFrame{0.0, 0.0, 100.0}, 1, &plane);
    ASSERT_EQ(alone.legend.size(), alone.regions.size() + 2);
    ASSERT_EQ(both.legend.size(), alone.regions.size() + 3);
    std::vector<std::string> colours;
    for (std::size_t r = 0; r < alone.regions.size(); ++r) {
        const PlanePicture::LegendItem& item = alone.legend[r];
        const Method method = alone.regions[r].method;
        EXPECT_EQ(item.text.rfind(std::string(nameOf(method)), 0), 0U) << item.text;
        EXPECT_EQ(item.mark, alone.regions[r].inUse ? Mark::area : Mark::outline);
        const CellColour drawn = alone.regions[r].inUse ? planePalette.region : planePalette.outline(method);
        EXPECT_EQ(colourText(item.colour), colourText(drawn));
        colours.push_back(colourText(item.colour));
    }
    std::sort(colours.begin(), colours.end());
    EXPECT_EQ(std::unique(colours.begin(), colours.end()), colours.end()) << "two regions look alike";
    EXPECT_EQ(alone.legend[alone.regions.size()].mark, Mark::dot);
    EXPECT_EQ(colourText(alone.legend[alone.regions.size() + 1].colour), colourText(planePalette.growing));
    EXPECT_EQ(both.legend.back().mark, Mark::ring);
    EXPECT_EQ(alone.legend[0].text, "rk4, in use");
    // Under symplectic Euler this plane is judged by explicit Euler, shaded in its stead, not in use.
    const PlanePicture standIn = planePicture(eigenvaluePlane(lambdas, 0.01, Method::symplecticEuler, true),
                                              PlaneFrame{0.0, 0.0, 100.0});
    EXPECT_EQ(standIn.legend[0].text, "explicit-euler, shaded");
    // Every method's outline differs from the others' but XPBD's, which is implicit Euler's region.
    for (std::size_t a = 0; a + 1 < methodNames.size(); ++a) {
        for (std::size_t b = a + 1; b + 1 < methodNames.size(); ++b)
            EXPECT_NE(colourText(planePalette.outlines[a]), colourText(planePalette.outlines[b]))
                << a << " " << b;
    }
}

}  // namespace
}  // namespace clothsim
