#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "viewer/texture.hpp"

namespace clothsim {

// The lessons' figures as textures, each decoded from its PNG bytes (lessonImage) the first time
// it is shown and kept for the window's life.
class Figures {
public:
    // The figure of that name; null when there is none or it cannot be read.
    const Texture* texture(std::string_view image);

private:
    std::map<std::string, std::unique_ptr<Texture>, std::less<>> textures_;
};

}  // namespace clothsim
