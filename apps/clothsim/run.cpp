/*
 * Carries out a run without a window. It opens every requested output, builds the scene state,
 * applies the --set settings, then replays the key script press by press, writing stats lines,
 * frames and progress as it goes. After the script it writes the final state, the stability
 * analysis with its modes and planes, and the final picture. Every output is committed only at the
 * end. Progress, Frames and the renderer helpers are small pieces that run() wires together.
 */
#include "run.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "analysis/stability.hpp"
#include "io/csv.hpp"
#include "io/output_file.hpp"
#include "io/printable.hpp"
#include "model/worker_pool.hpp"
#include "picture/plane_picture.hpp"
#include "png.hpp"
#include "session/keys.hpp"
#include "session/measure.hpp"
#include "session/parameters.hpp"
#include "session/planes.hpp"
#include "viewer/offscreen.hpp"

namespace clothsim {

namespace {

// "press 1200 of 30000" on standard error, redrawn in place a few times a second, when standard
// error is a terminal; silent otherwise.
class Progress {
public:
    // Draws only when standard error is a terminal and the script has at least 1000 presses.
    explicit Progress(std::int64_t total)
        : total_(total), shown_(isatty(STDERR_FILENO) == 1 && total >= 1000) {}
    // "\r\033[K" returns to the start of the line and clears it, so no progress text is left
    // behind.
    ~Progress() {
        if (drawn_) std::fputs("\r\033[K", stderr);
    }
    void update(std::int64_t done) {
        // The clock is read only on every 64th press (done & 63 is zero): press 1280 is
        // considered, 1281 is not. A redraw then happens at most every 100 ms. total_ is at least
        // 1000 whenever shown_ is set, so the percentage never divides by zero.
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

// DIR/frame-000000.png, DIR/frame-000001.png, ...: the number is the count of presses so far, with
// at least six digits and as many as the script's last press needs, so the names sort in order.
class Frames {
public:
    // digits_ is the width of the last press number, at least six: 30000 presses give 6 digits,
    // 1234567 give 7.
    Frames(const std::string& directory, std::int64_t presses)
        : prefix_(directory.ends_with('/') ? directory : directory + '/'),
          digits_(std::max(6, static_cast<int>(std::to_string(presses).size()))) {
        // One level only, like mkdir: a mistyped parent is an error, not a new tree.
        if (mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
            throw WriteError("cannot make directory '" + printable(directory) + "': " + std::strerror(errno));
        }
        struct stat info {};
        // Needed after EEXIST, because the existing path may be a plain file.
        if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            throw WriteError("cannot write frames to '" + printable(directory) + "': not a directory");
        }
    }

    void write(std::int64_t press, const RgbImage& image) const {
        std::string number = std::to_string(press);
        // Pads on the left with zeros: with six digits, press 42 becomes 000042.
        number.insert(0, static_cast<size_t>(std::max(0, digits_ - static_cast<int>(number.size()))), '0');
        savePng(prefix_ + "frame-" + number + ".png", image);
    }

private:
    std::string prefix_;
    int digits_;
};

std::unique_ptr<OffscreenRenderer> rendererIfAsked(const Options& options) {
    if (!options.pngPath && !options.framesDir) return nullptr;
    // Without --size, the picture takes the scene's window size.
    const ImageSize size =
        options.size.value_or(ImageSize{options.scene->windowWidth, options.scene->windowHeight});
    try {
        return std::make_unique<OffscreenRenderer>(size.width, size.height);
    } catch (const OffscreenError& e) {
        throw WriteError(std::string("cannot draw pictures: ") + e.what());
    }
}

// Rendering failures become WriteError, the same error every other output failure raises.
RgbImage draw(OffscreenRenderer& renderer, const SceneState& scene) {
    try {
        return renderer.render(scene);
    } catch (const OffscreenError& e) {
        throw WriteError(std::string("cannot draw pictures: ") + e.what());
    }
}

// Both planes of stability as SVG, for the steps in effect.
void writePlanes(std::FILE* out, const SceneState& scene, const Stability& analysis,
                 const StabilitySpectrum& spectrum) {
    const std::string svg = planesSvg(stabilityPlanes(scene, analysis, spectrum));
    std::fwrite(svg.data(), 1, svg.size(), out);
}

}  // namespace

void run(const Options& options) {
    // Open every output before the first step, so a bad path fails at once, not after a long run.
    const auto state = openIfAsked(options.statePath);
    const auto stats = openIfAsked(options.statsPath);
    const auto stability = openIfAsked(options.stabilityPath);
    const auto modes = openIfAsked(options.modesPath);
    const auto planes = openIfAsked(options.planePath);
    const auto png = openIfAsked(options.pngPath);
    const std::int64_t presses = pressCount(options.script);
    // Frames creates the directory here, before any step, in the same way the other outputs are
    // opened early.
    const auto frames = options.framesDir ? std::make_unique<Frames>(*options.framesDir, presses) : nullptr;
    const auto renderer = rendererIfAsked(options);

    SceneState scene(*options.scene);
    // 0 means one thread per core. hardware_concurrency may report 0, so the count is at least 1.
    const int threads = options.threads > 0
                            ? options.threads
                            : static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    // With --reference the pool has one thread. It is still built because the stability analysis
    // below uses it.
    WorkerPool pool(options.reference ? 1 : threads);
    if (!options.reference) scene.useFastPath(&pool);
    // The settings are applied before frame 0 is drawn, so the first picture already shows them.
    for (const Setting& setting : options.settings) setParameter(scene, setting.name, setting.value);
    if (frames) frames->write(0, draw(*renderer, scene));
    if (stats) writeStatsHeader(stats->stream());
    Progress progress(presses);
    std::int64_t press = 0;
    double time = 0.0;
    for (const ScriptItem& item : options.script) {
        // A setting inside the script changes a parameter without counting as a press.
        if (const auto* setting = std::get_if<Setting>(&item)) {
            setParameter(scene, setting->name, setting->value);
            continue;
        }
        const KeyRun& keys = std::get<KeyRun>(item);
        for (std::int64_t n = 0; n < keys.count; ++n) {
            ++press;
            const KeyResult result = applyKey(scene, keys.key);
            // Only presses that advanced time get a stats line. Every press still counts in the
            // numbering of frames and progress.
            if (result.step > 0.0f) {
                time += result.step;
                if (stats) {
                    writeStatsLine(stats->stream(), press, keys.key, time, measure(scene));
                    stats->check();
                }
            }
            if (frames) frames->write(press, draw(*renderer, scene));
            progress.update(press);
        }
    }
    if (state) writeStateCsv(state->stream(), scene.cloth());
    // One analysis serves all three stability outputs; modes and planes read the spectrum left in
    // the same workspace.
    if (stability || modes || planes) {
        StabilityWorkspace workspace;
        workspace.pool = &pool;  // the same figures on any number of threads
        const Stability analysis = analyseStability(scene.cloth(), workspace);
        if (stability) {
            writeStabilityCsv(stability->stream(), analysis, scene.stepping,
                              scene.cloth().obstacles.anyContact());
        }
        if (modes) writeModesCsv(modes->stream(), workspace.spectrum(), scene.stepping);
        if (planes) writePlanes(planes->stream(), scene, analysis, workspace.spectrum());
    }
    // Drawn from the state after the script, like the other outputs.
    if (png) writePng(png->stream(), draw(*renderer, scene), *options.pngPath);
    // The commits come last, so a throw anywhere above leaves every output uncommitted.
    if (state) state->commit();
    if (stats) stats->commit();
    if (stability) stability->commit();
    if (modes) modes->commit();
    if (planes) planes->commit();
    if (png) png->commit();
}

}  // namespace clothsim
