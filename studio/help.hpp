#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace clothsim {

// Every key, mouse action and control of the lab of the studio, one line after the other, for the
// help on screen; `escape` says what Escape does in this front end.
std::vector<std::string> helpLines(std::string_view escape);

}  // namespace clothsim
