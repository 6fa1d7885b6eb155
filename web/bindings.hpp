#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture/grid_mesh.hpp"
#include "picture/plane_picture.hpp"
#include "session/parameters.hpp"
#include "studio/energy_plot.hpp"
#include "studio/frame_picture.hpp"
#include "studio/lesson.hpp"
#include "studio/lesson_check.hpp"
#include "studio/lesson_view.hpp"
#include "studio/mouse.hpp"
#include "studio/planes_view.hpp"
#include "studio/replay.hpp"
#include "studio/stability_line.hpp"
#include "studio/studio.hpp"

namespace clothsim {

// The studio session of the web page, as the page's JavaScript uses it: the same Studio, keys,
// mouse, numbers, help, lab and recording as the studio's window, the picture of a frame and the
// energy graph laid out for the page's WebGL and canvas. One session per page, as one per window.
// The page reaches it through embind (the end of bindings.cpp, compiled by emscripten only); the
// rest is plain C++, compiled natively too.
class WebSession {
public:
    // Where the key "k" saves its recordings, in emscripten's file system in memory.
    static constexpr const char* recordingsFolder = "/recordings";

    WebSession();

    // The index in allScenes() of the scene on show.
    int sceneIndex() const;
    // Starts scene `index` fresh and paused, as the studio's keys 1 to 9 do.
    void open(int index);
    // A key as the canvas receives it; whether the picture changed.
    bool key(int key);
    // NAME=VALUE in the running scene, recorded as [NAME=VALUE]: "" when taken, otherwise why not.
    std::string set(const std::string& name, const std::string& value);
    // A frame of the page at `now` seconds: a step of play when one is due (see FramePacing);
    // whether it stepped. Then the frame that shows it is on screen.
    bool frame(double now);
    void shown(double now);
    // The stability analysis in slices between frames (Studio::analyseInBackground): a step of a
    // pending analysis at a time, then shown once done; whether one is pending. While it is, the
    // figures of one cloth or both may be another cloth's, which the lines and the planes hide
    // (stale), and how far it has come, 0 to 1.
    void analyseInBackground(bool background);
    bool advanceAnalysis(int steps);
    bool collectAnalysis();
    bool analysing() const;
    bool stabilityStale(int cloth) const;
    double analysisProgress() const;

    bool playing() const;
    bool helpShown() const;
    bool panelsShown() const;
    bool strainColours() const;
    bool outlines() const;
    // The numbers, a halt's explanation (none while running) and the last save's notice, a line each.
    std::vector<std::string> status() const;
    std::vector<std::string> halt() const;
    std::vector<std::string> notice() const;
    // The presses since the scene started, as a clothsim script; whether the hand moved the cloth.
    std::string script() const;
    bool handMoved() const;
    // The cloth as `clothsim --state` writes it.
    std::string stateCsv() const;

    // The mouse, in pixels of a view of width x height, (0, 0) its top-left corner; button 0 is the
    // left one, 2 the right one.
    void mousePress(int button, double x, double y, int width, int height);
    void mouseRelease(int button);
    void mouseMove(double x, double y, int width, int height);
    void wheel(bool closer);

    // The picture of the frame in a view of width x height: the mesh (see GridMesh), the ground
    // and the sphere drawn before it (see ObstacleMesh, laid out again only when they or the
    // cloth's extent change), the clip matrix, 16 floats column after column, and the second
    // cloth's lines, to be drawn over the mesh (empty while the session does not compare).
    const GridMesh& picture(int width, int height);
    const ObstacleMesh& obstacles() const { return picture_.obstacles(); }
    const std::vector<float>& secondLines() const { return picture_.secondLines(); }
    const std::array<float, 16>& clipMatrix() const { return clip_; }

    // A parameter of the lab (session/parameters.hpp, by its index in the table; any other index
    // is the first one's) in the scene on show.
    struct LabValue {
        bool inScene = false;  // whether the scene has it
        std::string value;     // in effect and the scene's own, as a recording writes them
        std::string sceneValue;
        double position = 0.0;   // where its slider shows the value in effect
        std::string sliderText;  // what its slider says of it
    };
    // Of cloth 0 (the scene's) or 1 (the second, whose rows set compare.NAME: while there is none,
    // its rows show the first cloth's values and restoring changes nothing).
    LabValue labValue(int cloth, int index) const;
    // Back to the scene's own value, recorded as the studio's button records it.
    void restore(int cloth, int index);
    // Whether the session compares a second cloth with the first (compare=1).
    bool comparing() const;

    // The stability lines for the steps in effect, the second cloth's under the first's.
    std::vector<StabilityLine> stabilityLines() const;
    // Whether the planes of stability are shown ("P"), and the planes as the front ends show them
    // (studio/planes_view.hpp) laid out side by side in a canvas of width x height pixels, with
    // room for labels in the page's 11-pixel monospace font.
    bool planesShown() const;
    PlanesView planes(double width, double height) const;
    // The energy graph laid out `height` pixels high (see EnergyPlot), with the second cloth's
    // curve while there is one.
    const EnergyPlot& energyPlot(double height);

    // The lessons' panel, which "l" shows and hides: what it shows (see LessonView) and the
    // learner's moves in it, as the studio's panel makes them (see LessonSession).
    bool lessonsShown() const;
    LessonView lessonView() const;
    // Opens the built-in lesson `name` at step `step` (from 0, kept within the lesson) and shows the
    // panel; false, and nothing changes, when there is no lesson of that name. With `bring`, the
    // cloth is brought to the step (see LessonSession); without, it stays as it is (a link to a
    // moment presses its own keys).
    bool openLesson(const std::string& name, int step, bool bring);
    void closeLesson();
    // Back and Next, each bringing the cloth to the step it goes to.
    void nextStep();
    void backStep();
    // Starts the step's action through the session, recorded as the keys and the lab record it;
    // the view's fault says why it could not be done.
    void doIt();
    // While the cloth is brought to a step or a step's action done: presses for about
    // `milliseconds` (one at least), false once it is done; how far it has come (of the last one
    // once it is done); Stop.
    bool lessonReplaying() const { return lessons_.replay() != nullptr; }
    bool advanceLesson(double milliseconds);
    double lessonPressed() const { return static_cast<double>(lessonPressed_); }
    double lessonTotal() const { return static_cast<double>(lessonTotal_); }
    void stopLesson();
    // The learner picks answer `k` of the step's question.
    void answer(int k);

    Studio& studio() { return studio_; }

private:
    Studio studio_;
    void noteLessonProgress();

    LessonSession lessons_;  // after studio_, into which its replay presses
    std::int64_t lessonPressed_ = 0;
    std::int64_t lessonTotal_ = 0;
    std::vector<LessonTitle> titles_;
    StudioMouse mouse_;
    FramePicture picture_;
    std::array<float, 16> clip_{};
    EnergyPlot plot_;
};

// The parameter at `index` of the table; an index outside it is the first parameter's.
const Parameter& parameterAt(int index);

// A slider of the lab at `position`: the value a hand sets there and what the slider says of it.
struct SliderSetting {
    std::string value;
    std::string text;
};
SliderSetting sliderAt(int index, double position);

// A scene, a picture's size and a script as the page's address or its scripts name them, checked
// as clothsim checks its options (io/arguments.hpp): the value, or the fault in clothsim's words.
struct SceneChoice {
    int index = -1;  // in allScenes()
    std::string fault;
};
SceneChoice sceneChoice(const std::string& name);
struct SizeChoice {
    int width = 0;
    int height = 0;
    std::string fault;
};
SizeChoice sizeChoice(const std::string& text, const std::string& source);

// ?lesson=NAME&step=N of the page's address: the built-in lesson, checked as clothsim checks
// --lesson, and its step counted from 1 (returned from 0). A fault in clothsim's words, naming the
// lessons there are or the lesson's steps; a step the lesson lacks leaves its first one.
struct LessonChoice {
    std::string name;  // empty for a lesson there is not
    int step = 0;
    std::string lessonFault;
    std::string stepFault;
};
LessonChoice lessonChoice(const std::string& name, const std::string& step);

// A clothsim script pressed into the page's session as keys of the canvas and changes in the panel,
// in slices between the page's frames (see Replay). A script that does not parse, or that holds a
// setting the scene on show cannot take, presses nothing: it is refused whole, as clothsim refuses
// it. `source` names the script in a fault ("?keys=").
class ScriptReplay {
public:
    ScriptReplay(WebSession& session, const std::string& script, const std::string& source);

    // Presses for about `milliseconds` (at least one press, a setting counting as one), looking at
    // the clock after each, so that a slice ends in time however the cost of a press changes on
    // the way; false once the script is done, stopped or refused.
    bool advance(double milliseconds);
    // Stops here; the presses so far stay, and the stability is analysed.
    void stop();
    // Presses made so far and in the whole script.
    double pressed() const;
    double total() const;
    // "" unless the script was refused or the session refused a setting: then why, in one line.
    std::string fault() const;

private:
    std::string refused_;
    std::optional<Replay> replay_;  // none for a refused script
};

}  // namespace clothsim
