#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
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

// Adds one press of `key`, to the last run when that is the same key.
void appendPress(std::vector<KeyRun>& runs, unsigned char key);

// The script that parseScript reads back as `runs`, "300s2h" for 300 "s" and 2 "h"; a count of 1
// is left out. The keys must not be digits, which parseScript never makes keys either.
std::string formatScript(std::span<const KeyRun> runs);

}  // namespace clothsim
