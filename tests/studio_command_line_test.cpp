// cloth_studio's own arguments, which it reads before GLUT opens a display: none is needed here.
#include <gtest/gtest.h>

#include <string>

#include "model/scene.hpp"
#include "support/subprocess.hpp"

namespace clothsim {
namespace {

test::Outcome studio(const std::vector<std::string>& args) { return test::runProgram(STUDIO_PATH, args); }

TEST(StudioCommandLine, HelpNamesEveryScene) {
    const test::Outcome run = studio({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("usage: cloth_studio [SCENE] [GLUT options]\n", 0), 0U) << run.out;
    std::string names;
    for (const Scene& scene : allScenes()) names.append(" ").append(scene.name);
    EXPECT_NE(run.out.find("SCENE is one of" + names + " (default tablecloth).\n"), std::string::npos)
        << run.out;
}

TEST(StudioCommandLine, RefusesAnUnknownSceneBeforeOpeningAWindow) {
    const test::Outcome run = studio({"tablecloths"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("cloth_studio: no scene named 'tablecloths'\nusage: cloth_studio", 0), 0U)
        << run.err;
}

}  // namespace
}  // namespace clothsim
