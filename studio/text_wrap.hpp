#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace clothsim {

// The width of a piece of text in the front end's units (pixels, or characters in a test).
using TextWidth = std::function<float(std::string_view)>;

// `text` broken into lines no wider than `width` where it can be: at spaces only, and never at a
// space that holds a number to its unit ("106.93 J", "0.1 %"), a number to the next group of its
// digits ("1 640"), a short formula by its signs ("x' = x + h", "h < 2/omega") or a bracket of
// numbers ("(0, 0, 1)"). A line break in `text` stays one; a run of spaces stays with the word before it;
// a run of words that cannot be broken is a line of its own, however wide. The lines joined by
// single spaces (and the text's own line breaks) give `text` back.
std::vector<std::string> wrapText(std::string_view text, float width, const TextWidth& measure);

}  // namespace clothsim
