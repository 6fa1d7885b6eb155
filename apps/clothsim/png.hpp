#pragma once

#include <cstdio>
#include <string>

#include "viewer/offscreen.hpp"

namespace clothsim {

// Encodes the image as an 8-bit RGB PNG, non-interlaced, with no time stamp or other chunk that
// could differ between runs: the same pixels always give the same bytes. Throws WriteError.
void writePng(std::FILE* out, const RgbImage& image, const std::string& name);

// Writes the PNG to `path` through OutputFile: the file appears complete or not at all.
void savePng(const std::string& path, const RgbImage& image);

}  // namespace clothsim
