#include "studio_window.hpp"

#include <GL/freeglut.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "analysis_thread.hpp"
#include "command_line.hpp"
#include "gui.hpp"
#include "io/output_file.hpp"
#include "io/printable.hpp"
#include "lab_panel.hpp"
#include "overlay.hpp"
#include "picture/camera.hpp"
#include "picture/title.hpp"
#include "studio/frame_picture.hpp"
#include "studio/mouse.hpp"
#include "studio/replay.hpp"
#include "studio/studio.hpp"
#include "viewer/draw.hpp"
#include "viewer/gl_state.hpp"
#include "viewer/window.hpp"

namespace clothsim {

namespace {

constexpr int windowWidth = 1280;
constexpr int windowHeight = 720;
constexpr int windowX = 40;
constexpr int windowY = 24;
constexpr double replaySliceSeconds = 0.03;
constexpr unsigned char escapeKey = 27;
constexpr unsigned analysisPollMilliseconds = 15;  // how often the window looks for a finished analysis
// While the figures on show are another cloth's, the panels say how far the analysis has come: a
// frame shows it anew at most this often, and after a frame that took d seconds to draw not before
// (1 / progressShare - 1) d, so that such frames take at most that share of a core.
constexpr double progressSeconds = 0.25;
constexpr double progressShare = 0.2;

// Seconds of the steady clock, as the session's pace of play counts them.
double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Everything the GLUT callbacks share; one per process, like the window.
struct App {
    std::optional<Studio> studio;
    std::optional<AnalysisThread> analysis;  // of the studio's stability
    bool analysisPolling = false;
    std::optional<Gui> gui;
    std::optional<Panels> panels;  // once the window and ImGui are there
    int width = windowWidth;
    int height = windowHeight;
    bool timerRunning = false;
    StudioMouse mouse;
    FramePicture picture;
    ViewArea view{0, 0, windowWidth, windowHeight};  // where the cloth is drawn, as last laid out
    std::optional<Replay> replay;                    // of --keys, while it runs
    bool sliceScheduled = false;                     // of it or of a lesson's replay
    std::optional<OutputFile> frameTimes;            // --frame-times
    double lastFrame = now();                        // when the last frame was on screen
    double drawSeconds = 0.0;                        // what it took to draw
    std::int64_t stepsShown = 0;                     // steps taken by then
    std::string progressShown;                       // how far the pending analysis had come then
};

App app;

std::string studioTitle(const Scene& scene) { return "cloth studio · " + std::string(scene.title); }

void setTitle() { glutSetWindowTitle(windowTitle(studioTitle(*app.studio->state().scene)).c_str()); }

void startTimerIfPlaying();
void watchAnalysis();
void scheduleReplay();

// The panels are laid out first, so that the cloth is drawn into the part of the window they leave
// free, with the proportions of that part; then the panels are drawn beside it.
void display() {
    const double start = now();
    Studio& studio = *app.studio;
    const Scene* before = studio.state().scene;
    bool changed = false;
    app.view = app.gui->layOut([&] {
        const PanelsLaidOut laidOut = layOutPanels(*app.gui, studio, *app.panels, app.width, app.height);
        changed = changed || laidOut.changed;
        return laidOut.free;
    });
    const SceneState& state = studio.state();
    const ViewArea& view = app.view;
    // drawGrid clears the whole window, whatever the viewport.
    glViewport(view.x, app.height - view.y - view.height, view.width, view.height);
    setPerspective(static_cast<double>(view.width) / view.height);
    app.picture.update(studio);
    drawGrid(app.picture.mesh(), app.picture.obstacles(), state.eyeX, state.eyeY, state.eyeZ,
             state.read([&](const auto& cloth) { return lookAtCentre(cloth, state.scene->lookAtDivisor); }));
    drawLinesOver(app.picture.secondLines());
    glViewport(0, 0, app.width, app.height);
    app.gui->render();
    glutSwapBuffers();
    const double shown = now();
    studio.shown(shown);
    if (app.frameTimes) {
        std::fprintf(app.frameTimes->stream(), "%.6f,%lld,%d\n", shown - app.lastFrame,
                     static_cast<long long>(studio.steps() - app.stepsShown),
                     studio.analysisPending() ? 1 : 0);
    }
    app.lastFrame = shown;
    app.drawSeconds = shown - start;
    app.stepsShown = studio.steps();
    app.progressShown = analysisPercent(studio);
    watchAnalysis();
    // The lab or a lesson's action changed the session while the panels above them were laid out:
    // the next frame shows it (a lesson's action may have opened a scene, or started the play).
    if (changed) {
        if (studio.state().scene != before) setTitle();
        if (app.panels->lessons.replaying()) scheduleReplay();
        startTimerIfPlaying();
        glutPostRedisplay();
    }
}

// Draws the frame that lets ImGui see a press or a drag before the event that ends it (see
// Gui::inputUnseen).
void catchUp() {
    if (app.gui->inputUnseen()) display();
}

// Whether a frame is due only to show how far the analysis of a cloth whose figures are hidden
// has come.
bool progressDue() {
    const Studio& studio = *app.studio;
    if (!studio.stabilityStale(0) && !studio.stabilityStale(1)) return false;
    const double rest = std::max(progressSeconds, app.drawSeconds * (1.0 / progressShare - 1.0));
    return now() - app.lastFrame >= rest && analysisPercent(studio) != app.progressShown;
}

void pollAnalysis(int /*unused*/) {
    app.analysisPolling = false;
    if (app.studio->collectAnalysis()) {
        glutPostRedisplay();
    } else if (app.studio->analysisPending()) {
        if (progressDue()) glutPostRedisplay();
        glutTimerFunc(analysisPollMilliseconds, pollAnalysis, 0);
        app.analysisPolling = true;
    }
}

// Whatever the frame just shown asked of the analysis is done on its thread; the window looks now
// and then whether it is finished, and shows it.
void watchAnalysis() {
    if (!app.studio->analysisPending()) return;
    app.analysis->wake(app.studio->playing());
    if (!app.analysisPolling) pollAnalysis(0);
}

void reshape(int width, int height) {
    app.width = std::max(width, 1);
    app.height = std::max(height, 1);
    app.gui->reshape(app.width, app.height);
}

void tick(int /*unused*/);

// Waits until the session's pace of play lets the next step come (FramePacing), in whole
// milliseconds, as GLUT's timers count.
void schedule() {
    const double wait = std::max(app.studio->pacing().nextStep() - now(), 0.0);
    glutTimerFunc(static_cast<unsigned>(wait * 1000.0), tick, 0);
    app.timerRunning = true;
}

// Play runs on a timer; the session decides when a step is due, and the display shows it.
void tick(int /*unused*/) {
    app.timerRunning = false;
    Studio& studio = *app.studio;
    if (studio.frame(now())) glutPostRedisplay();
    if (studio.playing()) schedule();
}

void startTimerIfPlaying() {
    if (app.studio->playing() && !app.timerRunning) tick(0);
}

// The script of --keys, then a lesson's replay (bringing the cloth to a step or doing its action),
// pressed in slices of about a frame's time, each followed by a frame.
void replaySlice(int /*unused*/) {
    app.sliceScheduled = false;
    LessonPanel& lessons = app.panels->lessons;
    const double until = now() + replaySliceSeconds;
    if (app.replay) {
        while (app.replay->running() && now() < until) app.replay->advance(1);
        if (!app.replay->running()) app.replay.reset();
    } else {
        while (lessons.advance(1) && now() < until) {
        }
    }
    setTitle();
    if (app.replay || lessons.replaying()) scheduleReplay();
    startTimerIfPlaying();
    glutPostRedisplay();
}

void scheduleReplay() {
    if (app.sliceScheduled) return;
    glutTimerFunc(0, replaySlice, 0);
    app.sliceScheduled = true;
}

// While the script of --keys or a lesson's steps are pressed, the hand waits: no key but Escape,
// no mouse on the cloth; the panels' buttons (Stop among them) still answer.
bool replaying() { return app.replay || app.panels->lessons.replaying(); }

void keyboard(unsigned char key, int x, int y) {
    if (replaying() && key != escapeKey) return;
    app.gui->key(key, x, y);
    if (Gui::wantsKeyboard()) {
        glutPostRedisplay();
        return;
    }
    const Scene* before = app.studio->state().scene;
    const Studio::KeyOutcome outcome = app.studio->key(key);
    if (outcome.quit) {
        glutLeaveMainLoop();
        return;
    }
    if (app.studio->state().scene != before) setTitle();
    startTimerIfPlaying();
    if (outcome.redraw) glutPostRedisplay();
}

void keyboardUp(unsigned char key, int x, int y) {
    catchUp();
    Gui::keyUp(key, x, y);
}

// The arrows, Home, End and the like: ImGui's alone, for its text fields.
void special(int key, int x, int y) {
    app.gui->specialKey(key, x, y);
    glutPostRedisplay();
}

void specialUp(int key, int x, int y) {
    catchUp();
    Gui::specialKeyUp(key, x, y);
}

// The cursor in the cloth's view, at the centre of the pixel under it.
WindowPoint cursor(int x, int y) { return {x - app.view.x + 0.5, y - app.view.y + 0.5}; }

void mouse(int button, int buttonState, int x, int y) {
    if (buttonState == GLUT_UP) catchUp();
    if (app.gui->mouse(button, buttonState, x, y) || replaying()) {
        glutPostRedisplay();
        return;
    }
    Studio& studio = *app.studio;
    const bool down = buttonState == GLUT_DOWN;
    if (button == GLUT_LEFT_BUTTON || button == GLUT_RIGHT_BUTTON) {
        const auto which =
            button == GLUT_LEFT_BUTTON ? StudioMouse::Button::left : StudioMouse::Button::right;
        if (down) {
            app.mouse.press(studio, which, cursor(x, y), app.view.width, app.view.height);
        } else {
            app.mouse.release(studio, which);
        }
    } else if (down && (button == wheelUp || button == wheelDown)) {
        StudioMouse::wheel(studio, button == wheelUp);
    }
    glutPostRedisplay();
}

void motion(int x, int y) {
    catchUp();
    app.gui->motion(x, y);
    if (!replaying()) app.mouse.move(*app.studio, cursor(x, y), app.view.width, app.view.height);
    glutPostRedisplay();
}

// Whether the X display the window would open on (GLUT's -display, else $DISPLAY) can be opened.
// GLUT alone would end the program with one line of its own, which names no way forward.
bool canOpenDisplay(const std::vector<std::string>& glut, std::string& name) {
    const auto option = std::ranges::find(glut, std::string("-display"));
    const char* asked = option != glut.end() && option + 1 != glut.end() ? option[1].c_str() : nullptr;
    Display* display = XOpenDisplay(asked);
    if (display != nullptr) XCloseDisplay(display);
    const char* used = asked != nullptr ? asked : std::getenv("DISPLAY");
    name = used != nullptr ? used : "";
    return display != nullptr;
}

}  // namespace

int runStudio(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    StudioOptions options;
    try {
        options = parseStudioOptions(args);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "cloth_studio: %s\n", e.what());
        return 2;
    }
    if (options.help) {
        std::fputs(studioUsage().c_str(), stdout);
        return 0;
    }
    for (const std::string& warning : options.start.warnings)
        std::fprintf(stderr, "cloth_studio: %s\n", warning.c_str());
    if (std::string display; !canOpenDisplay(options.glut, display)) {
        const std::string where =
            display.empty() ? " (DISPLAY is not set)" : " at '" + printable(display) + "'";
        std::fprintf(stderr,
                     "cloth_studio: no X display%s to open a window on; without one, try the studio in a "
                     "browser with 'make web && make serve', or pictures with 'clothsim tablecloth --keys "
                     "300s --png tablecloth.png'\n",
                     where.c_str());
        return 1;
    }
    try {
        if (options.frameTimesPath) {
            app.frameTimes.emplace(*options.frameTimesPath);
            std::fputs("seconds,steps,analysing\n", app.frameTimes->stream());
        }
    } catch (const WriteError& e) {
        std::fprintf(stderr, "cloth_studio: %s\n", e.what());
        return 1;
    }
    const Scene& scene = *options.start.scene;
    app.studio.emplace(scene, ".", static_cast<int>(std::max(1U, std::thread::hardware_concurrency())));
    app.studio->analyseInBackground(true);
    app.analysis.emplace(*app.studio);
    for (const Setting& setting : options.start.settings) app.studio->set(setting.name, setting.value);
    if (!options.start.script.empty()) app.replay.emplace(*app.studio, std::move(options.start.script));

    // GLUT gets the program's name and the options that are its own.
    std::vector<char*> glutArgs{argv[0]};
    for (std::string& arg : options.glut) glutArgs.push_back(arg.data());
    int glutArgc = static_cast<int>(glutArgs.size());
    glutArgs.push_back(nullptr);
    openWindow(studioTitle(scene), windowWidth, windowHeight, windowX, windowY, glutArgc, glutArgs.data());
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    setFixedGlState(windowWidth, windowHeight);
    app.gui.emplace();
    app.panels.emplace();
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutKeyboardFunc(keyboard);
    glutKeyboardUpFunc(keyboardUp);
    glutSpecialFunc(special);
    glutSpecialUpFunc(specialUp);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    if (app.replay) scheduleReplay();
    glutMainLoop();
    app.analysis.reset();
    app.panels.reset();
    app.gui.reset();
    app.replay.reset();
    try {
        if (app.frameTimes) app.frameTimes->commit();
    } catch (const WriteError& e) {
        std::fprintf(stderr, "cloth_studio: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace clothsim
