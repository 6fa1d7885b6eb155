#include "session/parameters.hpp"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <type_traits>

#include "session/resolution.hpp"

namespace clothsim {

namespace {

// The rows of the table, in its order.
enum class Slot {
    resolution,
    keyStep,
    moveStep,
    substeps,
    method,
    axisStiffness,
    axisDamping,
    diagonalStiffness,
    diagonalDamping,
    massFactor,
    dragCoefficient,
    windStrength,
    gravity,
};

constexpr double lastMethod = static_cast<double>(methodNames.size() - 1);

// The grid from the coarsest cloth (2 x 2) to a million particles; steps from a microsecond to a
// second; stiffness, damping, mass and drag over many decades from 0 (a damping or a drag of 0 is
// none); gravity from none to ten times the earth's.
constexpr std::array<Parameter, 13> table{{
    {"resolution", "", "particles along each side of the cloth; a change starts the scene over", 2.0, 1000.0,
     true, true, false, true},
    {"keyStep", "s", "time step of the key \"s\"", 1e-6, 1.0, true, false, false, false},
    {"moveStep", "s", "time step after a corner move", 1e-6, 1.0, true, false, false, false},
    {"substeps", "", "each step is taken as this many equal steps", 1.0, 1000.0, true, true, false, false},
    {"method", "", "how a step advances the cloth", 0.0, lastMethod, false, true, true, false},
    {"axisStiffness", "N/m", "stiffness of every spring along a grid line", 0.0, 1e6, true, false, false,
     false},
    {"axisDamping", "kg/s", "damping of every spring along a grid line", 0.0, 1e4, true, false, false, false},
    {"diagonalStiffness", "N/m", "stiffness of every spring across a cell", 0.0, 1e6, true, false, false,
     false},
    {"diagonalDamping", "kg/s", "damping of every spring across a cell", 0.0, 1e4, true, false, false, false},
    {"massFactor", "kg", "every mass: an inner particle weighs 2 x massFactor, corner (0, 0) a third", 1e-6,
     1e3, true, false, false, false},
    {"dragCoefficient", "kg/m", "air drag, dragCoefficient x speed^2 against the motion", 0.0, 100.0, true,
     false, false, false},
    {"windStrength", "", "the random wind factor is drawn from 0 to this (flags only)", 0.0, 100.0, false,
     true, false, false},
    {"gravity", "m/s^2", "acceleration of gravity, along -y", 0.0, 100.0, false, false, false, false},
}};

Slot slotOf(const Parameter& parameter) {
    const Parameter* row = findParameter(parameter.name);
    if (row == nullptr) throw ParameterError("unknown parameter");
    return static_cast<Slot>(row - table.data());
}

// Gravity is held in double as the force pass uses it, the counts as ints, every other number as
// a float: the value a parameter holds, from any double.
double held(const Parameter& parameter, double value) {
    if (parameter.integer || slotOf(parameter) == Slot::gravity) return value;
    return static_cast<float>(value);
}

// Whether `text` is a plain decimal number: an optional "-", digits with at most one point and at
// least one digit, and an optional exponent. No spaces, no "+" in front, no hexadecimal, no
// "inf" or "nan", nothing after it.
bool isDecimal(std::string_view text, bool whole) {
    size_t at = text.starts_with('-') ? 1 : 0;
    const auto digits = [&] {
        const size_t from = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        return at - from;
    };
    size_t count = digits();
    if (!whole && at < text.size() && text[at] == '.') {
        ++at;
        count += digits();
    }
    if (count == 0) return false;
    if (!whole && at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (digits() == 0) return false;
    }
    return at == text.size();
}

// All of `text` as a number of that type, rounded once as the C library reads it.
template <typename Number>
std::optional<double> number(std::string_view text) {
    constexpr bool whole = std::is_integral_v<Number>;
    if (!isDecimal(text, whole)) return std::nullopt;
    const std::string copy(text);
    errno = 0;
    double value = 0.0;
    if constexpr (whole) {
        value = static_cast<double>(std::strtoll(copy.c_str(), nullptr, 10));
    } else if constexpr (std::is_same_v<Number, float>) {
        value = std::strtof(copy.c_str(), nullptr);
    } else {
        value = std::strtod(copy.c_str(), nullptr);
    }
    if (errno == ERANGE && (whole || std::isinf(value))) return std::nullopt;
    return value;
}

// The fewest significant digits that read back to `value` as a Number, written plainly or in
// powers of ten, whichever is shorter (plainly when both are as long): "0.001", "1e-06", "1000".
template <typename Number>
std::string shortest(double value) {
    std::array<char, 48> text{};
    int digits = 1;
    for (; digits < 17; ++digits) {
        std::snprintf(text.data(), text.size(), "%.*e", digits - 1, value);
        const double back = std::is_same_v<Number, float> ? std::strtof(text.data(), nullptr)
                                                          : std::strtod(text.data(), nullptr);
        if (back == value) break;
    }
    std::snprintf(text.data(), text.size(), "%.*e", digits - 1, value);
    const std::string scientific = text.data();
    // The digits and the power of ten of d.ddde+XX, written out without the exponent.
    const bool negative = scientific.starts_with('-');
    const size_t e = scientific.find('e');
    std::string mantissa = scientific.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
    std::erase(mantissa, '.');
    const int power = std::atoi(scientific.c_str() + e + 1);
    std::string plain(negative ? "-" : "");
    const size_t whole = power >= 0 ? static_cast<size_t>(power) + 1 : 0;  // digits before the point
    if (power >= static_cast<int>(mantissa.size()) - 1) {
        plain += mantissa;
        plain.append(whole - mantissa.size(), '0');
    } else if (power >= 0) {
        plain.append(mantissa, 0, whole);
        plain += '.';
        plain.append(mantissa, whole);
    } else {
        plain += "0.";
        plain.append(static_cast<size_t>(-power) - 1, '0');
        plain += mantissa;
    }
    return plain.size() <= scientific.size() ? plain : scientific;
}

std::optional<double> parse(const Parameter& parameter, std::string_view text) {
    if (parameter.isMethod) {
        const std::optional<Method> method = methodNamed(text);
        if (!method) return std::nullopt;
        return static_cast<double>(indexOf(*method));
    }
    if (parameter.integer) return number<long long>(text);
    if (slotOf(parameter) == Slot::gravity) return number<double>(text);
    return number<float>(text);
}

template <typename Names>
std::string joined(const Names& rows) {
    std::string text;
    for (const auto& row : rows) {
        if (!text.empty()) text += ", ";
        text += row.name;
    }
    return text;
}

std::string valuesText(const Parameter& parameter) {
    if (parameter.isMethod) return "one of " + rangeOf(parameter);
    std::string text =
        std::string(parameter.integer ? "a whole number" : "a number") + " from " + rangeOf(parameter);
    if (!parameter.unit.empty()) text += " " + std::string(parameter.unit);
    return text;
}

void apply(SceneState& state, const Parameter& parameter, double value) {
    Stepping& stepping = state.stepping;
    const auto f = static_cast<float>(value);
    switch (slotOf(parameter)) {
        case Slot::resolution: changeResolution(state, static_cast<int>(value)); return;
        case Slot::keyStep: stepping.keyStep = f; return;
        case Slot::moveStep: stepping.moveStep = f; return;
        case Slot::substeps: stepping.substeps = static_cast<int>(value); return;
        case Slot::method: stepping.method = methodNames[static_cast<size_t>(value)].method; return;
        case Slot::axisStiffness:
        case Slot::axisDamping:
        case Slot::diagonalStiffness:
        case Slot::diagonalDamping:
        case Slot::massFactor:
        case Slot::dragCoefficient:
        case Slot::windStrength:
        case Slot::gravity: break;  // numbers of the cloth itself, below
    }
    Cloth& cloth = state.editCloth();
    SpringConstants springs = cloth.springConstants;
    switch (slotOf(parameter)) {
        case Slot::resolution:
        case Slot::keyStep:
        case Slot::moveStep:
        case Slot::substeps:
        case Slot::method: return;
        case Slot::axisStiffness: springs.axisStiffness = f; break;
        case Slot::axisDamping: springs.axisDamping = f; break;
        case Slot::diagonalStiffness: springs.diagonalStiffness = f; break;
        case Slot::diagonalDamping: springs.diagonalDamping = f; break;
        case Slot::massFactor: cloth.setMassFactor(f); return;
        case Slot::dragCoefficient: cloth.forces.dragCoefficient = f; return;
        case Slot::windStrength: cloth.forces.windStrength = static_cast<int>(value); return;
        case Slot::gravity: cloth.forces.gravity = value; return;
    }
    cloth.setSpringConstants(springs);
}

// The value of `slot` that a cloth of `resolution` x `resolution` particles, `stepping`, `springs`,
// `massFactor` and `forces` make.
double valueIn(Slot slot, int resolution, const Stepping& stepping, const SpringConstants& springs,
               float massFactor, const Forces& forces) {
    switch (slot) {
        case Slot::resolution: return resolution;
        case Slot::keyStep: return stepping.keyStep;
        case Slot::moveStep: return stepping.moveStep;
        case Slot::substeps: return stepping.substeps;
        case Slot::method: return static_cast<double>(indexOf(stepping.method));
        case Slot::axisStiffness: return springs.axisStiffness;
        case Slot::axisDamping: return springs.axisDamping;
        case Slot::diagonalStiffness: return springs.diagonalStiffness;
        case Slot::diagonalDamping: return springs.diagonalDamping;
        case Slot::massFactor: return massFactor;
        case Slot::dragCoefficient: return forces.dragCoefficient;
        case Slot::windStrength: return forces.windStrength;
        case Slot::gravity: return forces.gravity;
    }
    return 0.0;
}

}  // namespace

std::span<const Parameter> parameters() { return table; }

const Parameter* findParameter(std::string_view name) {
    for (const Parameter& parameter : table) {
        if (parameter.name == name) return &parameter;
    }
    return nullptr;
}

bool hasParameter(const Scene& scene, const Parameter& parameter) {
    if (slotOf(parameter) == Slot::windStrength)
        return Forces::of(scene.parameters.extraForce).wind != Forces::Wind::none;
    return true;
}

bool hasParameter(const SceneState& state, const Parameter& parameter) {
    return hasParameter(*state.scene, parameter);
}

double valueOf(const SceneState& state, const Parameter& parameter) {
    const Cloth& cloth = state.cloth();
    return valueIn(slotOf(parameter), cloth.rows, state.stepping, cloth.springConstants, cloth.massFactor,
                   cloth.forces);
}

double sceneValueOf(const SceneState& state, const Parameter& parameter) {
    const Scene& scene = *state.scene;
    Stepping stepping;  // the programs' own sub-steps and method
    stepping.keyStep = scene.keyStep;
    stepping.moveStep = scene.moveStep;
    // The scene's own mass factor is the one that gives its cloth's mass at the grid in effect.
    const float massFactor = atResolution(scene, state.cloth().rows).parameters.setup.massFactor;
    return valueIn(slotOf(parameter), scene.rows, stepping, scene.parameters.springs, massFactor,
                   Forces::of(scene.parameters.extraForce));
}

ParameterValue readSetting(const Scene& scene, std::string_view name, std::string_view value) {
    const Parameter* parameter = findParameter(name);
    if (parameter == nullptr) throw ParameterError("unknown parameter; the parameters are " + joined(table));
    if (!hasParameter(scene, *parameter)) {
        std::string having;
        for (const Scene& other : allScenes()) {
            if (!hasParameter(other, *parameter)) continue;
            having += (having.empty() ? "" : ", ") + std::string(other.name);
        }
        throw ParameterError(std::string(scene.name) + " has no " + std::string(name) + " (only " + having +
                             " have)");
    }
    const std::optional<double> read = parse(*parameter, value);
    const double lowest = held(*parameter, parameter->lowest);
    const double highest = held(*parameter, parameter->highest);
    // NaN fails both comparisons; infinities and overflows fall outside every range.
    if (!read || !(*read >= lowest && *read <= highest))
        throw ParameterError(std::string(name) + " takes " + valuesText(*parameter));
    return {parameter, *read == 0.0 ? 0.0 : *read};  // -0 is 0
}

void setParameter(SceneState& state, std::string_view name, std::string_view value) {
    const ParameterValue setting = readSetting(*state.scene, name, value);
    apply(state, *setting.parameter, setting.value);
}

std::string formatValue(const Parameter& parameter, double value) {
    if (parameter.isMethod) return std::string(methodNames.at(static_cast<size_t>(value)).name);
    if (parameter.integer) return std::to_string(static_cast<long long>(value));
    if (value == 0.0) return "0";
    return slotOf(parameter) == Slot::gravity ? shortest<double>(value)
                                              : shortest<float>(static_cast<float>(value));
}

std::string formatSetting(const Parameter& parameter, double value) {
    return std::string(parameter.name) + "=" + formatValue(parameter, value);
}

std::string aboutParameter(const Parameter& parameter) {
    std::string text(parameter.description);
    text += '\n';
    text += rangeOf(parameter);
    if (!parameter.unit.empty()) text.append(" ").append(parameter.unit);
    return text;
}

std::string rangeOf(const Parameter& parameter) {
    if (parameter.isMethod) return joined(methodNames);
    return formatValue(parameter, parameter.lowest) + " to " + formatValue(parameter, parameter.highest);
}

}  // namespace clothsim
