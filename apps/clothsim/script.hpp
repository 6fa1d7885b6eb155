#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace clothsim {

// Input the user got wrong: a one-line message, exit status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One character of a script, pressed `count` times in a row.
struct KeyRun {
    std::int64_t count;
    unsigned char key;
};

constexpr std::int64_t maxPresses = 1'000'000'000;

// "300s2h" is 300 presses of "s", then 2 of "h". Digits only ever form repeat counts; every other
// byte is a key press, bound or not. Throws UsageError for a count with no key after it or a
// script of more than maxPresses presses.
std::vector<KeyRun> parseScript(std::string_view script);

std::int64_t pressCount(const std::vector<KeyRun>& runs);

}  // namespace clothsim
