/*
 * Collects --set and --keys from a command line and turns them into a SessionStart for a scene.
 * The caller hands take each argument position; take consumes the ones it knows and moves at past
 * a separate value. finish, called once the scene is known, checks every --set setting, parses the
 * key script, and adds a warning for each script byte that is no key.
 */
#include "io/session_start.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "io/printable.hpp"
#include "session/keys.hpp"

namespace clothsim {

std::optional<std::string> optionValue(std::string_view name, std::span<const std::string> args,
                                       std::size_t& at) {
    const std::string_view arg = args[at];
    if (arg == name) {
        if (at + 1 >= args.size()) throw UsageError("option " + std::string(name) + " needs a value");
        return args[++at];
    }
    // The = must follow the name directly, so "--keysx=1" is not --keys.
    if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
        return std::string(arg.substr(name.size() + 1));
    }
    return std::nullopt;
}

bool SessionStartReader::take(std::span<const std::string> args, std::size_t& at) {
    if (auto value = optionValue("--keys", args, at)) {
        // A second --keys is an error rather than an override, while --set may repeat, and its
        // settings keep their command-line order.
        if (keys_) throw UsageError("option --keys is given twice");
        keys_ = std::move(*value);
        return true;
    }
    if (auto set = optionValue("--set", args, at)) {
        std::optional<Setting> setting = splitSetting(*set);
        if (!setting) {
            throw UsageError("option --set needs NAME=VALUE, e.g. keyStep=0.001, not '" + printable(*set) +
                             "'");
        }
        settings_.push_back(std::move(*setting));
        return true;
    }
    return false;
}

std::vector<std::string> scriptWarnings(std::string_view script, std::string_view source) {
    const auto isKey = [](char c) {
        for (const KeyMeaning& meaning : keyMeanings()) {
            if (meaning.key == c) return true;
        }
        return false;
    };
    std::vector<std::string> warnings;
    std::string told;
    for (std::size_t at = 0; at < script.size(); ++at) {
        const char c = script[at];
        if (c == '[') {
            // Jumps to the closing ], or to the end when there is none; the loop's ++at then steps
            // past it.
            at = std::min(script.find(']', at), script.size());  // a setting: no keys inside
        } else if ((c < '0' || c > '9') && !isKey(c) && told.find(c) == std::string::npos) {
            told += c;
            warnings.push_back(std::string(source) + ": '" + printable(std::string_view(&c, 1)) +
                               "' at position " + std::to_string(at + 1) + " is no key and does nothing");
        }
    }
    return warnings;
}

SessionStart SessionStartReader::finish(const Scene& scene) const {
    for (const Setting& setting : settings_) checkSetting(scene, setting, "--set ", "");
    if (!keys_) return {&scene, settings_, Script{}, {}};
    return {&scene, settings_, parseSceneScript(scene, *keys_, "--keys"), scriptWarnings(*keys_, "--keys")};
}

}  // namespace clothsim
