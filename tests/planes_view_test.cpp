// The planes of stability as the front ends show them: never the points of another cloth's
// figures while the analysis of the cloth on screen runs in the background, and how far it has come.
#include "studio/planes_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace clothsim {
namespace {

const PlanesLayout layout = layOutPlanes(400.0, 200.0, {30.0, 18.0, 6.0, 30.0});

void type(Studio& studio, const std::string& keys) {
    for (const char key : keys) studio.key(static_cast<unsigned char>(key));
}

void finishAnalysis(Studio& studio) {
    while (!studio.advanceAnalysis(1)) {
    }
    ASSERT_TRUE(studio.collectAnalysis());
}

std::size_t points(const PlanesView& view) {
    return view.eigenvalues.points.size() + view.pairs.points.size();
}

std::size_t rings(const PlanesView& view) {
    return view.eigenvalues.secondPoints.size() + view.pairs.secondPoints.size();
}

// What happens to a comparing session in the background, and what its planes then show: the
// points of each cloth whose figures are its own, and for the others a note that names them.
struct Happening {
    const char* what;
    std::function<void(Studio&)> act;
    bool points;       // the first cloth's are shown
    bool rings;        // the second cloth's
    const char* note;  // what the analysing note says before the percentage; "" for none
};

// Each setting, scene or reset that changes a cloth hides the points of that cloth, and only of
// that one, until the analysis of the cloth as it is now is shown; presses alone and a step that
// leaves the cloth as it is hide none. The stability lines say the same as the note.
TEST(PlanesView, HideThePointsOfAClothWhoseFiguresAreAnotherClothsUntilItIsAnalysed) {
    Studio studio(*findScene("tablecloth"));
    studio.analyseInBackground(true);
    const std::string first = "analysing the cloth as it is now: ";
    const std::string second = "analysing the second cloth as it is now: ";
    const std::string both = "analysing both cloths as they are now: ";
    const std::vector<Happening> happenings{
        // The first cloth starts as it was analysed; the second is new.
        {"the comparison starts", [](Studio& s) { s.set("compare", "1"); }, true, false, second.c_str()},
        {"it is analysed", finishAnalysis, true, true, ""},
        {"presses", [](Studio& s) { type(s, "sshhh"); }, true, true, ""},
        {"they are analysed", finishAnalysis, true, true, ""},
        {"the second cloth's dampers off", [](Studio& s) { s.set("compare.axisDamping", "0"); }, true, false,
         second.c_str()},
        {"a press on the way", [](Studio& s) { type(s, "s"); }, true, false, second.c_str()},
        {"both are analysed", finishAnalysis, true, true, ""},
        {"the first cloth's dampers off", [](Studio& s) { s.set("axisDamping", "0"); }, false, true,
         first.c_str()},
        {"the first is analysed", finishAnalysis, true, true, ""},
        {"a longer key step", [](Studio& s) { s.set("keyStep", "0.02"); }, true, true, ""},
        {"a reset after a press", [](Studio& s) { type(s, "sr"); }, false, false, both.c_str()},
        {"the reset is analysed", finishAnalysis, true, true, ""},
        // The second cloth keeps its own grid and starts as it was analysed after the reset.
        {"a new resolution", [](Studio& s) { s.set("resolution", "12"); }, false, true, first.c_str()},
        {"another scene", [](Studio& s) { s.key('2'); }, false, false, both.c_str()},
        {"the scene is analysed", finishAnalysis, true, true, ""},
    };
    for (const Happening& happening : happenings) {
        SCOPED_TRACE(happening.what);
        happening.act(studio);
        const PlanesView view = planesView(studio, layout, 2);
        EXPECT_EQ(points(view) > 0, happening.points) << points(view);
        EXPECT_EQ(rings(view) > 0, happening.rings) << rings(view);
        const std::string note = happening.note;
        EXPECT_EQ(view.analysing, note.empty() ? "" : note + analysisPercent(studio));
        EXPECT_EQ(studio.stabilityStale(), !happening.points);
        EXPECT_EQ(studio.stabilityStale(1), !happening.rings);
        const std::vector<StabilityLine> lines = stabilityLines(studio);
        if (!happening.points) {
            EXPECT_EQ(lines.front().text, first + analysisPercent(studio));
        } else {
            EXPECT_NE(lines.front().text.find(" is stable "), std::string::npos) << lines.front().text;
        }
        EXPECT_EQ(lines.back().text == "second cloth: " + first + analysisPercent(studio), !happening.rings)
            << lines.back().text;
        // The regions of the steps in effect stay, the method in use filled, whatever the points.
        for (const PlanePicture* plane : {&view.eigenvalues, &view.pairs}) {
            ASSERT_FALSE(plane->regions.empty());
            EXPECT_TRUE(plane->regions.front().inUse);
        }
    }
}

// While the figures of a finer cloth are stale, neither plane's title claims estimates of points
// it does not show; the note follows the analysis as its steps are taken, and once it is shown the
// points are the new cloth's, those the same settings give analysed at once.
TEST(PlanesView, FollowTheAnalysisOfTheNewClothAndShowItsPointsOnceDone) {
    Studio studio(*findScene("tablecloth"));
    ASSERT_TRUE(studio.set("resolution", "21"));
    studio.analyseInBackground(true);
    const PlanesView estimated = planesView(studio, layout, 2);
    ASSERT_FALSE(studio.planes().eigenvalues.exact) << "the fixture needs points that are estimates";
    EXPECT_EQ(estimated.eigenvalues.title, std::string(nameOf(Method::explicitEuler)) + " (estimate)");

    ASSERT_TRUE(studio.set("resolution", "11"));
    const auto shown = [&] { return planesView(studio, layout, 2); };
    EXPECT_EQ(shown().eigenvalues.title, nameOf(Method::explicitEuler));
    EXPECT_EQ(shown().pairs.title, nameOf(Method::symplecticEuler));
    EXPECT_EQ(shown().analysing, "analysing the cloth as it is now: 0 %");
    std::vector<double> progress{studio.analysisProgress()};
    while (!studio.advanceAnalysis(20)) {
        progress.push_back(studio.analysisProgress());
        EXPECT_EQ(points(shown()), 0U) << progress.back();
        EXPECT_EQ(shown().analysing, "analysing the cloth as it is now: " + analysisPercent(studio));
    }
    // It never goes back, and rises on the way.
    ASSERT_GE(progress.size(), 3U);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LT(progress.front(), progress[progress.size() / 2]);
    EXPECT_LT(progress[progress.size() / 2], progress.back());
    EXPECT_LT(progress.back(), 1.0);
    EXPECT_EQ(points(shown()), 0U) << "shown before it was collected";
    ASSERT_TRUE(studio.collectAnalysis());

    Studio fresh(*findScene("tablecloth"));
    const PlanesView want = planesView(fresh, layout, 2);
    const PlanesView got = shown();
    EXPECT_EQ(got.analysing, "");
    for (const auto& [gotPlane, wantPlane] :
         {std::pair{&got.eigenvalues, &want.eigenvalues}, {&got.pairs, &want.pairs}}) {
        ASSERT_EQ(gotPlane->points.size(), wantPlane->points.size());
        ASSERT_FALSE(gotPlane->points.empty());
        for (std::size_t k = 0; k < wantPlane->points.size(); ++k) {
            EXPECT_EQ(gotPlane->points[k].x, wantPlane->points[k].x) << k;
            EXPECT_EQ(gotPlane->points[k].y, wantPlane->points[k].y) << k;
        }
    }
}

}  // namespace
}  // namespace clothsim
