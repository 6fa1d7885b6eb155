#include "script.hpp"

#include <string>

namespace clothsim {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::vector<KeyRun> parseScript(std::string_view script) {
    std::vector<KeyRun> runs;
    std::int64_t total = 0;
    size_t at = 0;
    while (at < script.size()) {
        const size_t countStart = at;
        std::int64_t count = 1;
        if (isDigit(script[at])) {
            count = 0;
            while (at < script.size() && isDigit(script[at])) {
                count = count * 10 + (script[at] - '0');
                if (count > maxPresses) {
                    throw UsageError("--keys: the repeat count at position " +
                                     std::to_string(countStart + 1) + " is larger than " +
                                     std::to_string(maxPresses));
                }
                ++at;
            }
            if (at == script.size()) {
                throw UsageError("--keys: the repeat count at position " + std::to_string(countStart + 1) +
                                 " is not followed by a key");
            }
        }
        total += count;
        if (total > maxPresses) {
            throw UsageError("--keys: the script asks for more than " + std::to_string(maxPresses) +
                             " presses");
        }
        if (count > 0) runs.push_back({count, static_cast<unsigned char>(script[at])});
        ++at;
    }
    return runs;
}

std::int64_t pressCount(const std::vector<KeyRun>& runs) {
    std::int64_t total = 0;
    for (const KeyRun& run : runs) total += run.count;
    return total;
}

void appendPress(std::vector<KeyRun>& runs, unsigned char key) {
    if (!runs.empty() && runs.back().key == key) {
        ++runs.back().count;
    } else {
        runs.push_back({1, key});
    }
}

std::string formatScript(std::span<const KeyRun> runs) {
    std::string script;
    for (const KeyRun& run : runs) {
        if (run.count != 1) script += std::to_string(run.count);
        script += static_cast<char>(run.key);
    }
    return script;
}

}  // namespace clothsim
