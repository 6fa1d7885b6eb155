#include "studio/studio.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "io/csv.hpp"
#include "io/output_file.hpp"
#include "io/printable.hpp"
#include "model/random.hpp"
#include "studio/figures.hpp"

namespace clothsim {

namespace {

constexpr unsigned char escape = 27;

std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A strain in percent, as statusFigure writes it.
std::string strain(double value) { return statusFigure(value * 100.0) + " %"; }

// "kinetic 2.902   gravity 106.871   elastic 1.172e-12   total 109.773"
std::string energies(const ClothStats& stats) {
    return "kinetic " + energyFigure(stats.kinetic) + "   gravity " + energyFigure(stats.gravity) +
           "   elastic " + energyFigure(stats.elastic) + "   total " +
           energyFigure(stats.kinetic + stats.gravity + stats.elastic);
}

// How many particles of a cloth left the finite numbers, as the lessons say it.
std::string nonfiniteLine(int particles) {
    return std::to_string(particles) + (particles == 1 ? " particle no longer has a finite place"
                                                       : " particles no longer have a finite place");
}

// "NAME=VALUE, NAME=VALUE".
std::string listed(const std::vector<Setting>& settings) {
    std::string text;
    for (const Setting& setting : settings)
        text += (text.empty() ? "" : ", ") + setting.name + "=" + setting.value;
    return text;
}

// Taken names include links, dangling or not, and FIFOs, which are looked at without opening them.
bool exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

}  // namespace

Studio::Studio(const Scene& scene, std::string directory, int threads)
    : directory_(std::move(directory)),
      pool_(threads > 1 ? std::make_unique<WorkerPool>(threads) : nullptr),
      watch_(cloths_[0].state, cloths_[0].stats) {
    // The analysis runs between steps, so it shares the fast path's threads.
    for (StabilityWorkspace& analysis : analyses_) analysis.pool = pool_.get();
    cloths_[0].stability.emplace();
    start(scene);
}

const StudioCloth& Studio::cloth(std::size_t k) const {
    if (k >= clothCount()) throw std::out_of_range("the session shows no cloth " + std::to_string(k));
    return cloths_[k];
}

void Studio::start(const Scene& scene) {
    // Each cloth's settings go, as alone; while comparing the notice names them, so that a
    // comparison of two methods or steps does not go on unseen as one of the same cloth twice.
    std::vector<std::string> dropped;
    if (comparing_ && !(cloths_[0].settings.empty() && cloths_[1].settings.empty())) {
        dropped.push_back("both cloths start at " + std::string(scene.name) + "'s own values");
        for (std::size_t k = 0; k < clothCount(); ++k) {
            if (!cloths_[k].settings.empty())
                dropped.push_back(std::string(k == 0 ? "the scene's cloth" : "the second cloth") +
                                  " no longer has " + listed(cloths_[k].settings));
        }
    }
    for (StudioCloth& cloth : cloths_) cloth.settings.clear();
    begin(scene);
    notice_ = std::move(dropped);
}

void Studio::reset() { begin(*state().scene); }

void Studio::begin(const Scene& scene) {
    recorded_.clear();
    // The second cloth's memory is given back before the new one is built.
    cloths_[1].state = SceneState();
    for (std::size_t k = 0; k < clothCount(); ++k) {
        StudioCloth& cloth = cloths_[k];
        if (k == 0) {
            restartRandomSequence();
            cloth.state = SceneState(scene);
        } else {
            // Its own sequence, from where an unseeded process starts: the first's draws stay its own.
            secondRandom_->seed(1);
            cloth.state = SceneState(scene, secondRandom_.get());
        }
        cloth.state.useFastPath(pool_.get());
        for (const Setting& setting : cloth.settings) setParameter(cloth.state, setting.name, setting.value);
        if (k == 0) {
            recorded_.insert(recorded_.end(), cloth.settings.begin(), cloth.settings.end());
        } else {
            recorded_.emplace_back(Setting{std::string(compareName), "1"});
            recordSecondSettings();
            // Not yet analysed while a script is pressed (see deferAnalysis); otherwise the
            // figures on show stay until the new ones come, and are hidden if they are another
            // cloth's.
            if (analysisDeferred_) cloth.stability.reset();
        }
        cloth.stats = measure(cloth.state);
        cloth.energy.start(cloth.stats);
        cloth.time = 0.0;
    }
    watch_ = BlowUpWatch(cloths_[0].state, cloths_[0].stats);
    reanalyse(false);
    lastSolve_.reset();
    playing_ = false;
    presses_ = 0;
    steps_ = 0;
    halt_.reset();
    handMoved_ = false;
    held_.reset();
    notice_.clear();
}

Studio::KeyOutcome Studio::key(unsigned char key) {
    const auto scenes = allScenes();
    if (key >= '1' && key <= '9' && static_cast<size_t>(key - '1') < scenes.size()) {
        start(scenes[key - '1']);
        return {true, false};
    }
    switch (key) {
        case ' ': setPlaying(!playing_); return {true, false};
        case 'r': reset(); return {true, false};
        case '?': helpShown_ = !helpShown_; return {true, false};
        case 'c': strainColours_ = !strainColours_; return {true, false};
        case 'p': panelsShown_ = !panelsShown_; return {true, false};
        case 'P': planesShown_ = !planesShown_; return {true, false};
        case 'l': lessonsShown_ = !lessonsShown_; return {true, false};
        case 'k': save(); return {true, false};
        case escape: return {false, true};
        default: return {press(key), false};
    }
}

void Studio::setPlaying(bool playing) { playing_ = playing; }

bool Studio::set(std::string_view name, std::string_view value) {
    if (!isComparisonSetting(name)) return setIn(0, name, name, value);
    try {
        checkScriptSetting(*state().scene, name, value);
    } catch (const ParameterError& e) {
        notice_ = {printable(std::string(name) + "=" + std::string(value)) + ": " + e.what()};
        return false;
    }
    if (name != compareName) {
        // A second cloth's parameter: nothing to set while there is none.
        return !comparing_ || setIn(1, name, name.substr(comparePrefix.size()), value);
    }
    const bool on = value == "1";
    if (on == comparing_) return true;
    comparing_ = on;
    if (on) {
        // The second cloth starts with the first's settings, and the scene over with both.
        cloths_[1].settings = cloths_[0].settings;
        begin(*state().scene);
        return true;
    }
    cloths_[1] = StudioCloth();
    planes_[1].reset();
    {
        // A pending analysis leaves the second cloth's snapshot untaken, and its memory goes.
        const std::lock_guard lock(handOver_->lock);
        analysing_ = 1;
        analyses_[1] = StabilityWorkspace();
        analyses_[1].pool = analyses_[0].pool;
    }
    appendSetting(recorded_, Setting{std::string(compareName), "0"});
    return true;
}

bool Studio::setIn(std::size_t cloth, std::string_view recorded, std::string_view name,
                   std::string_view value) {
    SceneState& state = cloths_[cloth].state;
    std::vector<Setting>& settings = cloths_[cloth].settings;
    double before = 0.0;
    double now = 0.0;
    const Parameter* parameter = nullptr;
    try {
        const ParameterValue read = readSetting(*state.scene, name, value);
        parameter = read.parameter;
        before = valueOf(state, *parameter);
        // A parameter that restarts the scene is set once, by begin below, among the settings.
        if (!parameter->restarts) setParameter(state, read);
        now = parameter->restarts ? read.value : valueOf(state, *parameter);
    } catch (const ParameterError& e) {
        notice_ = {printable(std::string(recorded) + "=" + std::string(value)) + ": " + e.what()};
        return false;
    }
    if (now == before) return true;
    const std::string text = formatValue(*parameter, now);
    // In effect unless it is the scene's own value, in the table's order.
    std::erase_if(settings, [&](const Setting& s) { return s.name == name; });
    if (now != sceneValueOf(state, *parameter)) {
        const auto rank = [](std::string_view n) { return findParameter(n) - parameters().data(); };
        const auto at = std::find_if(settings.begin(), settings.end(),
                                     [&](const Setting& s) { return rank(s.name) > rank(name); });
        settings.insert(at, Setting{std::string(name), text});
    }
    if (parameter->restarts) {
        // The scene starts over as "r" starts it, the recording with the settings now in effect.
        begin(*state.scene);
        return true;
    }
    appendSetting(recorded_, Setting{std::string(recorded), text});
    remeasure();
    reanalyse(false);
    return true;
}

void Studio::recordSecondSettings() {
    const auto find = [](const std::vector<Setting>& settings, std::string_view name) -> const Setting* {
        const auto at =
            std::find_if(settings.begin(), settings.end(), [&](const Setting& s) { return s.name == name; });
        return at == settings.end() ? nullptr : &*at;
    };
    for (const Parameter& parameter : parameters()) {
        const Setting* first = find(cloths_[0].settings, parameter.name);
        const Setting* second = find(cloths_[1].settings, parameter.name);
        if (first == second || (first != nullptr && second != nullptr && first->value == second->value))
            continue;
        // A value of the scene's own where the first has a setting: the scene's at the second's grid.
        std::string value = second != nullptr
                                ? second->value
                                : formatValue(parameter, sceneValueOf(cloths_[1].state, parameter));
        recorded_.emplace_back(
            Setting{std::string(comparePrefix) + std::string(parameter.name), std::move(value)});
    }
}

void Studio::restore(const Parameter& parameter, std::size_t cloth) {
    if (cloth >= clothCount()) return;
    set(settingNameOf(parameter.name, cloth),
        formatValue(parameter, sceneValueOf(cloths_[cloth].state, parameter)));
}

void Studio::frame() {
    if (playing_) press('s');
}

bool Studio::frame(double now) {
    if (!pacing_.due(now, playing_)) return false;
    frame();
    return true;
}

void Studio::deferAnalysis(bool deferred) {
    analysisDeferred_ = deferred;
    if (deferred || !deferredAnalysis_) return;
    const bool presses = deferredAnalysis_->presses;
    deferredAnalysis_.reset();
    reanalyse(presses);
}

bool Studio::press(unsigned char key) {
    const KeyResult result = applyKey(cloths_[0].state, key);
    if (!result.redraw) return false;
    // The same key to the second cloth, which binds the same keys; its step is its own.
    const KeyResult secondResult = comparing_ ? applyKey(cloths_[1].state, key) : KeyResult{};
    appendPress(recorded_, key);
    ++presses_;
    if (result.step > 0.0f) {
        holdParticle();
        ++steps_;
        int springs = 0;  // the analysis costs what the springs of both cloths cost
        for (std::size_t k = 0; k < clothCount(); ++k) {
            StudioCloth& cloth = cloths_[k];
            cloth.time += (k == 0 ? result : secondResult).step;
            cloth.stats = measure(cloth.state);
            cloth.energy.record(cloth.stats);
            springs += springCountFor(cloth.state.rows(), cloth.state.columns());
        }
        const SceneState& first = cloths_[0].state;
        if (first.stepping.method == Method::implicitEuler || first.stepping.method == Method::xpbd) {
            lastSolve_ = first.lastStep();
        } else {
            lastSolve_.reset();
        }
        if (const std::optional<BlowUp> why = watch_.afterStep(cloths_[0].stats)) {
            halt_ = Halt{*why, time(), result.step};
            playing_ = false;
        }
        // Play lets a pending analysis in the background end before it starts the next one.
        const bool due = ++stepsSinceAnalysis_ >= stabilityRefreshStepsFor(springs) || !playing_;
        if (due && !(background_ && playing_ && analysisPending_)) reanalyse(true);
    }
    return true;
}

void Studio::grab(GridIndex particle) {
    held_ = particle;
    placeHand(state().position(particle.i, particle.j));
}

void Studio::moveHand(Vector3 to) {
    if (held_) placeHand(to);
}

void Studio::placeHand(Vector3 at) {
    hand_ = at;
    handMoved_ = true;
    holdParticle();
    remeasure();
}

void Studio::remeasure() {
    for (std::size_t k = 0; k < clothCount(); ++k) cloths_[k].stats = measure(cloths_[k].state);
    // The hand or a setting, not the step, changed the energy (and a mass factor the watch's
    // floor): growth is measured from here on.
    watch_ = BlowUpWatch(cloths_[0].state, cloths_[0].stats);
}

void Studio::reanalyse(bool presses) {
    if (analysisDeferred_) {
        // Anything but presses on the way (a scene started, a setting) counts for the one analysis
        // at the end.
        deferredAnalysis_ = DeferredAnalysis{presses && (!deferredAnalysis_ || deferredAnalysis_->presses)};
        return;
    }
    stepsSinceAnalysis_ = 0;
    if (!background_) {
        for (std::size_t k = 0; k < clothCount(); ++k) analyses_[k].analyse(cloths_[k].state.cloth());
        showAnalysis(clothCount());
        return;
    }
    // Each cloth made from its fast form first (at a million particles a long copy), not while
    // the analysis's thread waits for the lock.
    for (std::size_t k = 0; k < clothCount(); ++k) cloths_[k].state.cloth();
    const std::lock_guard lock(handOver_->lock);
    analysing_ = clothCount();
    for (std::size_t k = 0; k < analysing_; ++k) {
        StudioCloth& cloth = cloths_[k];
        analyses_[k].prepare(cloth.state.cloth());
        // Figures of another cloth than the one analysed now are no longer shown, unless only
        // presses moved it since: those stay, marked as being brought up to date.
        if (!presses) cloth.stale = !cloth.stability || analyses_[k].prepared() != cloth.stability->cloth;
    }
    handOver_->done = false;
    handOver_->progress = 0.0f;
    analysisPending_ = true;
}

void Studio::showAnalysis(std::size_t cloths) {
    for (std::size_t k = 0; k < std::min(cloths, clothCount()); ++k) {
        cloths_[k].stability = analyses_[k].result();
        cloths_[k].spectrum = analyses_[k].spectrum();
        cloths_[k].stale = false;
        planes_[k].reset();
    }
}

void Studio::analyseInBackground(bool background) {
    if (background == background_) return;
    // One pending now is finished here, where the analyses run from now on.
    while (!advanceAnalysis(std::numeric_limits<int>::max())) {
    }
    collectAnalysis();
    background_ = background;
    // The steps' threads belong to the owning thread: an analysis beside it takes none of them.
    const std::lock_guard lock(handOver_->lock);
    for (StabilityWorkspace& analysis : analyses_) analysis.pool = background ? nullptr : pool_.get();
}

bool Studio::advanceAnalysis(int steps) {
    const std::lock_guard lock(handOver_->lock);
    // The cloths one after the other; the progress is their mean.
    bool advanced = false;
    bool done = true;
    double progress = 0.0;
    for (std::size_t k = 0; k < analysing_; ++k) {
        if (!advanced && !analyses_[k].done()) {
            analyses_[k].advance(steps);
            advanced = true;
        }
        done = done && analyses_[k].done();
        progress += analyses_[k].progress();
    }
    progress /= static_cast<double>(analysing_);
    // What the front ends show never goes back, whatever the estimate of the work left does.
    handOver_->progress = std::max(handOver_->progress.load(), static_cast<float>(progress));
    handOver_->done = done;
    return done;
}

bool Studio::collectAnalysis() {
    if (!analysisPending_ || !handOver_->done) return false;
    const std::lock_guard lock(handOver_->lock);
    analysisPending_ = false;
    showAnalysis(analysing_);
    return true;
}

namespace {

// Whether planes made for `state` no longer fit its step, sub-steps, method or contact.
bool outOfDate(const StabilityPlanes& planes, const SceneState& state) {
    const bool contact = state.obstacles().anyContact();
    return planes.step != planeStep(state.stepping) || planes.method != state.stepping.method ||
           planes.contact != contact;
}

}  // namespace

const StabilityPlanes& Studio::planes() const { return *planesOf(0); }

const StabilityPlanes* Studio::planesOf(std::size_t k) const {
    if (k >= clothCount() || !cloths_[k].stability) return nullptr;
    const StudioCloth& cloth = cloths_[k];
    std::optional<StabilityPlanes>& planes = planes_[k];
    if (!planes || outOfDate(*planes, cloth.state))
        planes = stabilityPlanes(cloth.state, *cloth.stability, cloth.spectrum);
    return &*planes;
}

void Studio::release() { held_.reset(); }

void Studio::holdParticle() {
    if (!held_) return;
    cloths_[0].state.setPosition(held_->i, held_->j, hand_);
    cloths_[0].state.setVelocity(held_->i, held_->j, Vector3());
}

void Studio::save() {
    const std::string stem =
        (directory_ == "." ? "" : directory_ + "/") + std::string(state().scene->name) + "-";
    std::string name;
    for (int n = 1; n < 1000 && name.empty(); ++n) {
        char number[12];  // room for any int, though n has three digits
        std::snprintf(number, sizeof number, "%03d", n);
        if (!exists(stem + number + ".keys") && !exists(stem + number + ".csv")) name = stem + number;
    }
    if (name.empty()) {
        notice_ = {"cannot save: " + stem + "001 to 999 are all taken"};
        return;
    }
    try {
        OutputFile keys(name + ".keys");
        OutputFile state(name + ".csv");
        std::fprintf(keys.stream(), "%s\n", script().c_str());
        writeStateCsv(state.stream(), this->state().cloth());
        state.commit();
        try {
            keys.commit();
        } catch (const WriteError&) {
            // The two files go together or not at all. The name was free, so this removes only
            // the file just made.
            std::remove((name + ".csv").c_str());
            throw;
        }
    } catch (const WriteError& e) {
        notice_ = {std::string("cannot save: ") + e.what()};
        return;
    }
    notice_ = {"saved a script of " + std::to_string(pressCount(recorded_)) + " presses to " + name +
               ".keys and the state to " + name + ".csv"};
    if (handMoved_) notice_.emplace_back("the mouse moved the cloth, which the script cannot replay");
}

std::vector<std::string> describe(const Studio::Halt& halt) {
    std::vector<std::string> lines;
    lines.push_back("The cloth blew up at t = " + formatted("%.2f", halt.time) + " s and the studio paused:");
    if (halt.why.kind == BlowUp::Kind::notFinite) {
        lines.emplace_back("particles have left the range of floating-point numbers.");
    } else {
        const std::string from = halt.why.from > 0.0 ? formatted("%.3g", halt.why.from) + " J" : "rest";
        lines.push_back("its energy grew from " + from + " to " + formatted("%.3g", halt.why.to) +
                        " J within a few steps.");
    }
    lines.push_back("An explicit step of " + formatted("%g", halt.step) +
                    " s is too long for these springs. Press r to reset.");
    return lines;
}

std::string statusFigure(double value) { return significantFigure(value, 4); }

std::vector<std::string> statusLines(const Studio& studio) {
    const Scene& scene = *studio.state().scene;
    const auto scenes = allScenes();
    const ClothStats& stats = studio.stats();
    std::vector<std::string> lines;
    lines.push_back("scene " + std::to_string(&scene - scenes.data() + 1) + " of " +
                    std::to_string(scenes.size()) + ": " + std::string(scene.name) + " · " +
                    std::string(scene.title));
    lines.push_back(studio.playing() ? "playing · " + formatted("%.0f", studio.pacing().framesPerSecond()) +
                                           " frames per second"
                                     : "paused");
    lines.push_back("presses " + std::to_string(studio.presses()) + "   steps " +
                    std::to_string(studio.steps()) + "   t = " + formatted("%.2f", studio.time()) + " s");
    lines.push_back(energies(stats));
    lines.push_back("largest strain " + strain(stats.maxStrain) +
                    "   centre of mass at y = " + statusFigure(stats.centreHeight) + " m");
    if (stats.nonfinite > 0) lines.push_back(nonfiniteLine(stats.nonfinite));
    const auto settingsLine = [](std::string line, const std::vector<Setting>& settings) {
        for (const Setting& setting : settings) line += "   " + setting.name + "=" + setting.value;
        return line;
    };
    if (!studio.settings().empty()) lines.push_back(settingsLine("set", studio.settings()));
    for (std::size_t k = 1; k < studio.clothCount(); ++k) {
        const StudioCloth& second = studio.cloth(k);
        lines.push_back("second cloth, in outlines: t = " + formatted("%.2f", second.time) +
                        " s   largest strain " + strain(second.stats.maxStrain));
        lines.push_back("  " + energies(second.stats));
        if (second.stats.nonfinite > 0) lines.push_back("  " + nonfiniteLine(second.stats.nonfinite));
        if (!second.settings.empty()) lines.push_back(settingsLine("  set", second.settings));
    }
    if (studio.state().stepping.method == Method::implicitEuler) {
        const std::optional<StepReport>& solve = studio.lastSolve();
        lines.push_back(!solve ? "conjugate gradients: no implicit step yet"
                               : "conjugate gradients: " + std::to_string(solve->solverIterations) +
                                     " iterations in the last step" +
                                     (solve->solverConverged ? "" : ", did not converge"));
    }
    if (studio.state().stepping.method == Method::xpbd) {
        const std::optional<StepReport>& sweeps = studio.lastSolve();
        lines.push_back(!sweeps || sweeps->sweeps == 0
                            ? "XPBD: no step yet"
                            : "XPBD: " + std::to_string(sweeps->sweeps) +
                                  (sweeps->sweeps == 1 ? " sweep" : " sweeps") + ", largest residual " +
                                  formatted("%.3g", sweeps->constraintResidual) + " m, last sweep × " +
                                  formatted("%.3g", sweeps->convergenceFactor()));
    }
    if (const auto& held = studio.held()) {
        lines.push_back("holding particle (" + std::to_string(held->i) + ", " + std::to_string(held->j) +
                        ")");
    }
    return lines;
}

std::string analysisPercent(const Studio& studio) {
    return formatted("%.0f", 100.0 * studio.analysisProgress()) + " %";
}

std::string analysingNote(const Studio& studio, std::string_view cloths) {
    return "analysing " + std::string(cloths) + ": " + analysisPercent(studio);
}

std::vector<StabilityLine> stabilityLines(const Studio& studio) {
    std::vector<StabilityLine> lines;
    for (std::size_t k = 0; k < studio.clothCount(); ++k) {
        const StudioCloth& cloth = studio.cloth(k);
        const std::string name = k == 0 ? "" : "second cloth: ";
        if (cloth.stale || !cloth.stability) {
            lines.push_back({name + (cloth.stale ? analysingNote(studio) : "not analysed yet"), false});
            continue;
        }
        const bool contact = cloth.state.obstacles().anyContact();
        std::vector<StabilityLine> own = stabilityLines(*cloth.stability, cloth.state.stepping, contact);
        if (k == 0) {
            if (studio.analysisPending()) own.front().text += std::string(analysisPendingMark);
            lines.insert(lines.end(), own.begin(), own.end());
            continue;
        }
        for (std::size_t line = 0; line < own.size(); ++line) {
            // Its method's limit and its steps, and the note on contact, which is the last line.
            if (line >= stepLineCount && !(contact && line + 1 == own.size())) continue;
            lines.push_back({(line == 0 ? name : "  ") + own[line].text, own[line].overLimit});
        }
    }
    return lines;
}

}  // namespace clothsim
