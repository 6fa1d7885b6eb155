// Key presses: corner moves, time steps, drawing mode and camera.

#include "session/keys.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "core_test_helpers.hpp"
#include "model/scene.hpp"

namespace clothsim {
namespace {

using test::at;

// What the test expects a key to do. An ignored key must ask for no redraw and no step, and must
// change neither the cloth, the eye nor the drawing mode.
enum class Action { ignored, moveCorner, step, wireframe, filled, eye };

// One row of the key table. Both the parametrised press test and the check against keyMeanings
// read it, so every key with an action other than ignored must be listed by keyMeanings exactly
// once.
struct KeyCase {
    std::string_view name;
    unsigned char key;
    Action action;
    Vector3 displacement;  // moveCorner: added to particle (0, 0) before the step
    int eyeAxis;           // eye: 0 for x, 1 for y, 2 for z
    double eyeDelta;       // eye: added in double
    // Makes gtest print only the case name in place of the raw bytes of the struct.
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

// A float, so a corner move adds 0.1f just as the key code does, not the double 0.1.
constexpr float tenth = 0.1f;

// The unbound rows cover a shifted letter, Escape, digits and space. These show that being near a
// bound key is not enough to act.
const KeyCase keyCases[] = {
    {"h_raise", 'h', Action::moveCorner, {0, tenth, 0}, 0, 0},
    {"H_lower", 'H', Action::moveCorner, {0, -tenth, 0}, 0, 0},
    {"u_right", 'u', Action::moveCorner, {tenth, 0, 0}, 0, 0},
    {"U_left", 'U', Action::moveCorner, {-tenth, 0, 0}, 0, 0},
    {"n_forward", 'n', Action::moveCorner, {0, 0, tenth}, 0, 0},
    {"N_back", 'N', Action::moveCorner, {0, 0, -tenth}, 0, 0},
    {"s_step", 's', Action::step, {}, 0, 0},
    {"w_outlines", 'w', Action::wireframe, {}, 0, 0},
    {"W_filled", 'W', Action::filled, {}, 0, 0},
    {"x_eyeRight", 'x', Action::eye, {}, 0, 0.1},
    {"X_eyeLeft", 'X', Action::eye, {}, 0, -0.1},
    {"y_eyeUp", 'y', Action::eye, {}, 1, 0.1},
    {"Y_eyeDown", 'Y', Action::eye, {}, 1, -0.1},
    {"z_eyeForward", 'z', Action::eye, {}, 2, 0.1},
    {"Z_eyeBack", 'Z', Action::eye, {}, 2, -0.1},
    {"S_unbound", 'S', Action::ignored, {}, 0, 0},
    {"q_unbound", 'q', Action::ignored, {}, 0, 0},
    {"Escape_unbound", 0x1B, Action::ignored, {}, 0, 0},
    {"Digit0_unbound", '0', Action::ignored, {}, 0, 0},
    {"Digit9_unbound", '9', Action::ignored, {}, 0, 0},
    {"Space_unbound", ' ', Action::ignored, {}, 0, 0},
};

// An eye coordinate at which adding 0.1 in double and rounding differs from adding 0.1f in float,
// for both signs.
constexpr float eyeProbe = 0.11f;

// Returns a reference so the expected state can be changed in place. Any axis other than 0 or 1
// gives z.
float& eyeCoordinate(SceneState& state, int axis) {
    return axis == 0 ? state.eyeX : axis == 1 ? state.eyeY : state.eyeZ;
}

// A program's state right after start-up, from the unseeded random sequence, with the eye moved to
// the probe point.
SceneState startState(const Scene& scene) {
    // Seeding with 1 matches a program that never seeds. Both startState calls then build the same
    // cloth from the same draws.
    std::srand(1);
    SceneState state(scene);
    state.eyeX = state.eyeY = state.eyeZ = eyeProbe;
    return state;
}

class KeyPress : public ::testing::TestWithParam<std::tuple<std::string, KeyCase>> {};

TEST_P(KeyPress, DoesWhatTheKeyIsBoundTo) {
    const Scene& scene = *findScene(std::get<0>(GetParam()));
    const KeyCase& c = std::get<1>(GetParam());
    SceneState state = startState(scene);
    SceneState expected = startState(scene);
    // The drawing mode starts opposite to the mode the key sets. For W it starts true, so W must
    // turn it off; for every other key it starts false, so w must turn it on.
    state.wireframe = expected.wireframe = c.action == Action::filled;

    // The same random draws for the key's step and the expected one.
    std::srand(7);
    // Seeding with 7 before the key and again before the expected step gives both steps the same
    // random draws.
    const KeyResult result = applyKey(state, c.key);
    std::srand(7);
    float expectedStep = 0.0f;
    switch (c.action) {
        case Action::ignored: break;
        case Action::moveCorner:
            // The corner is moved before the step, with the sum done in float, as the key does it.
            at(expected.editCloth(), 0, 0).position = at(expected.cloth(), 0, 0).position + c.displacement;
            expectedStep = scene.moveStep;
            expected.editCloth().step(expectedStep);
            break;
        case Action::step:
            expectedStep = scene.keyStep;
            expected.editCloth().step(expectedStep);
            break;
        case Action::wireframe: expected.wireframe = true; break;
        case Action::filled: expected.wireframe = false; break;
        case Action::eye: {
            float& coordinate = eyeCoordinate(expected, c.eyeAxis);
            // The delta is added in double and the sum is then rounded to float. For example,
            // 0.11f + 0.1 is rounded once from the double sum.
            coordinate = static_cast<float>(static_cast<double>(coordinate) + c.eyeDelta);
            // Guards the probe. If float addition gave the same value, this case could not tell
            // double arithmetic from float arithmetic.
            ASSERT_NE(coordinate, eyeProbe + static_cast<float>(c.eyeDelta)) << "probe shows no difference";
            break;
        }
    }

    // Every bound key, including the drawing-mode keys, asks for a redraw.
    EXPECT_EQ(result.redraw, c.action != Action::ignored);
    // Keys that do not step must report a step of exactly 0.
    EXPECT_EQ(result.step, expectedStep);
    // Compared byte by byte, so even a difference in the sign of zero or in NaN payloads fails the
    // test.
    EXPECT_TRUE(test::sameBytes(test::snapshot(state.cloth()), test::snapshot(expected.cloth())));
    EXPECT_EQ(state.eyeX, expected.eyeX);
    EXPECT_EQ(state.eyeY, expected.eyeY);
    EXPECT_EQ(state.eyeZ, expected.eyeZ);
    EXPECT_EQ(state.wireframe, expected.wireframe);
}

// Crosses every program scene with every key case. Each test is named scene_case, for example
// flag_h_raise.
INSTANTIATE_TEST_SUITE_P(Keys, KeyPress,
                         ::testing::Combine(::testing::ValuesIn(test::programSceneNames()),
                                            ::testing::ValuesIn(keyCases)),
                         [](const auto& info) {
                             return std::get<0>(info.param) + "_" + std::string(std::get<1>(info.param).name);
                         });

// The table help texts and manual pages print: each key the cases above bind, once, and no other.
TEST(KeyMeanings, NameExactlyTheBoundKeys) {
    // A multiset, so a key listed twice by keyMeanings fails against the table, which has each
    // bound key once.
    std::multiset<unsigned char> listed;
    for (const KeyMeaning& meaning : keyMeanings()) {
        // Cast to unsigned char so that codes of 128 and above compare the same way as the table's
        // keys.
        listed.insert(static_cast<unsigned char>(meaning.key));
        EXPECT_FALSE(meaning.action.empty()) << meaning.key;
    }
    std::multiset<unsigned char> bound;
    for (const KeyCase& c : keyCases) {
        if (c.action != Action::ignored) bound.insert(c.key);
    }
    EXPECT_EQ(listed, bound);
}

// Every code the table does not list does nothing.
TEST(KeyPress, EveryUnboundCodeIsIgnored) {
    std::set<unsigned char> bound;
    for (const KeyMeaning& meaning : keyMeanings()) bound.insert(static_cast<unsigned char>(meaning.key));
    SceneState state = startState(*findScene("flag"));
    const auto before = test::snapshot(state.cloth());
    // All 256 codes go into one shared state. Any lasting effect would build up and show in the
    // final checks, while redraw and step are checked for each code.
    for (int code = 0; code < 256; ++code) {
        const auto key = static_cast<unsigned char>(code);
        if (bound.count(key) != 0) continue;
        const KeyResult result = applyKey(state, key);
        EXPECT_FALSE(result.redraw) << "key " << code;
        EXPECT_EQ(result.step, 0.0f) << "key " << code;
    }
    EXPECT_TRUE(test::sameBytes(test::snapshot(state.cloth()), before));
    EXPECT_EQ(state.eyeX, eyeProbe);
    EXPECT_EQ(state.eyeY, eyeProbe);
    EXPECT_EQ(state.eyeZ, eyeProbe);
    // The start state is expected to draw filled, and no unbound key may switch it.
    EXPECT_FALSE(state.wireframe);
}

class PinnedCornerKeys : public ::testing::TestWithParam<std::string_view> {};

// On a flag the moved corner is pinned: each "h" lifts it by 0.1 and the step leaves it there.
TEST_P(PinnedCornerKeys, RaiseTheCornerByATenthPerPress) {
    std::srand(1);
    SceneState state(*findScene(GetParam()));
    const Vector3 start = at(state.cloth(), 0, 0).position;
    // A precondition: an unpinned corner would be moved on by the step after each lift.
    ASSERT_TRUE(at(state.cloth(), 0, 0).pinned);

    Vector3 expected = start;
    constexpr int presses = 12;
    for (int n = 0; n < presses; ++n) {
        applyKey(state, 'h');
        // The expected value is summed in float, as the code sums it, so each press can be
        // compared exactly.
        expected = expected + Vector3(0, tenth, 0);
        ASSERT_PRED_FORMAT2(test::vectorsEqual, at(state.cloth(), 0, 0).position, expected)
            << "press " << n + 1;
    }
    // Twelve float additions of 0.1f drift from the double 1.2, hence the tolerance.
    EXPECT_NEAR(at(state.cloth(), 0, 0).position.y, start.y + presses * 0.1, 1e-5);
    // A pinned corner keeps zero velocity through every step.
    EXPECT_VEC_EQ(at(state.cloth(), 0, 0).velocity, Vector3());
}

INSTANTIATE_TEST_SUITE_P(Flags, PinnedCornerKeys, ::testing::Values("flag", "flag_hires"),
                         [](const auto& info) { return std::string(info.param); });

TEST(KeyPress, FreeCornerMovesOnUnderTheForcesAfterItsLift) {
    SceneState state(*findScene("falling_cloth"));
    const Vector3 start = at(state.cloth(), 0, 0).position;
    applyKey(state, 'h');
    const Particle& corner = at(state.editCloth(), 0, 0);
    // The corner of falling_cloth is free. The step after the lift moves it on, so its height is
    // not exactly start + 0.1 and its velocity is not zero.
    EXPECT_NE(corner.position.y, start.y + tenth);
    EXPECT_NE(corner.velocity.y, 0.0f);
}

TEST(KeyPress, CameraKeysThereAndBackReturnTheEye) {
    SceneState state(*findScene("tablecloth"));
    const auto cloth = test::snapshot(state.cloth());
    float expected = state.eyeX;
    for (int n = 0; n < 10; ++n) {
        applyKey(state, 'x');
        // The expected value follows the same double sum and float rounding as the key. Ten
        // presses take x from -5 to about -4.
        expected = static_cast<float>(expected + 0.1);
        ASSERT_EQ(state.eyeX, expected) << "press " << n + 1;
    }
    EXPECT_NEAR(state.eyeX, -4.0f, 1e-5);
    // Ten presses of X only come back to -5 within 1e-5, because the roundings on the way out and
    // back do not cancel exactly.
    for (int n = 0; n < 10; ++n) applyKey(state, 'X');
    EXPECT_NEAR(state.eyeX, -5.0f, 1e-5);
    // The camera keys for x leave the other eye coordinates at the tablecloth's 6 and -5.
    EXPECT_EQ(state.eyeY, 6.0f);
    EXPECT_EQ(state.eyeZ, -5.0f);
    EXPECT_TRUE(test::sameBytes(test::snapshot(state.cloth()), cloth));
}

TEST(KeyPress, DrawingModeKeysAreIdempotentAndAlwaysRedraw) {
    SceneState state(*findScene("tablecloth"));
    // Pressing a drawing-mode key that is already in effect still asks for a redraw and leaves the
    // mode as it is.
    EXPECT_TRUE(applyKey(state, 'w').redraw);
    EXPECT_TRUE(applyKey(state, 'w').redraw);
    EXPECT_TRUE(state.wireframe);
    EXPECT_TRUE(applyKey(state, 'W').redraw);
    EXPECT_TRUE(applyKey(state, 'W').redraw);
    EXPECT_FALSE(state.wireframe);
}

}  // namespace
}  // namespace clothsim
