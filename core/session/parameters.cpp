/*
 * Holds the table of adjustable scene numbers and the rules to read, check, apply and print them.
 * Each Row pairs a public Parameter with a getter over a Values snapshot and a setter on
 * SceneState. The front ends see only the Parameter copies in `table`, and rowOf maps such a
 * pointer back to its Row by index, so both arrays must stay in the same order. A setting travels
 * as text through readSetting, which looks up the name, checks the scene, parses and checks the
 * range, and then to setParameter, which calls the row's setter. formatSetting writes a value back
 * with the fewest digits that read back to it.
 */
#include "session/parameters.hpp"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "session/resolution.hpp"

namespace clothsim {

namespace {

// The method parameter's value is an index into methodNames, so its range runs from 0 to the last
// index.
constexpr double lastMethod = static_cast<double>(methodNames.size() - 1);

// What the parameters' values are read from: a cloth's grid, its stepping, spring constants, mass
// factor and forces, those of the running scene or the scene's own.
struct Values {
    // Filled by valueOf from the running state and by sceneValueOf from the scene's own values, so
    // one getter serves both.
    int resolution = 0;
    Stepping stepping;
    SpringConstants springs;
    float massFactor = 0.0f;
    Forces forces;
    Obstacles obstacles;
};

// One row of the table: the parameter, where its value is read, and where a value x is written
// (x already read and checked, in the double that `held` gives).
struct Row {
    Parameter parameter;
    // get and set are plain function pointers, so capture-free lambdas and template instances both
    // fit in a constexpr table.
    double (*get)(const Values&);
    void (*set)(SceneState&, double);
    bool inDouble = false;  // held in double, as the force pass uses it; else a float (or an int)
    bool windOnly = false;  // only the scenes with wind have it
};

template <float SpringConstants::*constant>
double springValue(const Values& values) {
    return values.springs.*constant;
}

// The cloth takes all four constants at once.
template <float SpringConstants::*constant>
void setSpring(SceneState& state, double value) {
    // A read-modify-write: setSprings takes the whole set, so the other three constants are copied
    // from the current ones.
    SpringConstants springs = state.springs();
    springs.*constant = static_cast<float>(value);
    state.setSprings(springs);
}

// One field of the forces or the obstacles changed, the others kept.
template <typename Field>
void setForce(SceneState& state, Field Forces::*field, Field value) {
    Forces forces = state.forces();
    forces.*field = value;
    state.setForces(forces);
}

template <typename Field>
void setObstacleField(SceneState& state, Field Obstacles::*field, Field value) {
    Obstacles obstacles = state.obstacles();
    obstacles.*field = value;
    state.setObstacles(obstacles);
}

template <float Obstacles::*number>
double obstacleValue(const Values& values) {
    return values.obstacles.*number;
}

template <float Obstacles::*number>
void setObstacle(SceneState& state, double value) {
    setObstacleField(state, number, static_cast<float>(value));
}

template <float Vector3::*axis>
double centreValue(const Values& values) {
    return values.obstacles.sphereCentre.*axis;
}

template <float Vector3::*axis>
void setCentre(SceneState& state, double value) {
    // The centre is a single Vector3, so one axis is changed on a copy and the whole centre is
    // written back.
    Vector3 centre = state.obstacles().sphereCentre;
    centre.*axis = static_cast<float>(value);
    setObstacleField(state, &Obstacles::sphereCentre, centre);
}

// The grid from the coarsest cloth (2 x 2) to a million particles; steps from a microsecond to a
// second; stiffness, damping, mass and drag over many decades from 0 (a damping or a drag of 0 is
// none); gravity from none to ten times the earth's; the obstacles anywhere within a kilometre, a
// friction coefficient up to that of rubber on rubber.
constexpr std::array rows{
    Row{.parameter = {.name = "resolution",
                      .unit = "",
                      .description = "particles along each side of the cloth; a change starts the scene over",
                      .lowest = 2.0,
                      .highest = 1000.0,
                      .logarithmic = true,
                      .integer = true,
                      .restarts = true},
        .get = [](const Values& v) -> double { return v.resolution; },
        .set = [](SceneState& s, double x) { changeResolution(s, static_cast<int>(x)); }},
    Row{.parameter = {.name = "keyStep",
                      .unit = "s",
                      .description = "time step of the key \"s\"",
                      .lowest = 1e-6,
                      .highest = 1.0,
                      .logarithmic = true},
        .get = [](const Values& v) -> double { return v.stepping.keyStep; },
        .set = [](SceneState& s, double x) { s.stepping.keyStep = static_cast<float>(x); }},
    Row{.parameter = {.name = "moveStep",
                      .unit = "s",
                      .description = "time step after a corner move",
                      .lowest = 1e-6,
                      .highest = 1.0,
                      .logarithmic = true},
        .get = [](const Values& v) -> double { return v.stepping.moveStep; },
        .set = [](SceneState& s, double x) { s.stepping.moveStep = static_cast<float>(x); }},
    Row{.parameter = {.name = "substeps",
                      .unit = "",
                      .description = "each step is taken as this many equal steps",
                      .lowest = 1.0,
                      .highest = 1000.0,
                      .logarithmic = true,
                      .integer = true},
        .get = [](const Values& v) -> double { return v.stepping.substeps; },
        .set = [](SceneState& s, double x) { s.stepping.substeps = static_cast<int>(x); }},
    Row{.parameter = {.name = "method",
                      .unit = "",
                      .description = "how a step advances the cloth",
                      .lowest = 0.0,
                      .highest = lastMethod,
                      .integer = true,
                      .isMethod = true},
        .get = [](const Values& v) { return static_cast<double>(indexOf(v.stepping.method)); },
        .set = [](SceneState& s, double x) { s.setMethod(methodNames[static_cast<size_t>(x)].method); }},
    Row{.parameter = {.name = "xpbdIterations",
                      .unit = "",
                      .description = "sweeps of XPBD over the springs in each sub-step",
                      .lowest = 1.0,
                      .highest = 1000.0,
                      .logarithmic = true,
                      .integer = true},
        .get = [](const Values& v) -> double { return v.stepping.xpbdIterations; },
        .set = [](SceneState& s, double x) { s.stepping.xpbdIterations = static_cast<int>(x); }},
    Row{.parameter = {.name = "axisStiffness",
                      .unit = "N/m",
                      .description = "stiffness of every spring along a grid line",
                      .lowest = 0.0,
                      .highest = 1e6,
                      .logarithmic = true},
        .get = springValue<&SpringConstants::axisStiffness>,
        .set = setSpring<&SpringConstants::axisStiffness>},
    Row{.parameter = {.name = "axisDamping",
                      .unit = "kg/s",
                      .description = "damping of every spring along a grid line",
                      .lowest = 0.0,
                      .highest = 1e4,
                      .logarithmic = true},
        .get = springValue<&SpringConstants::axisDamping>,
        .set = setSpring<&SpringConstants::axisDamping>},
    Row{.parameter = {.name = "diagonalStiffness",
                      .unit = "N/m",
                      .description = "stiffness of every spring across a cell",
                      .lowest = 0.0,
                      .highest = 1e6,
                      .logarithmic = true},
        .get = springValue<&SpringConstants::diagonalStiffness>,
        .set = setSpring<&SpringConstants::diagonalStiffness>},
    Row{.parameter = {.name = "diagonalDamping",
                      .unit = "kg/s",
                      .description = "damping of every spring across a cell",
                      .lowest = 0.0,
                      .highest = 1e4,
                      .logarithmic = true},
        .get = springValue<&SpringConstants::diagonalDamping>,
        .set = setSpring<&SpringConstants::diagonalDamping>},
    Row{.parameter = {.name = "massFactor",
                      .unit = "kg",
                      .description =
                          "every mass: an inner particle weighs 2 x massFactor, corner (0, 0) a third",
                      .lowest = 1e-6,
                      .highest = 1e3,
                      .logarithmic = true},
        .get = [](const Values& v) -> double { return v.massFactor; },
        .set = [](SceneState& s, double x) { s.setMassFactor(static_cast<float>(x)); }},
    Row{.parameter = {.name = "dragCoefficient",
                      .unit = "kg/m",
                      .description = "air drag, dragCoefficient x speed^2 against the motion",
                      .lowest = 0.0,
                      .highest = 100.0,
                      .logarithmic = true},
        .get = [](const Values& v) -> double { return v.forces.dragCoefficient; },
        .set = [](SceneState& s, double x) { setForce(s, &Forces::dragCoefficient, static_cast<float>(x)); }},
    Row{.parameter = {.name = "windStrength",
                      .unit = "",
                      .description = "the random wind factor is drawn from 0 to this (flags only)",
                      .lowest = 0.0,
                      .highest = 100.0,
                      .integer = true},
        .get = [](const Values& v) -> double { return v.forces.windStrength; },
        .set = [](SceneState& s, double x) { setForce(s, &Forces::windStrength, static_cast<int>(x)); },
        .windOnly = true},
    Row{.parameter = {.name = "gravity",
                      .unit = "m/s^2",
                      .description = "acceleration of gravity, along -y",
                      .lowest = 0.0,
                      .highest = 100.0},
        .get = [](const Values& v) { return v.forces.gravity; },
        .set = [](SceneState& s, double x) { setForce(s, &Forces::gravity, x); },
        .inDouble = true},
    Row{.parameter = {.name = "ground",
                      .unit = "",
                      .description = "1: the cloth lies on a ground plane at groundHeight; 0: no ground",
                      .lowest = 0.0,
                      .highest = 1.0,
                      .integer = true},
        .get = [](const Values& v) -> double { return v.obstacles.ground ? 1.0 : 0.0; },
        .set = [](SceneState& s, double x) { setObstacleField(s, &Obstacles::ground, x != 0.0); }},
    Row{.parameter = {.name = "groundHeight",
                      .unit = "m",
                      .description = "height y of the ground plane",
                      .lowest = -1000.0,
                      .highest = 1000.0},
        .get = obstacleValue<&Obstacles::groundHeight>,
        .set = setObstacle<&Obstacles::groundHeight>},
    Row{.parameter = {.name = "sphereRadius",
                      .unit = "m",
                      .description = "radius of a fixed sphere the cloth meets; 0: no sphere",
                      .lowest = 0.0,
                      .highest = 1000.0,
                      .logarithmic = true},
        .get = obstacleValue<&Obstacles::sphereRadius>,
        .set = setObstacle<&Obstacles::sphereRadius>},
    Row{.parameter = {.name = "sphereX",
                      .unit = "m",
                      .description = "x of the sphere's centre",
                      .lowest = -1000.0,
                      .highest = 1000.0},
        .get = centreValue<&Vector3::x>,
        .set = setCentre<&Vector3::x>},
    Row{.parameter = {.name = "sphereY",
                      .unit = "m",
                      .description = "y of the sphere's centre",
                      .lowest = -1000.0,
                      .highest = 1000.0},
        .get = centreValue<&Vector3::y>,
        .set = setCentre<&Vector3::y>},
    Row{.parameter = {.name = "sphereZ",
                      .unit = "m",
                      .description = "z of the sphere's centre",
                      .lowest = -1000.0,
                      .highest = 1000.0},
        .get = centreValue<&Vector3::z>,
        .set = setCentre<&Vector3::z>},
    Row{.parameter = {.name = "friction",
                      .unit = "",
                      .description =
                          "Coulomb's mu of every contact: sliding loses at most mu x the normal change",
                      .lowest = 0.0,
                      .highest = 2.0},
        .get = obstacleValue<&Obstacles::friction>,
        .set = setObstacle<&Obstacles::friction>},
    Row{.parameter = {.name = "thickness",
                      .unit = "m",
                      .description = "how close a particle may come to the ground, the sphere or "
                                     "(selfCollision) another particle",
                      .lowest = 0.0,
                      .highest = 10.0,
                      .logarithmic = true},
        .get = obstacleValue<&Obstacles::thickness>,
        .set = setObstacle<&Obstacles::thickness>},
    Row{.parameter = {.name = "selfCollision",
                      .unit = "",
                      .description = "1: particles that are not grid neighbours keep thickness apart; 0: the "
                                     "cloth passes through itself",
                      .lowest = 0.0,
                      .highest = 1.0,
                      .integer = true},
        .get = [](const Values& v) -> double { return v.obstacles.selfCollision ? 1.0 : 0.0; },
        .set = [](SceneState& s, double x) { setObstacleField(s, &Obstacles::selfCollision, x != 0.0); }},
};

// The table as the front ends read it: the rows' parameters.
template <size_t n>
constexpr std::array<Parameter, n> parametersOf(const std::array<Row, n>& from) {
    // Copies each Row's parameter in order. rowOf relies on table[k] and rows[k] being the same
    // parameter.
    std::array<Parameter, n> parameters{};
    for (size_t k = 0; k < n; ++k) parameters[k] = from[k].parameter;
    return parameters;
}
constexpr std::array table = parametersOf(rows);

// The row of one of parameters(), found by its place in the table.
const Row& rowOf(const Parameter& parameter) {
    // std::less gives a total order over all pointers, where a plain < between pointers into
    // different arrays is unspecified. Any Parameter not stored in table throws, even a copy of
    // one.
    const std::less<const Parameter*> before;
    if (before(&parameter, table.data()) || !before(&parameter, table.data() + table.size()))
        throw ParameterError("unknown parameter");
    // Example: a pointer to table[1], keyStep, gives the offset 1 and so rows[1].
    return rows[static_cast<size_t>(&parameter - table.data())];
}

// Gravity is held in double as the force pass uses it, the counts as ints, every other number as
// a float: the value a parameter holds, from any double.
double held(const Parameter& parameter, double value) {
    // Integer and double parameters keep the double as given. All others are rounded to float and
    // widened back, which is the value the state will hold.
    if (parameter.integer || rowOf(parameter).inDouble) return value;
    return static_cast<float>(value);
}

// Whether `text` is a plain decimal number: an optional sign, digits with at most one point and
// at least one digit, and an optional exponent. No spaces, no hexadecimal, no "inf" or "nan",
// nothing after it.
bool isDecimal(std::string_view text, bool whole) {
    // at walks through the text. digits() moves it over a run of decimal digits and returns how
    // many it passed.
    size_t at = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
    const auto digits = [&] {
        const size_t from = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        return at - from;
    };
    size_t count = digits();
    // A whole number takes no point and no exponent, so "1.0" or "1e3" for an integer parameter
    // stops here and fails the final check.
    if (!whole && at < text.size() && text[at] == '.') {
        ++at;
        count += digits();
    }
    // Digits on either side of the point count: "5." and ".5" pass, while "." and "-" alone do
    // not.
    if (count == 0) return false;
    if (!whole && at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        // An exponent mark needs at least one digit after it, so "1e" and "1e+" fail.
        if (digits() == 0) return false;
    }
    // Anything left over fails, such as a space, "inf" or hexadecimal letters.
    return at == text.size();
}

// All of `text` as a number of that type, rounded once as the C library reads it.
template <typename Number>
std::optional<double> number(std::string_view text) {
    // isDecimal has already refused everything the strto functions would take beyond plain
    // decimals, so the C functions here only do the rounding.
    constexpr bool whole = std::is_integral_v<Number>;
    if (!isDecimal(text, whole)) return std::nullopt;
    const std::string copy(text);
    // errno is cleared first, because the strto functions set it only on a range error.
    errno = 0;
    double value = 0.0;
    if constexpr (whole) {
        value = static_cast<double>(std::strtoll(copy.c_str(), nullptr, 10));
    } else if constexpr (std::is_same_v<Number, float>) {
        // A float parameter is read by strtof, so the text is rounded straight to float once, not
        // to double and then to float.
        value = std::strtof(copy.c_str(), nullptr);
    } else {
        value = std::strtod(copy.c_str(), nullptr);
    }
    // An integer outside long long's range is refused, and so is a real that overflows to
    // infinity. A real that underflows toward zero is kept and left to the range check.
    if (errno == ERANGE && (whole || std::isinf(value))) return std::nullopt;
    return value;
}

// The fewest significant digits that read back to `value` as a Number, written plainly or in
// powers of ten, whichever is shorter (plainly when both are as long): "0.001", "1e-06", "1000".
template <typename Number>
std::string shortest(double value) {
    // Tries 1, 2, ... 16 significant digits in %e form until the text reads back exactly to
    // `value`, by strtof or strtod as Number says. If none does, the loop ends at 17, which
    // round-trips every double.
    std::array<char, 48> text{};
    int digits = 1;
    for (; digits < 17; ++digits) {
        std::snprintf(text.data(), text.size(), "%.*e", digits - 1, value);
        const double back = std::is_same_v<Number, float> ? std::strtof(text.data(), nullptr)
                                                          : std::strtod(text.data(), nullptr);
        if (back == value) break;
    }
    // Written again, since after a loop that ran out the buffer holds only 16 digits.
    std::snprintf(text.data(), text.size(), "%.*e", digits - 1, value);
    const std::string scientific = text.data();
    // The digits and the power of ten of d.ddde+XX, written out without the exponent.
    const bool negative = scientific.starts_with('-');
    const size_t e = scientific.find('e');
    // Example: "-1.25e-03" gives negative true, e at 5, mantissa "1.25" and then "125", and power
    // -3.
    std::string mantissa = scientific.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
    std::erase(mantissa, '.');
    const int power = std::atoi(scientific.c_str() + e + 1);
    std::string plain(negative ? "-" : "");
    const size_t whole = power >= 0 ? static_cast<size_t>(power) + 1 : 0;  // digits before the point
    // Every digit lies before the point. For 1000 the text is "1e+03", the mantissa "1" and the
    // power 3, so "1" and three zeros give "1000".
    if (power >= static_cast<int>(mantissa.size()) - 1) {
        plain += mantissa;
        plain.append(whole - mantissa.size(), '0');
    } else if (power >= 0) {
        plain.append(mantissa, 0, whole);
        plain += '.';
        plain.append(mantissa, whole);
    } else {
        // A negative power puts -power - 1 zeros after "0.", so "1e-03" gives "0.001".
        plain += "0.";
        plain.append(static_cast<size_t>(-power) - 1, '0');
        plain += mantissa;
    }
    // Ties go to the plain form, as "0.001" and "1e-03" both have five characters. For 1e-6,
    // "1e-06" beats "0.000001".
    return plain.size() <= scientific.size() ? plain : scientific;
}

std::optional<double> parse(const Parameter& parameter, std::string_view text) {
    // A method is given by name and becomes its index in methodNames. An unknown name gives
    // nullopt.
    if (parameter.isMethod) {
        const std::optional<Method> method = methodNamed(text);
        if (!method) return std::nullopt;
        return static_cast<double>(indexOf(*method));
    }
    // The reading precision follows the row, as held() does, so the parsed value and the range
    // ends are rounded alike.
    if (parameter.integer) return number<long long>(text);
    if (rowOf(parameter).inDouble) return number<double>(text);
    return number<float>(text);
}

template <typename Names>
std::string joined(const Names& rows) {
    std::string text;
    for (const auto& row : rows) {
        // Names are separated by ", " with nothing before the first. It works for any range whose
        // elements have a name member, as table and methodNames do.
        if (!text.empty()) text += ", ";
        text += row.name;
    }
    return text;
}

std::string valuesText(const Parameter& parameter) {
    // Example: for axisStiffness the text is "a number from 0 to 1e+06 N/m".
    if (parameter.isMethod) return "one of " + rangeOf(parameter);
    std::string text =
        std::string(parameter.integer ? "a whole number" : "a number") + " from " + rangeOf(parameter);
    if (!parameter.unit.empty()) text += " " + std::string(parameter.unit);
    return text;
}

}  // namespace

std::span<const Parameter> parameters() { return table; }

// A linear search by exact, case-sensitive name, giving nullptr when none matches. The pointer
// returned points into table, as rowOf requires.
const Parameter* findParameter(std::string_view name) {
    for (const Parameter& parameter : table) {
        if (parameter.name == name) return &parameter;
    }
    return nullptr;
}

// Each group is named by the first parameter it covers. groupOf depends on these names appearing
// in table's order.
constexpr std::array<ParameterGroup, 4> groups{{
    {"Step and method", "resolution"},
    {"Springs", "axisStiffness"},
    {"Mass and air", "massFactor"},
    {"Contact", "ground"},
}};

std::span<const ParameterGroup> parameterGroups() { return groups; }

const ParameterGroup& groupOf(const Parameter& parameter) {
    const ParameterGroup* group = &groups.front();
    // Walks the table in order, switching to a group whenever that group's first parameter is
    // reached, and stops at `parameter`. Gravity, which comes after massFactor and before ground,
    // falls in "Mass and air".
    for (const Parameter& row : table) {
        for (const ParameterGroup& next : groups) {
            if (row.name == next.first) group = &next;
        }
        if (&row == &parameter) break;
    }
    return *group;
}

bool hasParameter(const Scene& scene, const Parameter& parameter) {
    // Only wind-only rows depend on the scene: they exist where the scene's extra force has some
    // wind.
    return !rowOf(parameter).windOnly || Forces::of(scene.parameters.extraForce).wind != Forces::Wind::none;
}

bool hasParameter(const SceneState& state, const Parameter& parameter) {
    return hasParameter(*state.scene, parameter);
}

double valueOf(const SceneState& state, const Parameter& parameter) {
    // Reads from the running state, so a change made by setParameter shows here at once.
    return rowOf(parameter).get({state.rows(), state.stepping, state.springs(), state.massFactor(),
                                 state.forces(), state.obstacles()});
}

double sceneValueOf(const SceneState& state, const Parameter& parameter) {
    const Scene& scene = *state.scene;
    // A setting the scene itself declares wins. Its text is read and checked as any typed setting
    // is.
    for (const SceneSetting& setting : scene.settings) {
        if (setting.name == parameter.name) return readSetting(scene, setting.name, setting.value).value;
    }
    Stepping stepping;  // the programs' own sub-steps and method
    stepping.keyStep = scene.keyStep;
    stepping.moveStep = scene.moveStep;
    // The scene's own mass factor and drag are those that give its cloth's mass and drag at the
    // grid in effect.
    const Scene grid = atResolution(scene, state.rows());
    // The grid count, springs and obstacles are the scene's own, not the running values.
    return rowOf(parameter).get({scene.rows, stepping, scene.parameters.springs,
                                 grid.parameters.setup.massFactor, Forces::of(grid.parameters.extraForce),
                                 scene.parameters.obstacles});
}

ParameterValue readSetting(const Scene& scene, std::string_view name, std::string_view value) {
    const Parameter* parameter = findParameter(name);
    // Checks run in order: an unknown name, then a parameter this scene lacks, then an unreadable
    // or out-of-range value. Each message lists what would be accepted.
    if (parameter == nullptr) throw ParameterError("unknown parameter; the parameters are " + joined(table));
    if (!hasParameter(scene, *parameter)) {
        std::string having;
        // Lists every scene that does have the parameter, in allScenes order, for the message.
        for (const Scene& other : allScenes()) {
            if (!hasParameter(other, *parameter)) continue;
            having += (having.empty() ? "" : ", ") + std::string(other.name);
        }
        throw ParameterError(std::string(scene.name) + " has no " + std::string(name) + " (only " + having +
                             " have)");
    }
    const std::optional<double> read = parse(*parameter, value);
    // The range ends are rounded into the parameter's precision, as the value was. keyStep's
    // lowest, 1e-6, becomes the float nearest 1e-6, the same number strtof gives for "1e-6", so
    // the end itself is accepted.
    const double lowest = held(*parameter, parameter->lowest);
    const double highest = held(*parameter, parameter->highest);
    // NaN fails both comparisons; infinities and overflows fall outside every range.
    if (!read || !(*read >= lowest && *read <= highest))
        throw ParameterError(std::string(name) + " takes " + valuesText(*parameter));
    return {parameter, *read == 0.0 ? 0.0 : *read};  // -0 is 0
}

bool isComparisonSetting(std::string_view name) {
    // compare itself, or any name that starts with the compare prefix, belongs to a second cloth.
    return name == compareName || name.starts_with(comparePrefix);
}

std::string settingNameOf(std::string_view name, std::size_t cloth) {
    // Cloth 0 uses the bare name, and every other cloth's setting gets the compare prefix.
    return (cloth == 0 ? std::string() : std::string(comparePrefix)) + std::string(name);
}

void checkScriptSetting(const Scene& scene, std::string_view name, std::string_view value) {
    // compare takes only the texts "0" and "1". A prefixed name is stripped and checked as the
    // plain parameter against this scene.
    if (name == compareName) {
        if (value != "0" && value != "1")
            throw ParameterError("compare takes 1 (a second cloth beside) or 0 (none)");
        return;
    }
    readSetting(scene, name.starts_with(comparePrefix) ? name.substr(comparePrefix.size()) : name, value);
}

void setParameter(SceneState& state, std::string_view name, std::string_view value) {
    // Comparison settings are only validated here and change nothing in this state.
    if (isComparisonSetting(name)) {
        checkScriptSetting(*state.scene, name, value);
        return;
    }
    setParameter(state, readSetting(*state.scene, name, value));
}

void setParameter(SceneState& state, const ParameterValue& setting) {
    // readSetting has already parsed and range-checked the value, so the row's setter only
    // converts and stores it.
    rowOf(*setting.parameter).set(state, setting.value);
}

void applySceneSettings(SceneState& state) {
    const Scene& scene = *state.scene;
    for (const SceneSetting& setting : scene.settings) {
        const ParameterValue read = readSetting(scene, setting.name, setting.value);
        // A scene's settings are applied to a state already built. A parameter that restarts the
        // scene, such as resolution, would undo that, so it is refused.
        if (read.parameter->restarts) {
            throw ParameterError(std::string(scene.name) + " cannot start with " + std::string(setting.name) +
                                 " set: it starts the scene over");
        }
        setParameter(state, read);
    }
}

std::string formatValue(const Parameter& parameter, double value) {
    // value is a method's index, and at() throws on one outside methodNames.
    if (parameter.isMethod) return std::string(methodNames.at(static_cast<size_t>(value)).name);
    // Integers print with no digits after the point: 3.0 gives "3".
    if (parameter.integer) return std::to_string(static_cast<long long>(value));
    // Zero is handled first, so -0 also prints as "0".
    if (value == 0.0) return "0";
    // A float parameter is formatted as a float. 0.1f widened to double is 0.100000001490116...,
    // which shortest<double> would write in 17 digits, while shortest<float> writes "0.1".
    return rowOf(parameter).inDouble ? shortest<double>(value) : shortest<float>(static_cast<float>(value));
}

std::string formatSetting(const Parameter& parameter, double value) {
    return std::string(parameter.name) + "=" + formatValue(parameter, value);
}

std::string aboutParameter(const Parameter& parameter) {
    // Two lines: the description, then the range with its unit.
    std::string text(parameter.description);
    text += '\n';
    text += rangeOf(parameter);
    if (!parameter.unit.empty()) text.append(" ").append(parameter.unit);
    return text;
}

std::string rangeOf(const Parameter& parameter) {
    // A method's range is the list of method names rather than two ends.
    if (parameter.isMethod) return joined(methodNames);
    return formatValue(parameter, parameter.lowest) + " to " + formatValue(parameter, parameter.highest);
}

}  // namespace clothsim
