#include "picture/title.hpp"

#include <cstddef>

namespace clothsim {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

// Length of the UTF-8 sequence that `lead` starts, 0 for a byte that cannot start one
// (a stray continuation byte, the overlong leads 0xC0 and 0xC1, or 0xF5 and above).
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80u) return 1;
    if (lead >= 0xC2u && lead <= 0xDFu) return 2;
    if (lead >= 0xE0u && lead <= 0xEFu) return 3;
    if (lead >= 0xF0u && lead <= 0xF4u) return 4;
    return 0;
}

}  // namespace

std::string windowTitle(std::string_view utf8) {
    std::string latin1;
    latin1.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[at]);
        std::size_t length = sequenceLength(lead);
        for (std::size_t k = 1; k < length; ++k) {
            if (at + k >= utf8.size() || !isContinuation(static_cast<unsigned char>(utf8[at + k]))) {
                length = 0;  // cut short: replace the lead alone and go on after it
                break;
            }
        }
        if (length == 0) {
            latin1 += '?';
            ++at;
        } else if (length == 1) {
            latin1 += static_cast<char>(lead);
            ++at;
        } else {
            // Two-byte sequences with the leads 0xC2 and 0xC3 are exactly U+0080 to U+00FF.
            if (length == 2 && lead <= 0xC3u) {
                const auto next = static_cast<unsigned char>(utf8[at + 1]);
                latin1 += static_cast<char>(((lead & 0x03u) << 6) | (next & 0x3Fu));
            } else {
                latin1 += '?';
            }
            at += length;
        }
    }
    return latin1;
}

}  // namespace clothsim
