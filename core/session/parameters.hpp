#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "methods/method.hpp"
#include "model/scene.hpp"
#include "session/scene_state.hpp"

namespace clothsim {

// A NAME=VALUE the lab cannot take: an unknown name, a malformed or out-of-range value, or a
// parameter the scene lacks. The message names the valid names, the range or the methods; it never
// repeats the text it was given, so front ends quote that themselves, made printable.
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
    bool logarithmic =
        false;              // spans decades: sliders go by powers of ten (0 still reachable when lowest is 0)
    bool integer = false;   // whole numbers only
    bool isMethod = false;  // the value is a method's name, not a number
    bool restarts = false;  // a change starts the scene over (session/resolution.hpp), so a slider sets
                            // it where the hand lets go, not on the way there
};

// The table, in the order help texts list it.
std::span<const Parameter> parameters();
// The parameter of that name, or nullptr.
const Parameter* findParameter(std::string_view name);

// The lab's rows come in groups that a front end may fold, each a run of the table from its first
// parameter to the next group's: the step and the method (the grid's resolution with them), the
// springs, mass and air, contact.
struct ParameterGroup {
    std::string_view title;
    std::string_view first;  // the name of its first parameter
};
std::span<const ParameterGroup> parameterGroups();
// The group that holds `parameter`, one of parameters().
const ParameterGroup& groupOf(const Parameter& parameter);

// Whether the scene has this parameter (windStrength: the flags only; every other one: all).
bool hasParameter(const Scene& scene, const Parameter& parameter);
bool hasParameter(const SceneState& state, const Parameter& parameter);

// The parameter's value in the running scene, and the scene's own value (for a method: its index
// in methodNames; for the mass factor: the scene's at the resolution in effect, see atResolution;
// for a setting the scene starts with, Scene::settings, the value it gives).
// `parameter` is one of parameters().
double valueOf(const SceneState& state, const Parameter& parameter);
double sceneValueOf(const SceneState& state, const Parameter& parameter);

// NAME and VALUE (text as typed: "0.001", "rk4") read and checked against `scene`, changing
// nothing: what clothsim checks before a run starts. Throws ParameterError.
struct ParameterValue {
    const Parameter* parameter;
    double value;  // exactly what the scene will hold: a float's value for the float parameters
};
ParameterValue readSetting(const Scene& scene, std::string_view name, std::string_view value);

// A second cloth beside the scene's, as the studio compares them and a recording keeps it:
// "compare=1" shows it (the scene starts over with it), "compare=0" takes it away, and
// "compare.NAME=VALUE" sets a parameter of the second cloth. These change nothing of the scene's
// own cloth, which clothsim replays alone.
inline constexpr std::string_view compareName = "compare";
inline constexpr std::string_view comparePrefix = "compare.";
bool isComparisonSetting(std::string_view name);
// The name a setting of cloth k goes by in a script: NAME for the scene's cloth (0),
// "compare.NAME" for the second (1).
std::string settingNameOf(std::string_view name, std::size_t cloth);

// Any setting a script may hold, the parameters' and the comparison's, checked against `scene`
// as readSetting checks a parameter. Throws ParameterError.
void checkScriptSetting(const Scene& scene, std::string_view name, std::string_view value);

// Sets NAME to VALUE in the running scene; it takes effect at the next step, or for a parameter
// that restarts the scene (the resolution) starts it over. Throws ParameterError. Setting the
// value in effect changes nothing at all, so neither do a fresh scene's own values, nor do the
// comparison's settings, which are the second cloth's.
void setParameter(SceneState& state, std::string_view name, std::string_view value);
// A value readSetting read and checked for this scene, set without reading it again.
void setParameter(SceneState& state, const ParameterValue& setting);

// The settings the scene starts with (Scene::settings), set in the running scene one after the
// other: what SceneState does when a scene starts. Throws ParameterError for a setting the scene
// cannot take, or one that starts the scene over (the resolution is the record's grid).
void applySceneSettings(SceneState& state);

// The shortest text that reads back to the same value ("0.001" for the float nearest to it,
// 17 digits at most for gravity's double, "rk4" for a method), and "NAME=VALUE" as a recording
// writes it.
std::string formatValue(const Parameter& parameter, double value);
std::string formatSetting(const Parameter& parameter, double value);

// The values a parameter takes, as help texts and messages show them: "1e-06 to 1", "1 to 1000",
// or the methods' names joined by ", ".
std::string rangeOf(const Parameter& parameter);

// What a panel tells of a parameter: its description, then its range with its unit on a second
// line ("time step of the key \"s\"\n1e-06 to 1 s").
std::string aboutParameter(const Parameter& parameter);

}  // namespace clothsim
