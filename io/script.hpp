#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace clothsim {

// Input the user got wrong: a one-line message, exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One character of a script, pressed `count` times in a row.
struct KeyRun {
    std::int64_t count;
    unsigned char key;
    bool operator==(const KeyRun&) const = default;
};

// NAME=VALUE, as written: what the names and values mean is the parameters' business
// (session/parameters.hpp). Neither is empty; the name holds no "=", the value no "=" nor "]".
struct Setting {
    std::string name;
    std::string value;
    bool operator==(const Setting&) const = default;
};

// A script in order: runs of key presses, and settings that apply between them.
using ScriptItem = std::variant<KeyRun, Setting>;
using Script = std::vector<ScriptItem>;

constexpr std::int64_t maxPresses = 1'000'000'000;

// "300s2h" is 300 presses of "s", then 2 of "h"; "100s[keyStep=0.001]1000s" sets keyStep after
// the hundredth press. Digits only ever form repeat counts and "[" only starts a setting, which
// runs to the next "]"; every other byte is a key press, bound or not. Throws UsageError, with the
// position, for a count with no key after it, a count before a setting, a setting that is not
// closed or not NAME=VALUE, and a script of more than maxPresses presses; the message starts with
// `source`, where the script came from.
Script parseScript(std::string_view script, std::string_view source = "--keys");

// "NAME=VALUE" split at its one "=", or nullopt when it is not that with both sides non-empty.
std::optional<Setting> splitSetting(std::string_view text);

// Key presses, settings not counted.
std::int64_t pressCount(const Script& script);

// Adds one press of `key`, to the last run when that is the same key.
void appendPress(Script& script, unsigned char key);
// Adds a setting; one that follows a setting of the same name with no press between replaces it.
void appendSetting(Script& script, Setting setting);

// The script that parseScript reads back as `script`, "300s2h[keyStep=0.001]s" for 300 "s", 2
// "h", a setting and an "s"; a count of 1 is left out. The keys must not be digits nor "[", which
// parseScript never makes keys either.
std::string formatScript(const Script& script);

}  // namespace clothsim
