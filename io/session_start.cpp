#include "io/session_start.hpp"

#include <utility>
#include <variant>

#include "io/printable.hpp"
#include "session/parameters.hpp"

namespace clothsim {

namespace {

// A setting the scene cannot take, as a UsageError that quotes it as the user wrote it, between
// `before` and `after`.
void check(const Scene& scene, const Setting& setting, std::string_view before, std::string_view after) {
    try {
        checkSetting(scene, setting.name, setting.value);
    } catch (const ParameterError& e) {
        throw UsageError(std::string(before) + printable(setting.name + "=" + setting.value) +
                         std::string(after) + ": " + e.what());
    }
}

}  // namespace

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

std::string sceneNames() {
    std::string names;
    for (const Scene& scene : allScenes()) {
        if (!names.empty()) names += ", ";
        names += scene.name;
    }
    return names;
}

const Scene& sceneNamed(std::string_view name) {
    const Scene* scene = findScene(name);
    if (scene == nullptr)
        throw UsageError("unknown scene '" + printable(name) + "'; the scenes are " + sceneNames());
    return *scene;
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
    SessionStart start{&scene, settings_, keys_ ? parseScript(*keys_) : Script{}};
    for (const Setting& setting : start.settings) check(scene, setting, "--set ", "");
    for (const ScriptItem& item : start.script) {
        if (const auto* setting = std::get_if<Setting>(&item)) check(scene, *setting, "--keys: [", "]");
    }
    return start;
}

}  // namespace clothsim
