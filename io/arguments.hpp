#pragma once

#include <string>
#include <string_view>

#include "io/script.hpp"
#include "model/scene.hpp"

namespace clothsim {

// What a front end takes from its user as text before a run: a scene by name, a picture's size, a
// script for a scene. clothsim checks its options with these, and the web page its address, so
// both refuse the same things with the same words: a UsageError that names what is wrong and what
// would be right. `source` names where the text came from ("--size", "--keys", ...).

// The scenes' names in the table's order, ", " between them.
std::string sceneNames();

// The scene of that name; for none, "unknown scene 'NAME'; the scenes are ...".
const Scene& sceneNamed(std::string_view name);

// A picture's size in pixels.
struct ImageSize {
    int width = 0;
    int height = 0;
    bool operator==(const ImageSize&) const = default;
};

constexpr int maxImageSide = 8192;

// "640x480": two whole numbers of 1 to maxImageSide joined by a lower-case x, nothing else.
ImageSize parseImageSize(std::string_view text, std::string_view source);

// A setting the scene cannot take, as a UsageError that quotes it as the user wrote it, between
// `before` and `after`, and says why.
void checkSetting(const Scene& scene, const Setting& setting, std::string_view before,
                  std::string_view after);

// A script for `scene`: parsed (see parseScript) and every setting in it checked against the
// scene, so that a run refuses a script it could not finish before its first press.
Script parseSceneScript(const Scene& scene, std::string_view text, std::string_view source);

}  // namespace clothsim
