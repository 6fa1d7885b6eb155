#include "viewer/texture.hpp"

#include <GL/gl.h>

namespace clothsim {

Texture::Texture(int width, int height, std::span<const std::uint8_t> rgba) : width_(width), height_(height) {
    GLuint name = 0;
    glGenTextures(1, &name);
    name_ = name;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Rows of four bytes a pixel start on whole words, as the default unpacking takes them.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

Texture::~Texture() {
    const GLuint name = name_;
    glDeleteTextures(1, &name);
}

}  // namespace clothsim
