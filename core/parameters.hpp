#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "keys.hpp"
#include "method.hpp"

namespace clothsim {

// A NAME=VALUE the lab cannot take: an unknown name, a malformed or out-of-range value, or a
// parameter the scene lacks. The message names the valid names, the range or the methods.
struct ParameterError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// One number of a scene that the lab can change, for one run of clothsim or live in the studio.
// Every front end (clothsim --set, script tokens [NAME=VALUE], the studio's panel, the web page)
// reads this table; none lists the names again.
struct Parameter {
    std::string_view name;         // "keyStep"
    std::string_view unit;         // "s", "N/m", ... ; empty for pure numbers
    std::string_view description;  // one line for help texts and panels
    double lowest;                 // the range, both ends included
    double highest;
    bool logarithmic;  // spans decades: sliders go by powers of ten (0 still reachable when lowest is 0)
    bool integer;      // whole numbers only
    bool isMethod;     // the value is a method's name, not a number
};

std::span<const Parameter> parameters();
const Parameter* findParameter(std::string_view name);

// Whether `state`'s scene has this parameter (windStrength: the flags only).
bool hasParameter(const SceneState& state, const Parameter& parameter);

// The parameter's value in the running scene, and the scene's own value (for a method: its index
// in methodNames).
double valueOf(const SceneState& state, const Parameter& parameter);
double sceneValueOf(const SceneState& state, const Parameter& parameter);

// Sets NAME to VALUE (text as typed: "0.001", "rk4") in the running scene; it takes effect at
// the next step. Throws ParameterError. Setting a scene's own value changes nothing at all.
void setParameter(SceneState& state, std::string_view name, std::string_view value);

// "NAME=VALUE" as a recording writes it, with as many digits as read back to the same value.
std::string formatSetting(const Parameter& parameter, double value);

}  // namespace clothsim
