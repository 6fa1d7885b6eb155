#include "studio/studio.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <mutex>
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
      watch_(state_.cloth(), stats_) {
    // The analysis runs between steps, so it shares the fast path's threads.
    stabilityWorkspace_.pool = pool_.get();
    secondStabilityWorkspace_.pool = pool_.get();
    start(scene);
}

void Studio::start(const Scene& scene) {
    // Each cloth's settings go, as alone; while comparing the notice names them, so that a
    // comparison of two methods or steps does not go on unseen as one of the same cloth twice.
    std::vector<std::string> dropped;
    if (comparing_ && !(settings_.empty() && secondSettings_.empty())) {
        dropped.push_back("both cloths start at " + std::string(scene.name) + "'s own values");
        for (const auto& [cloth, settings] :
             {std::pair{"the scene's cloth", &settings_}, std::pair{"the second cloth", &secondSettings_}}) {
            if (!settings->empty())
                dropped.push_back(std::string(cloth) + " no longer has " + listed(*settings));
        }
    }
    settings_.clear();
    secondSettings_.clear();
    begin(scene);
    notice_ = std::move(dropped);
}

void Studio::reset() { begin(*state_.scene); }

void Studio::begin(const Scene& scene) {
    restartRandomSequence();
    state_ = SceneState(scene);
    state_.useFastPath(pool_.get());
    recorded_.clear();
    for (const Setting& setting : settings_) {
        setParameter(state_, setting.name, setting.value);
        recorded_.emplace_back(setting);
    }
    stats_ = measure(state_);
    watch_ = BlowUpWatch(state_, stats_);
    energy_.start(stats_);
    // The second cloth's memory is given back before the new one is built.
    second_.reset();
    secondEnergy_ = EnergyHistory();
    secondTime_ = 0.0;
    if (comparing_) {
        // Its own sequence, from where an unseeded process starts: the first's draws stay its own.
        secondRandom_->seed(1);
        second_.emplace(scene, secondRandom_.get());
        second_->useFastPath(pool_.get());
        for (const Setting& setting : secondSettings_) setParameter(*second_, setting.name, setting.value);
        recorded_.emplace_back(Setting{std::string(compareName), "1"});
        recordSecondSettings();
        secondStats_ = measure(*second_);
        secondEnergy_.start(secondStats_);
        // Not yet analysed while a script is pressed (see deferAnalysis); otherwise the figures on
        // show stay until the new ones come, and are hidden if they are another cloth's.
        if (analysisDeferred_) secondStability_.reset();
    }
    reanalyse(false);
    lastSolve_.reset();
    playing_ = false;
    presses_ = 0;
    steps_ = 0;
    time_ = 0.0;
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
    if (!isComparisonSetting(name)) return setIn(false, name, name, value);
    try {
        checkScriptSetting(*state_.scene, name, value);
    } catch (const ParameterError& e) {
        notice_ = {printable(std::string(name) + "=" + std::string(value)) + ": " + e.what()};
        return false;
    }
    if (name != compareName) {
        // A second cloth's parameter: nothing to set while there is none.
        return !second_ || setIn(true, name, name.substr(comparePrefix.size()), value);
    }
    const bool on = value == "1";
    if (on == comparing_) return true;
    comparing_ = on;
    if (on) {
        // The second cloth starts with the first's settings, and the scene over with both.
        secondSettings_ = settings_;
        begin(*state_.scene);
        return true;
    }
    second_.reset();
    secondSettings_.clear();
    secondEnergy_ = EnergyHistory();
    secondStability_.reset();
    secondSpectrum_ = StabilitySpectrum();
    secondPlanes_.reset();
    secondStale_ = false;
    {
        // A pending analysis leaves the second cloth's snapshot untaken, and its memory goes.
        const std::lock_guard lock(handOver_->lock);
        analysingSecond_ = false;
        secondStabilityWorkspace_ = StabilityWorkspace();
        secondStabilityWorkspace_.pool = stabilityWorkspace_.pool;
    }
    appendSetting(recorded_, Setting{std::string(compareName), "0"});
    return true;
}

bool Studio::setIn(bool second, std::string_view recorded, std::string_view name, std::string_view value) {
    SceneState& state = second ? *second_ : state_;
    std::vector<Setting>& settings = second ? secondSettings_ : settings_;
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
        begin(*state_.scene);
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
        const Setting* first = find(settings_, parameter.name);
        const Setting* second = find(secondSettings_, parameter.name);
        if (first == second || (first != nullptr && second != nullptr && first->value == second->value))
            continue;
        // A value of the scene's own where the first has a setting: the scene's at the second's grid.
        std::string value =
            second != nullptr ? second->value : formatValue(parameter, sceneValueOf(*second_, parameter));
        recorded_.emplace_back(
            Setting{std::string(comparePrefix) + std::string(parameter.name), std::move(value)});
    }
}

void Studio::restore(const Parameter& parameter, bool second) {
    if (!second) {
        set(parameter.name, formatValue(parameter, sceneValueOf(state_, parameter)));
    } else if (second_) {
        set(std::string(comparePrefix) + std::string(parameter.name),
            formatValue(parameter, sceneValueOf(*second_, parameter)));
    }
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
    const KeyResult result = applyKey(state_, key);
    if (!result.redraw) return false;
    // The same key to the second cloth, which binds the same keys; its step is its own.
    const KeyResult secondResult = second_ ? applyKey(*second_, key) : KeyResult{};
    appendPress(recorded_, key);
    ++presses_;
    if (result.step > 0.0f) {
        holdParticle();
        ++steps_;
        time_ += result.step;
        stats_ = measure(state_);
        energy_.record(stats_);
        if (second_) {
            secondTime_ += secondResult.step;
            secondStats_ = measure(*second_);
            secondEnergy_.record(secondStats_);
        }
        if (state_.stepping.method == Method::implicitEuler || state_.stepping.method == Method::xpbd) {
            lastSolve_ = state_.lastStep();
        } else {
            lastSolve_.reset();
        }
        if (const std::optional<BlowUp> why = watch_.afterStep(stats_)) {
            halt_ = Halt{*why, time_, result.step};
            playing_ = false;
        }
        const auto springsOf = [](const SceneState& state) {
            return state.read([](const auto& cloth) { return springCountFor(cloth.rows, cloth.columns); });
        };
        // The analysis costs what the springs of both cloths cost.
        const int springs = springsOf(state_) + (second_ ? springsOf(*second_) : 0);
        // Play lets a pending analysis in the background end before it starts the next one.
        const bool due = ++stepsSinceAnalysis_ >= stabilityRefreshStepsFor(springs) || !playing_;
        if (due && !(background_ && playing_ && analysisPending_)) reanalyse(true);
    }
    return true;
}

void Studio::grab(GridIndex particle) {
    held_ = particle;
    placeHand(state_.position(particle.i, particle.j));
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
    stats_ = measure(state_);
    // The hand or a setting, not the step, changed the energy (and a mass factor the watch's
    // floor): growth is measured from here on.
    watch_ = BlowUpWatch(state_, stats_);
    if (second_) secondStats_ = measure(*second_);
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
        stabilityWorkspace_.analyse(state_.cloth());
        if (second_) secondStabilityWorkspace_.analyse(second_->cloth());
        showAnalysis(second_.has_value());
        return;
    }
    const std::lock_guard lock(handOver_->lock);
    stabilityWorkspace_.prepare(state_.cloth());
    analysingSecond_ = second_.has_value();
    if (second_) secondStabilityWorkspace_.prepare(second_->cloth());
    // Figures of another cloth than the one analysed now are no longer shown, unless only presses
    // moved it since: those stay, marked as being brought up to date.
    if (!presses) {
        stale_ = stabilityWorkspace_.prepared() != stability_.cloth;
        secondStale_ =
            second_ && (!secondStability_ || secondStabilityWorkspace_.prepared() != secondStability_->cloth);
    }
    handOver_->done = false;
    handOver_->progress = 0.0f;
    analysisPending_ = true;
}

void Studio::showAnalysis(bool withSecond) {
    stability_ = stabilityWorkspace_.result();
    spectrum_ = stabilityWorkspace_.spectrum();
    planesCurrent_ = false;
    stale_ = false;
    if (withSecond && second_) {
        secondStability_ = secondStabilityWorkspace_.result();
        secondSpectrum_ = secondStabilityWorkspace_.spectrum();
        secondPlanes_.reset();
        secondStale_ = false;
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
    stabilityWorkspace_.pool = background ? nullptr : pool_.get();
    secondStabilityWorkspace_.pool = stabilityWorkspace_.pool;
}

bool Studio::advanceAnalysis(int steps) {
    const std::lock_guard lock(handOver_->lock);
    if (!stabilityWorkspace_.done()) {
        stabilityWorkspace_.advance(steps);
    } else if (analysingSecond_ && !secondStabilityWorkspace_.done()) {
        secondStabilityWorkspace_.advance(steps);
    }
    const bool done = stabilityWorkspace_.done() && (!analysingSecond_ || secondStabilityWorkspace_.done());
    const double progress =
        analysingSecond_ ? 0.5 * (stabilityWorkspace_.progress() + secondStabilityWorkspace_.progress())
                         : stabilityWorkspace_.progress();
    // What the front ends show never goes back, whatever the estimate of the work left does.
    handOver_->progress = std::max(handOver_->progress.load(), static_cast<float>(progress));
    handOver_->done = done;
    return done;
}

bool Studio::collectAnalysis() {
    if (!analysisPending_ || !handOver_->done) return false;
    const std::lock_guard lock(handOver_->lock);
    analysisPending_ = false;
    showAnalysis(analysingSecond_);
    return true;
}

namespace {

// Whether planes made for `state` no longer fit its step, sub-steps, method or contact.
bool outOfDate(const StabilityPlanes& planes, const SceneState& state) {
    const bool contact = state.read([](const auto& cloth) { return cloth.obstacles.anyContact(); });
    return planes.step != planeStep(state.stepping) || planes.method != state.stepping.method ||
           planes.contact != contact;
}

}  // namespace

const StabilityPlanes& Studio::planes() const {
    if (!planesCurrent_ || outOfDate(planes_, state_)) {
        planes_ = stabilityPlanes(state_, stability_, spectrum_);
        planesCurrent_ = true;
    }
    return planes_;
}

const StabilityPlanes* Studio::secondPlanes() const {
    if (!second_ || !secondStability_) return nullptr;
    if (!secondPlanes_ || outOfDate(*secondPlanes_, *second_))
        secondPlanes_ = stabilityPlanes(*second_, *secondStability_, secondSpectrum_);
    return &*secondPlanes_;
}

void Studio::release() { held_.reset(); }

void Studio::holdParticle() {
    if (!held_) return;
    state_.setPosition(held_->i, held_->j, hand_);
    state_.setVelocity(held_->i, held_->j, Vector3());
}

void Studio::save() {
    const std::string stem =
        (directory_ == "." ? "" : directory_ + "/") + std::string(state_.scene->name) + "-";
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
        writeStateCsv(state.stream(), state_.cloth());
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
    if (studio.second() != nullptr) {
        const ClothStats& second = studio.secondStats();
        lines.push_back("second cloth, in outlines: t = " + formatted("%.2f", studio.secondTime()) +
                        " s   largest strain " + strain(second.maxStrain));
        lines.push_back("  " + energies(second));
        if (second.nonfinite > 0) lines.push_back("  " + nonfiniteLine(second.nonfinite));
        if (!studio.secondSettings().empty()) lines.push_back(settingsLine("  set", studio.secondSettings()));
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
    const auto contact = [](const SceneState& state) {
        return state.read([](const auto& cloth) { return cloth.obstacles.anyContact(); });
    };
    std::vector<StabilityLine> lines;
    if (studio.stabilityStale()) {
        lines.push_back({analysingNote(studio), false});
    } else {
        lines = stabilityLines(studio.stability(), studio.state().stepping, contact(studio.state()));
        if (studio.analysisPending()) lines.front().text += std::string(analysisPendingMark);
    }
    const SceneState* second = studio.second();
    if (second == nullptr) return lines;
    if (studio.secondStabilityStale()) {
        lines.push_back({"second cloth: " + analysingNote(studio), false});
        return lines;
    }
    if (!studio.secondStability()) {
        lines.push_back({"second cloth: not analysed yet", false});
        return lines;
    }
    const bool secondContact = contact(*second);
    std::vector<StabilityLine> secondLines =
        stabilityLines(*studio.secondStability(), second->stepping, secondContact);
    for (std::size_t k = 0; k < secondLines.size(); ++k) {
        // Its method's limit and its steps, and the note on contact, which is the last line.
        if (k >= stepLineCount && !(secondContact && k + 1 == secondLines.size())) continue;
        lines.push_back({(k == 0 ? "second cloth: " : "  ") + secondLines[k].text, secondLines[k].overLimit});
    }
    return lines;
}

}  // namespace clothsim
