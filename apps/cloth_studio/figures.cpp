/*
 * Decodes the lessons' figures from PNG bytes held in memory, using libpng's simplified API, and
 * caches each texture by name. A figure that cannot be read is cached as null as well, so every
 * name is decoded at most once per Figures object.
 */
#include "figures.hpp"

#include <png.h>

#include <cstdint>
#include <vector>

#include "studio/lesson.hpp"

namespace clothsim {

namespace {

// A PNG file's pixels as red, green, blue and alpha bytes; null when they cannot be read.
std::unique_ptr<Texture> decode(std::span<const unsigned char> file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (file.empty() || png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0)
        return nullptr;
    image.format = PNG_FORMAT_RGBA;
    // PNG_IMAGE_SIZE uses the RGBA format set just above: four bytes per pixel.
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return nullptr;
    }
    return std::make_unique<Texture>(static_cast<int>(image.width), static_cast<int>(image.height), pixels);
}

}  // namespace

const Texture* Figures::texture(std::string_view image) {
    auto found = textures_.find(image);
    if (found == textures_.end())
        found = textures_.emplace(std::string(image), decode(lessonImage(image))).first;
    return found->second.get();
}

}  // namespace clothsim
