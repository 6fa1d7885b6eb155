/*
 * Presses a script into a studio one budget at a time. The constructor counts the presses, defers
 * the analysis and opens the scene. advance keeps the current item and its presses so far, so a
 * run of keys can span calls. end lets the deferred analysis run, once.
 */
#include "studio/replay.hpp"

#include <algorithm>
#include <limits>
#include <utility>
#include <variant>

namespace clothsim {

Replay::Replay(Studio& studio, Script script, const Scene* scene)
    : studio_(studio), script_(std::move(script)) {
    for (const ScriptItem& item : script_) {
        const auto* keys = std::get_if<KeyRun>(&item);
        // A run counts its keys and a setting counts one, so a run of 5 and a setting give 6.
        total_ += keys != nullptr ? keys->count : 1;
    }
    studio_.deferAnalysis(true);
    if (scene != nullptr) studio_.start(*scene);
    if (script_.empty()) end();
}

Replay::~Replay() { end(); }

bool Replay::advance(std::int64_t presses) {
    for (std::int64_t budget = presses; budget > 0 && !ended_;) {
        const ScriptItem& item = script_[item_];
        if (const auto* keys = std::get_if<KeyRun>(&item)) {
            const std::int64_t now = std::min(budget, keys->count - pressedInItem_);
            for (std::int64_t n = 0; n < now; ++n) studio_.key(keys->key);
            pressedInItem_ += now;
            pressed_ += now;
            budget -= now;
            if (pressedInItem_ < keys->count) continue;
        } else {
            const Setting& setting = std::get<Setting>(item);
            ++pressed_;
            --budget;
            if (!studio_.set(setting.name, setting.value)) {
                // The first notice becomes the fault, or "refused" when there is none.
                fault_ = studio_.notice().empty() ? "refused" : studio_.notice().front();
                end();
                break;
            }
        }
        pressedInItem_ = 0;
        if (++item_ == script_.size()) end();
    }
    return !ended_;
}

void Replay::finish() { advance(std::numeric_limits<std::int64_t>::max()); }

void Replay::stop() { end(); }

void Replay::end() {
    if (ended_) return;
    ended_ = true;
    studio_.deferAnalysis(false);
}

}  // namespace clothsim
