#pragma once

#include <string>
#include <string_view>

namespace clothsim {

// The window title in the bytes GLUT hands to the X server unchanged: freeglut stores the title
// as an ISO 8859-1 STRING property, so UTF-8 text is re-encoded to one byte per character.
// Characters beyond U+00FF and malformed UTF-8 sequences become '?'.
std::string windowTitle(std::string_view utf8);

}  // namespace clothsim
