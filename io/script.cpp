/*
 * Turns a script text into an ordered list of key runs and settings, and back again. parseScript
 * reads the text once. At each step it takes an optional decimal repeat count, then either a
 * bracketed setting, which it hands to splitSetting, or a single key byte, and it keeps a running
 * press total against maxPresses. appendPress and appendSetting grow a script one event at a time,
 * merging with the last item where they can. formatScript writes the text that parseScript reads
 * back.
 */
#include "io/script.hpp"

#include <string>
#include <utility>

namespace clothsim {

namespace {

constexpr char settingStart = '[';
constexpr char settingEnd = ']';

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Script parseScript(std::string_view script, std::string_view source) {
    const std::string from = std::string(source) + ": ";
    Script items;
    std::int64_t total = 0;
    size_t at = 0;
    // Positions in messages count from 1, so the first byte is position 1.
    const auto where = [](size_t position) { return " at position " + std::to_string(position + 1); };
    while (at < script.size()) {
        const size_t countStart = at;
        std::int64_t count = 1;
        if (isDigit(script[at])) {
            count = 0;
            while (at < script.size() && isDigit(script[at])) {
                count = count * 10 + (script[at] - '0');
                // Checked inside the digit loop, so the count stays at most maxPresses before it
                // is multiplied again, and count * 10 + 9 always fits in int64.
                if (count > maxPresses) {
                    throw UsageError(from + "the repeat count" + where(countStart) + " is larger than " +
                                     std::to_string(maxPresses));
                }
                ++at;
            }
            if (at == script.size()) {
                throw UsageError(from + "the repeat count" + where(countStart) + " is not followed by a key");
            }
            if (script[at] == settingStart) {
                throw UsageError(from + "the repeat count" + where(countStart) +
                                 " is followed by a setting, which cannot be repeated");
            }
        }
        if (script[at] == settingStart) {
            // The setting runs to the first ] after the [, so its text can never hold a ].
            const size_t end = script.find(settingEnd, at);
            if (end == std::string_view::npos) {
                throw UsageError(from + "the setting" + where(at) + " has no ] to close it");
            }
            std::optional<Setting> setting = splitSetting(script.substr(at + 1, end - at - 1));
            if (!setting) throw UsageError(from + "the setting" + where(at) + " is not [NAME=VALUE]");
            items.emplace_back(std::move(*setting));
            at = end + 1;
            continue;
        }
        total += count;
        if (total > maxPresses) {
            throw UsageError(from + "the script asks for more than " + std::to_string(maxPresses) +
                             " presses");
        }
        // A count of 0, as in "0s", uses up the key byte but adds neither a press nor an item.
        if (count > 0) items.emplace_back(KeyRun{count, static_cast<unsigned char>(script[at])});
        ++at;
    }
    return items;
}

std::optional<Setting> splitSetting(std::string_view text) {
    const size_t equals = text.find('=');
    // Rejects a missing =, an empty name (= first), an empty value (= last) and a second =, so
    // "a=b=c" gives nullopt.
    if (equals == 0 || equals == std::string_view::npos || equals + 1 == text.size() ||
        text.find('=', equals + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    return Setting{std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

std::int64_t pressCount(const Script& script) {
    std::int64_t total = 0;
    for (const ScriptItem& item : script) {
        if (const auto* run = std::get_if<KeyRun>(&item)) total += run->count;
    }
    return total;
}

void appendPress(Script& script, unsigned char key) {
    if (!script.empty()) {
        auto* run = std::get_if<KeyRun>(&script.back());
        // Only a run of the same key at the very end grows: after "s[x=1]", another s starts a new
        // run, so the setting stays between the presses.
        if (run != nullptr && run->key == key) {
            ++run->count;
            return;
        }
    }
    script.emplace_back(KeyRun{1, key});
}

void appendSetting(Script& script, Setting setting) {
    if (!script.empty()) {
        auto* last = std::get_if<Setting>(&script.back());
        // With no press between the two, the earlier value is overwritten in place; a setting of
        // another name between them stops the merge.
        if (last != nullptr && last->name == setting.name) {
            *last = std::move(setting);
            return;
        }
    }
    script.emplace_back(std::move(setting));
}

std::string formatScript(const Script& script) {
    std::string text;
    for (const ScriptItem& item : script) {
        if (const auto* run = std::get_if<KeyRun>(&item)) {
            // A run of 1 is written as the bare key, so {1, 's'}, {300, 'h'} gives "s300h".
            if (run->count != 1) text += std::to_string(run->count);
            text += static_cast<char>(run->key);
        } else {
            const Setting& setting = std::get<Setting>(item);
            text += settingStart + setting.name + '=' + setting.value + settingEnd;
        }
    }
    return text;
}

}  // namespace clothsim
