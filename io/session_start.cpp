#include "io/session_start.hpp"

#include <utility>
#include <variant>

#include "io/printable.hpp"

namespace clothsim {

std::optional<std::string> optionValue(std::string_view name, std::span<const std::string> args,
                                       std::size_t& at) {
    const std::string_view arg = args[at];
    if (arg == name) {
        if (at + 1 >= args.size()) throw UsageError("option " + std::string(name) + " needs a value");
        return args[++at];
    }
    if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
        return std::string(arg.substr(name.size() + 1));
    }
    return std::nullopt;
}

bool SessionStartReader::take(std::span<const std::string> args, std::size_t& at) {
    if (auto value = optionValue("--keys", args, at)) {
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

SessionStart SessionStartReader::finish(const Scene& scene) const {
    for (const Setting& setting : settings_) checkSetting(scene, setting, "--set ", "");
    return {&scene, settings_, keys_ ? parseSceneScript(scene, *keys_, "--keys") : Script{}};
}

}  // namespace clothsim
