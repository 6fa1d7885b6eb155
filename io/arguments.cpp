/*
 * Turns text a user typed into a scene, a picture size or a script checked against a scene, and
 * turns every refusal into a UsageError that quotes the input through printable and says what was
 * expected.
 */
#include "io/arguments.hpp"

#include <variant>

#include "io/printable.hpp"
#include "session/parameters.hpp"

namespace clothsim {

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
    if (scene == nullptr) {
        throw UsageError("unknown scene '" + printable(name) + "'; the scenes are " + sceneNames());
    }
    return *scene;
}

ImageSize parseImageSize(std::string_view text, std::string_view source) {
    const std::string quoted = "bad " + std::string(source) + " '" + printable(text) + "'";
    const auto bad = [&quoted] {
        return UsageError(quoted + ": expected WIDTHxHEIGHT in pixels, e.g. 640x480");
    };
    // One side of the size: an empty side or any non-digit, a sign included, is a format error.
    // Stopping at the first value past the limit keeps "99999999999" at 99999 and gives the range
    // error, not an overflow.
    const auto side = [&](std::string_view digits) {
        if (digits.empty()) throw bad();
        long value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') throw bad();
            value = value * 10 + (c - '0');
            if (value > maxImageSide) break;  // no overflow, whatever the length
        }
        if (value < 1 || value > maxImageSide) {
            throw UsageError(quoted + ": width and height must be 1 to " + std::to_string(maxImageSide));
        }
        return static_cast<int>(value);
    };
    // The first lower-case x splits the text; in "640x480x2" the height "480x2" holds a non-digit
    // and is refused, and "640X480" has no split at all.
    const size_t x = text.find('x');
    if (x == std::string_view::npos) throw bad();
    // A braced list is evaluated left to right, so a bad width is reported before a bad height.
    const ImageSize size{side(text.substr(0, x)), side(text.substr(x + 1))};
    return size;
}

void checkSetting(const Scene& scene, const Setting& setting, std::string_view before,
                  std::string_view after) {
    try {
        checkScriptSetting(scene, setting.name, setting.value);
    } catch (const ParameterError& e) {
        throw UsageError(std::string(before) + printable(setting.name + "=" + setting.value) +
                         std::string(after) + ": " + e.what());
    }
}

Script parseSceneScript(const Scene& scene, std::string_view text, std::string_view source) {
    Script script = parseScript(text, source);
    // A setting is quoted as it sits in the script, e.g. "--keys: [name=value]: " followed by the
    // scene's reason.
    const std::string before = std::string(source) + ": [";
    for (const ScriptItem& item : script) {
        if (const auto* setting = std::get_if<Setting>(&item)) checkSetting(scene, *setting, before, "]");
    }
    return script;
}

}  // namespace clothsim
