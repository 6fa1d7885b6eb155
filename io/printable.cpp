/*
 * Copies printable ASCII bytes as they are and writes every other byte as a backslash, x and two
 * hex digits.
 */
#include "io/printable.hpp"

#include <cstdio>

namespace clothsim {

std::string printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            // Four characters of \xNN plus the null that snprintf writes after them.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out;
}

}  // namespace clothsim
