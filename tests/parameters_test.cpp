// The lab's parameters: the table, reading and writing values, where each one lands in the scene,
// and the table of them in docs/parameters.md.
#include "session/parameters.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_test_helpers.hpp"
#include "model/random.hpp"
#include "session/keys.hpp"

namespace clothsim {
namespace {

using test::at;
using test::indexOf;
using test::sameBytes;
using test::snapshot;

// press feeds this script to applyKey one character at a time; OwnValues splits it after its first
// 20 characters.
const std::string everyKey = "50s2h3u20sUnN30s5H40sxXyYzZwW";

// Looks up a parameter by its exact name, and fails the calling test if there is none.
const Parameter& parameter(std::string_view name) {
    const Parameter* p = findParameter(name);
    EXPECT_NE(p, nullptr) << name;
    return *p;
}

// The random sequence is restarted before the scene is built, so every state made by fresh draws
// the same numbers. The byte-for-byte comparisons between two states below depend on this.
SceneState fresh(std::string_view scene) {
    restartRandomSequence();
    return SceneState(*findScene(scene));
}

// Casting to unsigned char keeps a character above 127 from reaching applyKey as a negative value.
void press(SceneState& state, const std::string& keys) {
    for (const char key : keys) applyKey(state, static_cast<unsigned char>(key));
}

// Every scene's own value of every parameter it has, set again.
void setOwnValues(SceneState& state) {
    for (const Parameter& p : parameters()) {
        // Only parameters the scene has are written, since setParameter throws ParameterError for
        // the others. The value goes through formatValue, so the text path is the one tested.
        if (hasParameter(state, p)) setParameter(state, p.name, formatValue(p, sceneValueOf(state, p)));
    }
}

TEST(ParameterTable, NamesAreUniqueAndRangesAreOrdered) {
    for (const Parameter& p : parameters()) {
        // findParameter returns a pointer to the table's own row, so a name used twice would find
        // its first row and fail this check for the second.
        EXPECT_EQ(findParameter(p.name), &p) << p.name;
        EXPECT_LT(p.lowest, p.highest) << p.name;
        EXPECT_FALSE(p.description.empty()) << p.name;
        if (p.isMethod) {
            // The method is stored as an index into methodNames, for example 3 for "rk4" and 4 for
            // "implicit-euler", so its highest value is the last index.
            EXPECT_EQ(p.highest, static_cast<double>(methodNames.size() - 1));
        }
    }
    // The lookup is case-sensitive: "keystep" finds nothing although "keyStep" exists.
    EXPECT_EQ(findParameter("keystep"), nullptr);
    EXPECT_EQ(findParameter(""), nullptr);
}

// The groups split the table into runs, in its order: each starts at a parameter of the table,
// the first at the table's first, and a row is in the group whose run holds it.
TEST(ParameterTable, GroupsItsRowsInRuns) {
    const std::span<const ParameterGroup> groups = parameterGroups();
    // The first group opens at the first row, so every row of the table belongs to some group.
    ASSERT_EQ(groups.front().first, parameters().front().name);
    std::size_t next = 0;  // the group a row may start
    const ParameterGroup* current = nullptr;
    for (const Parameter& parameter : parameters()) {
        // A row whose name is the next group's first name opens that group; rows after it stay in
        // that group until the next group's first name is met.
        if (next < groups.size() && parameter.name == groups[next].first) current = &groups[next++];
        EXPECT_EQ(&groupOf(parameter), current) << parameter.name;
    }
    // next reaches groups.size() only if each group's first name was met, in the order of the
    // groups.
    EXPECT_EQ(next, groups.size()) << "a group starts at no parameter, or out of the table's order";
    EXPECT_EQ(groupOf(*findParameter("method")).title, "Step and method");
    EXPECT_EQ(groupOf(*findParameter("diagonalDamping")).title, "Springs");
    EXPECT_EQ(groupOf(*findParameter("windStrength")).title, "Mass and air");
    EXPECT_EQ(groupOf(*findParameter("selfCollision")).title, "Contact");
}

// Each scene's own values lie in the ranges, and the text of each reads back to it exactly.
TEST(ParameterTable, HoldsEveryScenesOwnValues) {
    for (const Scene& scene : allScenes()) {
        const SceneState state = fresh(scene.name);
        for (const Parameter& p : parameters()) {
            if (!hasParameter(scene, p)) continue;
            const double own = sceneValueOf(state, p);
            // On a fresh state the current value and the scene's own value are equal.
            EXPECT_EQ(valueOf(state, p), own) << scene.name << " " << p.name;
            // readSetting parses text into a value; the text from formatValue must read back to
            // the very same double.
            EXPECT_EQ(readSetting(scene, p.name, formatValue(p, own)).value, own)
                << scene.name << " " << p.name;
        }
    }
}

// The settings a lab scene starts with are its own values: in effect from the start, given back
// by the scene's own value once changed, and not among the values the lab set.
TEST(SceneSettings, AreTheScenesOwnValues) {
    for (const char* name : {"sphere_drape", "ground_fold"}) {
        const Scene& scene = *findScene(name);
        ASSERT_FALSE(scene.settings.empty()) << name;
        SceneState state = fresh(name);
        for (const SceneSetting& setting : scene.settings) {
            const Parameter& p = parameter(setting.name);
            // A scene setting holds its value as text; readSetting turns it into the number
            // expected.
            const double own = readSetting(scene, setting.name, setting.value).value;
            EXPECT_EQ(valueOf(state, p), own) << name << " " << setting.name;
            EXPECT_EQ(sceneValueOf(state, p), own) << name << " " << setting.name;
        }
        setParameter(state, "substeps", "3");
        EXPECT_EQ(state.stepping.substeps, 3);
        // After substeps is changed to 3, sceneValueOf still gives 20, the value each of these
        // scenes starts with.
        EXPECT_EQ(sceneValueOf(state, parameter("substeps")), 20.0);
    }
}

struct RefusedStart {
    const char* name;
    SceneSetting setting;
    std::string message;
};

void PrintTo(const RefusedStart& c, std::ostream* os) { *os << c.name; }

class SceneSettingsRefused : public ::testing::TestWithParam<RefusedStart> {};

// A record that gives a setting the scene cannot take, or one that would start it over, does not
// start.
TEST_P(SceneSettingsRefused, WhenTheSceneStarts) {
    // The registered scene is copied, so giving the copy other settings leaves the scene used by
    // other tests unchanged.
    Scene scene = *findScene("tablecloth");
    // A valid setting comes first, so the refused one is not refused merely for being the first.
    const SceneSetting settings[] = {{"method", "rk4"}, GetParam().setting};
    scene.settings = settings;
    try {
        // Building the state reads the settings and must throw ParameterError before a state
        // exists.
        const SceneState state(scene);
        ADD_FAILURE() << "started with " << GetParam().setting.name << "=" << GetParam().setting.value;
    } catch (const ParameterError& e) {
        // These messages have no "--set" prefix; the options parser adds that in the messages of
        // its UsageError.
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

// The case names go through test::CaseName, so each instance is named by its name field.
INSTANTIATE_TEST_SUITE_P(
    Records, SceneSettingsRefused,
    ::testing::Values(
        RefusedStart{"OutOfRange", {"substeps", "0"}, "substeps takes a whole number from 1 to 1000"},
        RefusedStart{"NotTheScenes",
                     {"windStrength", "2"},
                     "tablecloth has no windStrength (only flag, flag_hires have)"},
        RefusedStart{"StartingOver",
                     {"resolution", "21"},
                     "tablecloth cannot start with resolution set: it starts the scene over"}),
    test::CaseName{});

// What a value becomes as text, and that the text sets exactly that value: the ends of every range,
// a value between them, and the shortest forms where they are the point.
// What a panel tells of a parameter: the description, then the values with the unit.
TEST(ParameterTable, TellsWhatEachParameterIsAndTakes) {
    // The range comes after a newline, with the unit after it; the method has no unit and lists
    // its names.
    EXPECT_EQ(aboutParameter(*findParameter("keyStep")), "time step of the key \"s\"\n1e-06 to 1 s");
    EXPECT_EQ(
        aboutParameter(*findParameter("method")),
        "how a step advances the cloth\nsymplectic-euler, explicit-euler, verlet, rk4, implicit-euler, xpbd");
}

TEST(ParameterValues, RoundTripThroughTheirText) {
    for (const Parameter& p : parameters()) {
        // Between the ends: in the middle of the decades, or a third of the way.
        double middle = p.logarithmic && p.lowest > 0.0 ? std::sqrt(p.lowest * p.highest)
                                                        : p.lowest + (p.highest - p.lowest) / 3;
        // Integer parameters take the floor of the middle value; for a range of 0 to 100 the third
        // of the way is 33.33, which becomes 33.
        if (p.integer) middle = std::floor(middle);
        for (const double value : {p.lowest, middle, p.highest}) {
            // Each value starts from a fresh flag, so a value set earlier cannot affect a later
            // one.
            SceneState state = fresh("flag");  // a flag has every parameter
            const std::string text = formatValue(p, value);
            setParameter(state, p.name, text);
            const double held = valueOf(state, p);
            // Formatting the held value gives back the same text, so text survives a second round
            // trip unchanged.
            EXPECT_EQ(formatValue(p, held), text) << p.name;
            EXPECT_EQ(formatSetting(p, held), std::string(p.name) + "=" + text);
            // Integers and gravity are held as doubles and come back exactly; the rest are held as
            // floats, so they come back as value rounded to float.
            if (p.integer || p.name == "gravity") {
                EXPECT_EQ(held, value) << p.name;
            } else {
                EXPECT_EQ(held, static_cast<float>(value)) << p.name;
            }
        }
    }
    // A float argument is written with only the digits that float needs: 0.001f gives "0.001", not
    // its longer exact expansion.
    EXPECT_EQ(formatValue(parameter("keyStep"), 0.001f), "0.001");
    // This float needs all eight digits to read back to itself.
    EXPECT_EQ(formatValue(parameter("massFactor"), 0.35714287f), "0.35714287");
    EXPECT_EQ(formatValue(parameter("gravity"), 9.81), "9.81");
    // Gravity is a double, so 0.1 + 0.2 needs seventeen digits to be told apart from 0.3.
    EXPECT_EQ(formatValue(parameter("gravity"), 0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(formatValue(parameter("substeps"), 20), "20");
    EXPECT_EQ(formatValue(parameter("method"), 3), "rk4");
    // rangeOf gives "lowest to highest" without the unit; for the method it lists the names in
    // index order.
    EXPECT_EQ(rangeOf(parameter("keyStep")), "1e-06 to 1");
    EXPECT_EQ(rangeOf(parameter("method")),
              "symplectic-euler, explicit-euler, verlet, rk4, implicit-euler, xpbd");
}

// The flag scene has every parameter, so each of these settings is accepted.
TEST(ParameterValues, LandInTheScene) {
    SceneState state = fresh("flag");
    setParameter(state, "keyStep", "0.002");
    setParameter(state, "moveStep", "0.05");
    setParameter(state, "substeps", "8");
    setParameter(state, "method", "implicit-euler");
    setParameter(state, "dragCoefficient", "0.5");
    setParameter(state, "windStrength", "7");
    setParameter(state, "gravity", "1.62");
    setParameter(state, "axisStiffness", "+2e3");  // a sign in front, as C reads numbers
    // The floats are compared exactly, as each is the float nearest to the text that was set.
    EXPECT_EQ(state.stepping.keyStep, 0.002f);
    EXPECT_EQ(state.stepping.moveStep, 0.05f);
    EXPECT_EQ(state.stepping.substeps, 8);
    EXPECT_EQ(state.stepping.method, Method::implicitEuler);
    EXPECT_EQ(state.cloth().forces.dragCoefficient, 0.5f);
    EXPECT_EQ(state.cloth().forces.windStrength, 7);
    // Gravity is compared as a double, so 1.62 is not rounded to float.
    EXPECT_EQ(state.cloth().forces.gravity, 1.62);
    EXPECT_EQ(state.cloth().springConstants.axisStiffness, 2000.0f);
    EXPECT_EQ(state.cloth().forces.wind, Forces::Wind::redrawn);
    EXPECT_EQ(valueOf(state, parameter("method")), 4.0);
    // The scene's own values stay as they were: method index 0, gravity 9.81 and no drag, whatever
    // has been set since.
    EXPECT_EQ(sceneValueOf(state, parameter("method")), 0.0);
    EXPECT_EQ(sceneValueOf(state, parameter("gravity")), 9.81);
    EXPECT_EQ(sceneValueOf(state, parameter("dragCoefficient")), 0.0);
}

// The sphere coordinates are set to the ends of their range (±1000), and thickness to its lowest
// value, 0; all are accepted.
TEST(ParameterValues, PutTheObstaclesInTheCloth) {
    SceneState state = fresh("tablecloth");
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"ground", "1"},
                                                          {"groundHeight", "-2.5"},
                                                          {"sphereRadius", "1.5"},
                                                          {"sphereX", "4"},
                                                          {"sphereY", "-1000"},
                                                          {"sphereZ", "1000"},
                                                          {"friction", "0.8"},
                                                          {"thickness", "0"},
                                                          {"selfCollision", "1"}}) {
        setParameter(state, name, value);
    }
    const Obstacles& o = state.cloth().obstacles;
    EXPECT_TRUE(o.ground);
    EXPECT_EQ(o.groundHeight, -2.5f);
    EXPECT_EQ(o.sphereRadius, 1.5f);
    // The three separate coordinates end up in the single sphereCentre vector.
    EXPECT_VEC_EQ(o.sphereCentre, Vector3(4.0f, -1000.0f, 1000.0f));
    EXPECT_EQ(o.friction, 0.8f);
    EXPECT_EQ(o.thickness, 0.0f);
    EXPECT_TRUE(o.selfCollision);
    // any() is true here with both the ground and a sphere present.
    EXPECT_TRUE(o.any());
    setParameter(state, "ground", "0");
    setParameter(state, "sphereRadius", "0");
    // A sphere radius of 0 counts as no sphere, so with the ground off as well any() becomes
    // false.
    EXPECT_FALSE(state.cloth().obstacles.any());
    // Self-collision alone is contact too, though no obstacle is in the way.
    EXPECT_TRUE(state.cloth().obstacles.anyContact());
    setParameter(state, "selfCollision", "0");
    EXPECT_FALSE(state.cloth().obstacles.anyContact());
    // setParameter leaves the tablecloth's own values as they were: ground off, height 0, no
    // self-collision.
    EXPECT_EQ(sceneValueOf(state, parameter("groundHeight")), 0.0);
    EXPECT_EQ(sceneValueOf(state, parameter("ground")), 0.0);
    EXPECT_EQ(sceneValueOf(state, parameter("selfCollision")), 0.0);
}

class GroundOn : public ::testing::TestWithParam<std::string> {};

// Each scene's own ground lies below its cloth: turned on at the start, it moves nothing in the
// first steps (the falling cloth reaches it later, 1 m down).
TEST_P(GroundOn, MovesNothingAtTheStart) {
    // A run without the ground gives the reference bytes for the same key presses.
    SceneState plain = fresh(GetParam());
    press(plain, "5s");
    SceneState grounded = fresh(GetParam());  // the same random numbers, the flags' wind
    setParameter(grounded, "ground", "1");
    for (const auto& row : grounded.cloth().particles) {
        for (const Particle& p : row) {
            const Obstacles& o = grounded.cloth().obstacles;
            // Every particle starts above the ground plus the thickness, so turning the ground on
            // finds no contact at the start.
            EXPECT_GT(p.position.y, o.groundHeight + o.thickness);
        }
    }
    press(grounded, "5s");
    // The snapshots must match byte for byte, not just to within a tolerance.
    EXPECT_TRUE(sameBytes(snapshot(grounded.cloth()), snapshot(plain.cloth())));
}

INSTANTIATE_TEST_SUITE_P(Scenes, GroundOn, ::testing::ValuesIn(test::allSceneNames()), test::SceneName{});

class OwnValues : public ::testing::TestWithParam<std::string> {};

// A scene's own values, set at the start and again halfway, leave every byte of a run with every
// key as it was.
TEST_P(OwnValues, ChangeNothing) {
    // The reference run takes the whole script with no settings in between.
    SceneState plain = fresh(GetParam());
    press(plain, everyKey);
    SceneState set = fresh(GetParam());
    // The scene's own values are written before the first key and again after 20 characters of the
    // script; any change they caused would show in the bytes or values below.
    setOwnValues(set);
    press(set, everyKey.substr(0, 20));
    setOwnValues(set);
    press(set, everyKey.substr(20));
    EXPECT_TRUE(sameBytes(snapshot(set.cloth()), snapshot(plain.cloth())));
    // Every parameter the scene has must end with the same value in both runs.
    for (const Parameter& p : parameters()) {
        if (hasParameter(plain, p)) {
            EXPECT_EQ(valueOf(set, p), valueOf(plain, p)) << p.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, OwnValues, ::testing::ValuesIn(test::allSceneNames()), test::SceneName{});

// A new mass factor rebuilds every mass as a cloth built with it has them; where the particles
// are and how fast they go stays as it was.
TEST(MassFactor, RebuildsEveryMassAndKeepsPositionsAndVelocities) {
    // Two states built with the same keys from fresh are equal, so before holds the cloth as it
    // was just before the mass changes.
    SceneState state = fresh("tablecloth_air");
    press(state, "20s2h");
    // A lambda called at once builds the copy, so before can be const.
    const SceneState before = [&] {
        SceneState copy = fresh("tablecloth_air");
        press(copy, "20s2h");
        return copy;
    }();
    setParameter(state, "massFactor", "0.125");
    // A copy of the scene's parameters with only the mass factor changed builds a reference cloth
    // whose masses the changed state must match.
    ClothParameters heavier = state.scene->parameters;
    heavier.setup.massFactor = 0.125f;
    const Scene& scene = *state.scene;
    const Cloth built(scene.width, scene.depth, scene.rows, scene.columns, scene.springCount, scene.height,
                      heavier);
    for (int i = 0; i < state.cloth().rows; ++i) {
        for (int j = 0; j < state.cloth().columns; ++j) {
            const Particle& p = at(state.cloth(), i, j);
            const Particle& old = at(before.cloth(), i, j);
            EXPECT_EQ(p.mass, at(built, i, j).mass);
            EXPECT_EQ(p.inverseMass, at(built, i, j).inverseMass);
            // The scene's own mass factor is 0.05, so every mass grows by 0.125 / 0.05 = 2.5.
            EXPECT_FLOAT_EQ(p.mass / old.mass, 0.125f / 0.05f);
            EXPECT_VEC_EQ(p.position, old.position);
            EXPECT_VEC_EQ(p.velocity, old.velocity);
        }
    }
    EXPECT_EQ(valueOf(state, parameter("massFactor")), 0.125);
    // Inside, mass = 6 * massFactor / 3.
    EXPECT_EQ(at(state.cloth(), 5, 5).mass, 0.25f);
}

struct SpringCase {
    const char* name;
    bool diagonal;
    // A member pointer picks which of the four constants the case reads from SpringConstants.
    float SpringConstants::*constant;
    // A member pointer picks which field of each spring, stiffness or damping, the constant should
    // reach.
    float Spring::*field;
};

void PrintTo(const SpringCase& c, std::ostream* os) { *os << c.name; }

class SpringConstant : public ::testing::TestWithParam<SpringCase> {};

// A spring constant reaches every spring of its kind (along a grid line, or across a cell) and
// no other, nor the other constant of its own springs.
TEST_P(SpringConstant, ReachesEverySpringOfItsKindAndNoOther) {
    const SpringCase& c = GetParam();
    SceneState state = fresh("tablecloth");
    // The cloth the scene makes, built before the change, gives each spring's expected value in
    // the same order.
    const Cloth built = state.scene->makeCloth();
    // 123.5 is exactly representable as a float, so exact equality can be used below.
    setParameter(state, c.name, "123.5");
    int changed = 0;
    for (size_t k = 0; k < state.cloth().springs.size(); ++k) {
        const Spring& s = state.cloth().springs[k];
        const Spring& b = built.springs[k];
        const auto first = indexOf(state.cloth(), s.first);
        const auto second = indexOf(state.cloth(), s.second);
        // A spring whose ends differ in both row and column crosses a cell; any other spring lies
        // along a grid line.
        const bool diagonal = first.i != second.i && first.j != second.j;
        for (float Spring::*field : {&Spring::stiffness, &Spring::damping}) {
            // Only the field of the case's kind of spring should change; every other field keeps
            // its built value.
            const bool hit = diagonal == c.diagonal && field == c.field;
            EXPECT_EQ(s.*field, hit ? 123.5f : b.*field) << "spring " << k;
            changed += hit ? 1 : 0;
        }
        // Rest lengths never change when a spring constant is set.
        EXPECT_EQ(s.restLength, b.restLength);
    }
    // 10 x 11 springs along each grid direction, 2 x 10 x 10 across the cells.
    EXPECT_EQ(changed, c.diagonal ? 200 : 220);
    EXPECT_EQ(state.cloth().springConstants.*c.constant, 123.5f);
    EXPECT_EQ(valueOf(state, parameter(c.name)), 123.5);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SpringConstant,
    ::testing::Values(
        SpringCase{"axisStiffness", false, &SpringConstants::axisStiffness, &Spring::stiffness},
        SpringCase{"axisDamping", false, &SpringConstants::axisDamping, &Spring::damping},
        SpringCase{"diagonalStiffness", true, &SpringConstants::diagonalStiffness, &Spring::stiffness},
        SpringCase{"diagonalDamping", true, &SpringConstants::diagonalDamping, &Spring::damping}),
    test::CaseName{});

// Drag set on a flag comes on top of gravity and the wind: a particle without springs moving at
// (3, 0, 4), speed 5, feels 0.5 * 25 against its motion besides its weight and its wind.
TEST(Drag, JoinsTheWindOfAFlag) {
    SceneState state = fresh("flag");
    // With all four spring constants at 0, springs add no force, leaving weight, wind and drag.
    for (const char* name : {"axisStiffness", "axisDamping", "diagonalStiffness", "diagonalDamping"})
        setParameter(state, name, "0");
    setParameter(state, "dragCoefficient", "0.5");
    // editCloth gives write access, so the velocity can be set by hand.
    Particle& p = at(state.editCloth(), 4, 4);
    p.velocity = Vector3(3.0f, 0.0f, 4.0f);
    // The wind is drawn before the forces are computed, so windForces holds the wind this force
    // pass uses.
    state.editCloth().drawWind();
    state.editCloth().computeForces();
    // windForces is laid out row by row with 11 per row, so particle (4, 4) is at 4 * 11 + 4 = 48.
    const Vector3 wind = state.cloth().windForces[4 * 11 + 4];
    // The drag is 0.5 × 5 × (3, 0, 4) = (7.5, 0, 10), pointing against the motion.
    EXPECT_VEC_NEAR(p.force, test::weightOf(p) + wind + Vector3(-7.5f, 0.0f, -10.0f), 1e-5);
}

TEST(Gravity, IsHeldInDoubleAsTheForcePassUsesIt) {
    SceneState state = fresh("falling_cloth");
    setParameter(state, "gravity", "1.625");
    state.editCloth().computeForces();
    const Particle& p = at(state.editCloth(), 3, 3);
    // The weight is computed in double and only then cast to float, so the exact float is
    // expected.
    EXPECT_EQ(p.force.y, static_cast<float>(-1.625 * p.mass));
    setParameter(state, "gravity", "0");
    state.editCloth().computeForces();
    // With gravity at 0, particle (3, 3) of a fresh falling_cloth has no vertical force at all.
    EXPECT_EQ(at(state.cloth(), 3, 3).force.y, 0.0f);
}

// The comparison's settings are checked as the second cloth will take them, and change nothing of
// the scene's own cloth, which clothsim replays alone.
TEST(ComparisonSettings, AreCheckedAndLeaveTheScenesClothAlone) {
    const Scene& flag = *findScene("flag");
    const Scene& tablecloth = *findScene("tablecloth");
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"compare", "1"}, {"compare", "0"}, {"compare.method", "rk4"}, {"compare.resolution", "21"}}) {
        // compare.resolution is accepted here, though resolution is refused in a scene's starting
        // settings.
        EXPECT_NO_THROW(checkScriptSetting(flag, name, value)) << name << "=" << value;
        EXPECT_TRUE(isComparisonSetting(name));
    }
    // Returns the refusal's text, or "accepted" if checkScriptSetting did not throw.
    const auto refused = [](const Scene& scene, const char* name, const char* value) {
        try {
            checkScriptSetting(scene, name, value);
        } catch (const ParameterError& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    EXPECT_EQ(refused(flag, "compare", "2"), "compare takes 1 (a second cloth beside) or 0 (none)");
    EXPECT_EQ(refused(flag, "compare.method", "leapfrog"),
              "method takes one of " + rangeOf(*findParameter("method")));
    // rfind(..., 0) == 0 checks only that the message starts with this text; comparison settings
    // are checked against the scene's own parameters.
    EXPECT_EQ(refused(tablecloth, "compare.windStrength", "2").rfind("tablecloth has no windStrength", 0),
              0U);
    // The part after "compare." must be a parameter, and "compare" itself is not one.
    EXPECT_EQ(refused(flag, "compare.compare", "1").rfind("unknown parameter", 0), 0U);
    // A name that only starts with the letters "compare" is not a comparison setting.
    EXPECT_FALSE(isComparisonSetting("compared"));

    SceneState state = fresh("flag");
    const auto before = snapshot(state.cloth());
    setParameter(state, "compare", "1");
    setParameter(state, "compare.keyStep", "0.02");
    // Setting compare and compare.keyStep leaves the state's own step and every byte of its cloth
    // as they were.
    EXPECT_EQ(state.stepping.keyStep, flag.keyStep);
    EXPECT_TRUE(sameBytes(snapshot(state.cloth()), before));
}

struct RefusedCase {
    const char* name;
    const char* scene;
    std::string parameter;
    std::string value;
    std::string message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class Refused : public ::testing::TestWithParam<RefusedCase> {};

// A setting the scene cannot take changes nothing and says what it takes.
TEST_P(Refused, WithAMessageThatSaysWhatIsValid) {
    const RefusedCase& c = GetParam();
    SceneState state = fresh(c.scene);
    // The snapshot lets the test show that a refused setting changed no byte of the cloth.
    const auto before = snapshot(state.cloth());
    try {
        setParameter(state, c.parameter, c.value);
        FAIL() << "accepted " << c.parameter << "=" << c.value;
    } catch (const ParameterError& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_TRUE(sameBytes(snapshot(state.cloth()), before));
    // keyStep is checked in every case, even when a different parameter was refused.
    EXPECT_EQ(state.stepping.keyStep, state.scene->keyStep);
    // readSetting refuses the same text without any state, so the refusal happens while the text
    // is read.
    EXPECT_THROW(readSetting(*state.scene, c.parameter, c.value), ParameterError);
}

// The parameter names are listed in table order; an unknown or empty name gets this whole list.
const std::string unknownName =
    "unknown parameter; the parameters are resolution, keyStep, moveStep, substeps, method, xpbdIterations, "
    "axisStiffness, axisDamping, diagonalStiffness, diagonalDamping, massFactor, dragCoefficient, "
    "windStrength, gravity, ground, groundHeight, sphereRadius, sphereX, sphereY, sphereZ, friction, "
    "thickness, selfCollision";
const std::string resolutionRange = "resolution takes a whole number from 2 to 1000";
const std::string keyStepRange = "keyStep takes a number from 1e-06 to 1 s";
const std::string substepsRange = "substeps takes a whole number from 1 to 1000";

// Notable cases: an empty value gets the range message; "1e2" for substeps is refused although 100
// is in range; "3" for the method is refused, though the method is held as an index; "nan", "inf"
// and "1e39", which is beyond the largest float, are refused; a space on either side and two signs
// are refused, while a single leading "+" is taken. Wind is refused on tablecloth, and the message
// names the scenes that have it.
INSTANTIATE_TEST_SUITE_P(
    Forms, Refused,
    ::testing::Values(
        RefusedCase{"UnknownName", "flag", "keystep", "0.1", unknownName},
        RefusedCase{"EmptyName", "flag", "", "0.1", unknownName},
        RefusedCase{"EmptyValue", "flag", "keyStep", "", keyStepRange},
        RefusedCase{"SingleParticle", "tablecloth", "resolution", "1", resolutionRange},
        RefusedCase{"BeyondAMillionParticles", "flag_hires", "resolution", "1001", resolutionRange},
        RefusedCase{"FractionOfAParticle", "tablecloth", "resolution", "40.5", resolutionRange},
        RefusedCase{"NotANumber", "flag", "keyStep", "fast", keyStepRange},
        RefusedCase{"TrailingJunk", "flag", "keyStep", "0.001s", keyStepRange},
        RefusedCase{"LeadingSpace", "flag", "keyStep", " 0.001", keyStepRange},
        RefusedCase{"TrailingSpace", "flag", "keyStep", "0.001 ", keyStepRange},
        RefusedCase{"TwoSigns", "flag", "keyStep", "+-0.001", keyStepRange},
        RefusedCase{"NaN", "flag", "keyStep", "nan", keyStepRange},
        RefusedCase{"Infinity", "flag", "keyStep", "inf", keyStepRange},
        RefusedCase{"BeyondFloats", "flag", "keyStep", "1e39", keyStepRange},
        RefusedCase{"ZeroStep", "flag", "keyStep", "0", keyStepRange},
        RefusedCase{"NegativeStep", "flag", "moveStep", "-0.01", "moveStep takes a number from 1e-06 to 1 s"},
        RefusedCase{"StepTooLong", "flag", "keyStep", "1.5", keyStepRange},
        RefusedCase{"NoSubsteps", "flag", "substeps", "0", substepsRange},
        RefusedCase{"TooManySubsteps", "flag", "substeps", "1001", substepsRange},
        RefusedCase{"FractionOfASubstep", "flag", "substeps", "2.5", substepsRange},
        RefusedCase{"SubstepsInPowersOfTen", "flag", "substeps", "1e2", substepsRange},
        RefusedCase{
            "UnknownMethod", "flag", "method", "RK4",
            "method takes one of symplectic-euler, explicit-euler, verlet, rk4, implicit-euler, xpbd"},
        RefusedCase{
            "MethodByNumber", "flag", "method", "3",
            "method takes one of symplectic-euler, explicit-euler, verlet, rk4, implicit-euler, xpbd"},
        RefusedCase{"NegativeStiffness", "flag", "axisStiffness", "-1",
                    "axisStiffness takes a number from 0 to 1e+06 N/m"},
        RefusedCase{"StiffnessTooHigh", "flag", "diagonalStiffness", "2e6",
                    "diagonalStiffness takes a number from 0 to 1e+06 N/m"},
        RefusedCase{"DampingTooHigh", "flag", "axisDamping", "10001",
                    "axisDamping takes a number from 0 to 10000 kg/s"},
        RefusedCase{"MasslessCloth", "flag", "massFactor", "0",
                    "massFactor takes a number from 1e-06 to 1000 kg"},
        RefusedCase{"NegativeDrag", "tablecloth_air", "dragCoefficient", "-0.1",
                    "dragCoefficient takes a number from 0 to 100 kg/m"},
        RefusedCase{"WindWithoutAFlag", "tablecloth", "windStrength", "3",
                    "tablecloth has no windStrength (only flag, flag_hires have)"},
        RefusedCase{"WindTooStrong", "flag_hires", "windStrength", "101",
                    "windStrength takes a whole number from 0 to 100"},
        RefusedCase{"GravityUpwards", "falling_cloth", "gravity", "-9.81",
                    "gravity takes a number from 0 to 100 m/s^2"},
        RefusedCase{"NegativeThickness", "tablecloth", "thickness", "-0.001",
                    "thickness takes a number from 0 to 10 m"},
        RefusedCase{"CentreNotANumber", "tablecloth", "sphereZ", "nan",
                    "sphereZ takes a number from -1000 to 1000 m"},
        RefusedCase{"CentreBeyondTheRange", "tablecloth", "sphereX", "1e4",
                    "sphereX takes a number from -1000 to 1000 m"},
        RefusedCase{"FrictionAboveTwo", "tablecloth", "friction", "2.5",
                    "friction takes a number from 0 to 2"},
        RefusedCase{"GroundHalfOn", "tablecloth", "ground", "0.5",
                    "ground takes a whole number from 0 to 1"}),
    test::CaseName{});

// The parameters page's table: one row per parameter, in the table's order, with its unit,
// range and description as the program has them.
TEST(ParameterTable, IsThePagesTable) {
    // CLOTHSIM_PARAMETERS_PAGE is a macro defined outside this file; the test fails if the page
    // cannot be opened.
    std::ifstream page(CLOTHSIM_PARAMETERS_PAGE);
    ASSERT_TRUE(page) << CLOTHSIM_PARAMETERS_PAGE;
    std::vector<std::string> rows;
    bool inTable = false;
    for (std::string line; std::getline(page, line);) {
        // The header row opens the table; lines before it are ignored.
        if (line.starts_with("| Name | Unit | Values | Default | What |")) {
            inTable = true;
        } else if (inTable && !line.starts_with("|")) {
            break;
        } else if (inTable && !line.starts_with("|--")) {
            rows.push_back(line);
        }
    }
    // The counts must match before the rows are paired up, so row k is compared with parameter k.
    ASSERT_EQ(rows.size(), parameters().size());
    for (size_t k = 0; k < rows.size(); ++k) {
        const Parameter& p = parameters()[k];
        // The start covers name, unit and range; the Default column between this start and the end
        // is not checked.
        const std::string start =
            "| `" + std::string(p.name) + "` | " + std::string(p.unit) + " | " + rangeOf(p) + " | ";
        EXPECT_TRUE(rows[k].starts_with(start)) << rows[k] << "\nshould start with\n" << start;
        // Each row must end with the description exactly as the program has it.
        const std::string end = " | " + std::string(p.description) + " |";
        EXPECT_TRUE(rows[k].ends_with(end)) << rows[k] << "\nshould end with\n" << end;
    }
}

}  // namespace
}  // namespace clothsim
