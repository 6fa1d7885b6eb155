// A scene, a picture's size and a script as a front end takes them from its user: refused in the
// words clothsim uses, with where the text came from, and a script refused whole before its first
// press when a setting in it does not fit the scene.
#include "io/arguments.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>

namespace clothsim {
namespace {

// The message of the UsageError that `parse` throws, or "" for none.
std::string refusal(const std::function<void()>& parse) {
    try {
        parse();
    } catch (const UsageError& e) {
        return e.what();
    }
    return "";
}

TEST(Arguments, RefusalsNameTheirSourceAndWhatWouldBeRight) {
    struct Case {
        std::function<void()> parse;
        std::string message;
    };
    const Scene& flag = *findScene("flag");
    const Case cases[] = {
        {[] { sceneNamed("sail"); },
         "unknown scene 'sail'; the scenes are falling_cloth, falling_cloth_air, tablecloth, tablecloth_air, "
         "tablecloth_air_hires, flag, flag_hires, sphere_drape, ground_fold"},
        {[] { parseImageSize("100000x100000", "?size="); },
         "bad ?size= '100000x100000': width and height must be 1 to 8192"},
        {[] { parseImageSize("640", "?size="); },
         "bad ?size= '640': expected WIDTHxHEIGHT in pixels, e.g. 640x480"},
        {[&] { parseSceneScript(flag, "12", "?keys="); },
         "?keys=: the repeat count at position 1 is not followed by a key"},
        {[&] { parseSceneScript(flag, "5s[keyStep=7]5s", "?keys="); },
         "?keys=: [keyStep=7]: keyStep takes a number from 1e-06 to 1 s"},
        // A setting of a parameter that only the flags have.
        {[] { parseSceneScript(*findScene("tablecloth"), "[windStrength=1]", "keys"); },
         "keys: [windStrength=1]: tablecloth has no windStrength (only flag, flag_hires have)"},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.parse), c.message);
}

TEST(Arguments, TakeWhatIsRight) {
    EXPECT_EQ(&sceneNamed("flag_hires"), findScene("flag_hires"));
    EXPECT_EQ(parseImageSize("8192x1", "?size="), (ImageSize{8192, 1}));
    const Script script = parseSceneScript(*findScene("flag"), "3s[windStrength=0]2h", "?keys=");
    ASSERT_EQ(script.size(), 3U);
    EXPECT_EQ(std::get<Setting>(script[1]), (Setting{"windStrength", "0"}));
}

}  // namespace
}  // namespace clothsim
