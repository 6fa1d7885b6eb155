#pragma once

#include <string>
#include <string_view>

namespace clothsim {

// A byte string made safe to echo on a terminal: control and non-ASCII bytes become \xNN.
std::string printable(std::string_view text);

}  // namespace clothsim
