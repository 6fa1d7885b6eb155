#include "run.hpp"

#include <unistd.h>

#include <chrono>
#include <memory>

#include "csv.hpp"
#include "keys.hpp"
#include "output_file.hpp"

namespace clothsim {

namespace {

// "press 1200 of 30000" on standard error, redrawn in place a few times a second, when standard
// error is a terminal; silent otherwise.
class Progress {
public:
    explicit Progress(std::int64_t total) : total_(total), shown_(isatty(STDERR_FILENO) == 1 && total >= 1000) {}
    ~Progress() {
        if (drawn_) std::fputs("\r\033[K", stderr);
    }
    void update(std::int64_t done) {
        if (!shown_ || (done & 63) != 0) return;
        const auto now = std::chrono::steady_clock::now();
        if (drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        drawn_ = true;
        std::fprintf(stderr, "\rclothsim: press %lld of %lld (%d%%)", static_cast<long long>(done),
                     static_cast<long long>(total_), static_cast<int>(done * 100 / total_));
    }

private:
    std::int64_t total_;
    bool shown_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_;
};

std::unique_ptr<OutputFile> openIfAsked(const std::optional<std::string>& path) {
    return path ? std::make_unique<OutputFile>(*path) : nullptr;
}

}  // namespace

void run(const Options& options) {
    // Open every output before the first step, so a bad path fails at once, not after a long run.
    const auto state = openIfAsked(options.statePath);
    const auto stats = openIfAsked(options.statsPath);

    SceneState scene(*options.scene);
    if (stats) writeStatsHeader(stats->stream());
    Progress progress(pressCount(options.script));
    std::int64_t press = 0;
    double time = 0.0;
    for (const KeyRun& keys : options.script) {
        for (std::int64_t n = 0; n < keys.count; ++n) {
            ++press;
            const KeyResult result = applyKey(scene, keys.key);
            if (result.step > 0.0f) {
                time += result.step;
                if (stats) writeStatsLine(stats->stream(), press, keys.key, time, measure(scene.cloth));
            }
            progress.update(press);
        }
    }
    if (state) writeStateCsv(state->stream(), scene.cloth);
    if (state) state->commit();
    if (stats) stats->commit();
}

}  // namespace clothsim
