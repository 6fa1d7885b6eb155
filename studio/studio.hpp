#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/stability.hpp"
#include "io/script.hpp"
#include "model/glibc_random.hpp"
#include "model/scene.hpp"
#include "model/worker_pool.hpp"
#include "session/keys.hpp"
#include "session/measure.hpp"
#include "session/parameters.hpp"
#include "session/planes.hpp"
#include "studio/blowup.hpp"
#include "studio/energy_history.hpp"
#include "studio/frame_pacing.hpp"
#include "studio/stability_line.hpp"
#include "studio/view.hpp"

namespace clothsim {

// One cloth of a studio session and what the studio keeps of it: the values in effect that are not
// the scene's own (names without "compare."), its numbers and energies at each step of the session,
// its simulated seconds, and its stability as last analysed (none before its first analysis,
// which a deferred analysis puts off).
struct StudioCloth {
    SceneState state;
    std::vector<Setting> settings;
    ClothStats stats;
    EnergyHistory energy;
    double time = 0.0;
    std::optional<Stability> stability;
    StabilitySpectrum spectrum;  // of stability
    bool stale = false;          // the stability on show is another cloth's (see analyseInBackground)
};

// One studio session, without a window: the scene on show, the programs' fifteen keys through
// applyKey, and what the studio adds around them (scene switching, play and pause, reset, the
// hand that holds a particle, the numbers on screen, the blow-up watch and the recording of every
// press as a clothsim script). The window only draws it and feeds it keys, mouse and frames.
//
// While it compares ("compare=1"), a second cloth of the same scene steps beside the first by the
// same presses, each by its own settings ("compare.NAME=VALUE"): its own steps, method, springs and
// grid. It draws its random numbers from a generator of its own, started as an unseeded process
// starts, so the first cloth is to the last bit what it is alone, and two cloths of one grid get
// the same wind. The hand holds the first cloth only, and only the first's blow-up pauses the play.
class Studio {
public:
    // A scene's cloth blew up: the studio paused.
    struct Halt {
        BlowUp why;
        double time = 0.0;  // simulated seconds when it was seen
        float step = 0.0f;  // the time step of the press that showed it
    };

    // What a key asks of the window besides a redraw.
    struct KeyOutcome {
        bool redraw = false;
        bool quit = false;
    };

    // Starts on `scene`, paused; recordings are saved into `directory`. The cloth steps by the fast
    // path, on this many threads.
    explicit Studio(const Scene& scene, std::string directory = ".", int threads = 1);

    // A key as GLUT delivers it: "1" to "9" switch scene (allScenes() in order), space plays and pauses, "r"
    // resets,
    // "?" shows and hides the help, "c" switches the cell colours, "p" hides and shows the panels,
    // "P" the planes of stability among them, "l" the lessons, "k" saves the recording, Escape quits;
    // every other key goes to the scene as in its program.
    KeyOutcome key(unsigned char key);

    // Steps of play between two analyses of the cloth's stability: this many, or on a finer cloth
    // one per springsPerRefreshStep springs.
    static constexpr int stabilityRefreshSteps = 10;
    static constexpr int springsPerRefreshStep = 2000;
    static int stabilityRefreshStepsFor(int springCount) {
        return std::max(stabilityRefreshSteps, springCount / springsPerRefreshStep);
    }

    // The scene fresh, exactly as its program starts it (the random sequence rewound too), paused,
    // with its own values (a lab scene's settings among them): what the keys "1" to "9" do. A
    // comparison goes on, its second cloth at the new scene's own values too, and the notice names
    // the settings of either cloth that this dropped.
    void start(const Scene& scene);
    // The scene fresh and paused, with the settings in effect applied again, each cloth's; the
    // recording starts with them. What "r" does.
    void reset();
    void setPlaying(bool playing);
    // One frame of continuous play: a press of "s".
    void frame();
    // A front end's frame at `now` (seconds of a steady clock): a frame of play when FramePacing
    // says a step is due. True when it stepped.
    bool frame(double now);
    // The frame that shows the last step of play is on screen.
    void shown(double now) { pacing_.shown(now); }
    const FramePacing& pacing() const { return pacing_; }

    // While deferred (a script replayed in one go), steps and settings leave the stability
    // analysis as it is; ending the deferral analyses the cloth once, as the last of them would
    // have.
    void deferAnalysis(bool deferred);

    // Where the stability analyses run. Inline, as the session starts: each is done before the
    // call that asked for it returns. In the background: that call only takes the analysis's
    // snapshot of each cloth (O(springs)); the analysis is then pending, and takes its steps in
    // advanceAnalysis, on one thread and never on the steps' threads, until collectAnalysis shows
    // it. Meanwhile stability() and the planes are the last analysis's. After presses alone the
    // stability lines show them, marked as pending; after anything else that changed the cloth (a
    // setting, a new scene, a reset) they are of another cloth, stale, and the lines say only that
    // the cloth is being analysed, and how far that has come. The figures are those an inline
    // analysis of the same snapshot gives to the last bit. While an analysis of play is pending,
    // play starts no other; a key, a setting or a new scene starts over from a new snapshot, once
    // the step under way is done.
    void analyseInBackground(bool background);
    bool analysisPending() const { return analysisPending_; }
    // The figures on show are of another cloth than the one on screen (see analyseInBackground):
    // a front end shows neither them nor the planes made of them.
    bool stabilityStale(std::size_t cloth = 0) const { return cloth < clothCount() && cloths_[cloth].stale; }
    // How far the pending analysis has come, 0 to 1 (both cloths' while comparing), never going
    // back; 1 when none is.
    double analysisProgress() const { return analysisPending_ ? handOver_->progress.load() : 1.0; }
    // Up to `steps` steps of the pending analysis (steps of StabilityWorkspace::advance), on any
    // one thread while the owning thread goes on; true when none is left to take.
    bool advanceAnalysis(int steps);
    // On the owning thread: shows the pending analysis once its steps are all taken; true when it
    // did, and a redraw is due.
    bool collectAnalysis();

    // The hand: holds a particle (pinned ones too) still where the cursor puts it, in every step,
    // until it lets go; the cloth then goes on from rest.
    void grab(GridIndex particle);
    void moveHand(Vector3 to);
    void release();
    const std::optional<GridIndex>& held() const { return held_; }

    // Sets a parameter of the scene (session/parameters.hpp) from its text, effective at the next step:
    // recorded as [NAME=VALUE] and kept in effect through resets until it is the scene's own value
    // again. A new resolution (a parameter that restarts the scene) resets the scene as "r" does,
    // with the new value among the settings in effect. A setting the scene cannot take changes
    // nothing, becomes the notice and gives false.
    //
    // The comparison's settings too: "compare=1" starts the scene over with a second cloth whose
    // settings are a copy of the first's; "compare=0" takes the second cloth away and leaves the
    // first as it is; "compare.NAME=VALUE" sets a parameter of the second cloth alone, as NAME=VALUE
    // sets the first's (its resolution starts both over). Each is recorded as it is written; the
    // value in effect changes nothing, and neither does a second cloth's setting while there is none.
    bool set(std::string_view name, std::string_view value);
    // Back to the scene's own value, of cloth 0 or 1.
    void restore(const Parameter& parameter, std::size_t cloth = 0);

    // The cloths on show: the scene's (0), then while the session compares the second (1), which
    // is analysed whenever the first is. cloth(k) for k < clothCount().
    std::size_t clothCount() const { return comparing_ ? 2 : 1; }
    const StudioCloth& cloth(std::size_t k) const;
    // Cloth k while there is one, else the scene's: what a front end's rows of cloth k show.
    const StudioCloth& clothOrFirst(std::size_t k) const { return cloths_[k < clothCount() ? k : 0]; }
    // The planes of cloth k's analysis as planes() has the first's; null while it has none.
    const StabilityPlanes* planesOf(std::size_t k) const;
    // The values in effect of the scene's cloth that are not the scene's own, in the table's order.
    const std::vector<Setting>& settings() const { return cloths_[0].settings; }

    // The camera (see orbitEye and zoomEye); the cloth does not change.
    void orbit(double right, double up) { orbitEye(cloths_[0].state, right, up); }
    void zoom(double factor) { zoomEye(cloths_[0].state, factor); }

    const SceneState& state() const { return cloths_[0].state; }
    bool playing() const { return playing_; }
    // Presses of bound keys since the start, typed or taken by play: those of script().
    std::int64_t presses() const { return presses_; }
    std::int64_t steps() const { return steps_; }    // time steps taken since the start
    double time() const { return cloths_[0].time; }  // simulated seconds since the start
    const ClothStats& stats() const { return cloths_[0].stats; }
    // The stability of the cloth (analysis/stability.hpp) as last analysed: when a scene starts or
    // is reset, at once after a setting, after every step taken while paused and every
    // stabilityRefreshStepsFor(springs) steps of play. Draws no random numbers and changes nothing
    // of the scene.
    const Stability& stability() const { return *cloths_[0].stability; }
    // The planes of stability (session/planes.hpp) of that analysis, for the steps in effect and
    // whether contact is on now, as the stability lines take them: made once for each analysis,
    // and again when a setting changes the step, the sub-steps, the method or the contact.
    const StabilityPlanes& planes() const;
    // Implicit Euler's solve or XPBD's sweeps in the last step, when one of them took it.
    const std::optional<StepReport>& lastSolve() const { return lastSolve_; }
    const EnergyHistory& energyHistory() const { return cloths_[0].energy; }  // of the last steps
    const std::optional<Halt>& halt() const { return halt_; }
    bool helpShown() const { return helpShown_; }
    bool strainColours() const { return strainColours_; }
    bool panelsShown() const { return panelsShown_; }
    bool planesShown() const { return planesShown_; }  // while the panels are
    bool lessonsShown() const { return lessonsShown_; }
    // What the last save did, or why the last setting was refused.
    const std::vector<std::string>& notice() const { return notice_; }

    // Every press of a bound key since the start, play as presses of "s", and every setting, as a
    // clothsim script.
    std::string script() const { return formatScript(recorded_); }
    // Whether the hand moved the cloth since the start, so that the script cannot reproduce it.
    bool handMoved() const { return handMoved_; }

    // Writes the script to DIRECTORY/SCENE-NNN.keys and the state it leads to, as clothsim --state
    // writes it, to SCENE-NNN.csv, with the first number that names no file yet; sets the notice.
    void save();

private:
    // The scene fresh and paused, with the settings in effect.
    void begin(const Scene& scene);
    // NAME (without "compare.") set in one cloth, recorded as `recorded`.
    bool setIn(std::size_t cloth, std::string_view recorded, std::string_view name, std::string_view value);
    // The second cloth's settings that differ from the first's, as a recording writes them after
    // [compare=1], which copies the first's.
    void recordSecondSettings();
    // The cloth measured again after something other than a step changed it.
    void remeasure();
    // The cloth analysed again; `presses`: only presses changed it since the analysis on show.
    void reanalyse(bool presses);
    // The workspaces' last analyses of the first `cloths` cloths on show; the planes made again
    // from them.
    void showAnalysis(std::size_t cloths);
    // A key of the programs: applied, counted, recorded and watched.
    bool press(unsigned char key);
    void placeHand(Vector3 at);
    void holdParticle();

    std::string directory_;
    std::unique_ptr<WorkerPool> pool_;  // none for one thread
    // The scene's cloth, and the second's place. Its generator lives apart, so that the cloth's
    // pointer to it survives a move of the session.
    std::array<StudioCloth, 2> cloths_;
    bool comparing_ = false;
    std::unique_ptr<GlibcRandom> secondRandom_ = std::make_unique<GlibcRandom>();
    BlowUpWatch watch_;                           // of the scene's cloth; declared after what it starts from
    std::array<StabilityWorkspace, 2> analyses_;  // each cloth's
    mutable std::array<std::optional<StabilityPlanes>, 2> planes_;  // of each cloth's stability, when made
    // Between the owning thread's snapshots and collection and advanceAnalysis's steps; apart, so
    // that the session can move. `done` says, without the lock, that the steps are all taken, so
    // that looking for a finished analysis never waits for a step under way.
    struct AnalysisHandOver {
        std::mutex lock;
        std::atomic<bool> done{true};
        std::atomic<float> progress{1.0f};
    };
    std::unique_ptr<AnalysisHandOver> handOver_ = std::make_unique<AnalysisHandOver>();
    bool background_ = false;
    bool analysisPending_ = false;  // snapshots taken, the analysis not yet on show
    std::size_t analysing_ = 1;     // how many cloths' snapshots the pending analysis has
    int stepsSinceAnalysis_ = 0;
    bool analysisDeferred_ = false;
    struct DeferredAnalysis {
        bool presses;  // only presses asked for it
    };
    std::optional<DeferredAnalysis> deferredAnalysis_;  // asked for while deferred
    FramePacing pacing_;
    std::optional<StepReport> lastSolve_;
    bool playing_ = false;
    std::int64_t presses_ = 0;
    std::int64_t steps_ = 0;
    std::optional<Halt> halt_;
    Script recorded_;
    bool handMoved_ = false;
    std::optional<GridIndex> held_;
    Vector3 hand_;
    bool helpShown_ = false;
    bool strainColours_ = false;
    bool panelsShown_ = true;
    bool planesShown_ = false;
    bool lessonsShown_ = false;
    std::vector<std::string> notice_;
};

// What the studio says about a halt, one line after the other.
std::vector<std::string> describe(const Studio::Halt& halt);

// What the studio shows of the scene and its numbers, one line after the other; the frames per
// second only while playing, how many particles left the finite numbers once any has, implicit
// Euler's conjugate-gradient iterations while it is the method, the second cloth's time, energies,
// settings and particles left while the session compares.
std::vector<std::string> statusLines(const Studio& studio);
// The most lines statusLines gives, so that a front end can keep their room and what lies under
// them in its place.
inline constexpr int statusLineCapacity = 13;
// A number of the status lines (a strain in percent, a height): significantFigure's four
// significant digits at least (studio/figures.hpp).
std::string statusFigure(double value);

// The stability lines of the first cloth (stabilityLines, with the contact note while it has
// obstacles on), then while the session compares the second's under them: its method's limit,
// after "second cloth: ", and its steps as multiples of it (and the note on contact), indented; or
// that it is not analysed yet. While an analysis in the background is pending, the first line ends
// with analysisPendingMark: the lines are still the last analysis's. While they are stale, one line
// says how far the new analysis has come instead (for the second cloth, after "second cloth: ").
std::vector<StabilityLine> stabilityLines(const Studio& studio);
inline constexpr std::string_view analysisPendingMark = "  (analysing)";
// How far the pending analysis has come (Studio::analysisProgress), as the front ends say it: "42 %".
std::string analysisPercent(const Studio& studio);
// "analysing CLOTHS: 42 %", CLOTHS "the cloth as it is now" or another wording of which are.
std::string analysingNote(const Studio& studio, std::string_view cloths = "the cloth as it is now");

}  // namespace clothsim
