#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/arguments.hpp"
#include "io/script.hpp"
#include "model/scene.hpp"

namespace clothsim {

// How a session starts, as every command line gives it: a scene, the settings made before the
// first key (--set NAME=VALUE, in order) and a script of keys and settings (--keys SCRIPT).
struct SessionStart {
    const Scene* scene = nullptr;
    std::vector<Setting> settings;
    Script script;
    // One line per character of the script that is no key: the scene ignores it, as its program
    // does, but the writer of the script may have meant another ("100 s", "100S").
    std::vector<std::string> warnings;
};

// What scriptWarnings says of each character of `script` that is no key, at its first place.
std::vector<std::string> scriptWarnings(std::string_view script, std::string_view source);

// The value of option `name` when args[at] is it, as "--name VALUE" (at then moves to VALUE) or
// "--name=VALUE"; nullopt when args[at] is another. Throws UsageError when VALUE is missing.
std::optional<std::string> optionValue(std::string_view name, std::span<const std::string> args,
                                       std::size_t& at);

// Reads --set and --keys from a command line, then checks what they ask of the scene.
class SessionStartReader {
public:
    // Takes args[at] when it is --set or --keys; false when it is neither.
    bool take(std::span<const std::string> args, std::size_t& at);
    // The start on `scene`: the script parsed, and every setting, of --set and of the script,
    // checked against the scene. Throws UsageError, quoting the setting as it was written.
    SessionStart finish(const Scene& scene) const;

private:
    std::vector<Setting> settings_;
    std::optional<std::string> keys_;
};

}  // namespace clothsim
