/*
 * Connects the studio to the page's JavaScript. WebSession owns a studio opened on the first scene
 * with its recordings folder made, plus the mouse handler, the picture, the energy plot and the
 * lessons. Most of its methods hand a call to the studio, turning the page's int indices and key
 * codes into the studio's types. lessonChoice, sceneChoice and sizeChoice catch the parsers'
 * errors and return the messages as fields, so a bad name or size reaches the page as data, not as
 * an exception. ScriptReplay parses a script against the session's current scene and replays it in
 * time-boxed slices, and the Emscripten bindings at the end convert results into plain objects,
 * arrays and typed views.
 */
#include "web/bindings.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "analysis/stats.hpp"
#include "io/arguments.hpp"
#include "io/csv.hpp"
#include "io/script.hpp"
#include "picture/palette.hpp"
#include "studio/help.hpp"
#include "studio/slider_scale.hpp"
#include "studio/view.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten/bind.h>
#include <emscripten/val.h>
#endif

namespace clothsim {

namespace {

// The page's first scene, as the studio's window opens it without a name.
constexpr const char* firstScene = "tablecloth";
// Room around each plane's plot for its labels in the page's canvas, drawn in 11-pixel monospace:
// the y axis's numbers at the left, the title above, the x axis's numbers and name below.
constexpr PlaneMargins pagePlaneMargins{30.0, 18.0, 6.0, 30.0};
// Decades: a label at every other one.
constexpr int pagePlaneLabels = 2;

// umask sets the mask for the whole process, so it applies to every file made later as well.
// mkdir's result is not looked at, so a folder that already exists is used as it is.
std::string makeFolder(const char* path) {
    // emscripten starts with a file mode mask of 0777, which would leave the recordings unreadable
    // to the page; the usual mask of a shell lets them be read back.
    umask(022);
    mkdir(path, 0777);
    return path;
}

// An index out of range, negative or past the table's end, becomes null, and open does nothing
// with null.
const Scene* sceneAt(int index) {
    const auto scenes = allScenes();
    return index >= 0 && static_cast<size_t>(index) < scenes.size() ? &scenes[static_cast<size_t>(index)]
                                                                    : nullptr;
}

// Only index 2 means the right button; every other index, 1 included, acts as the left.
StudioMouse::Button buttonOf(int index) {
    return index == 2 ? StudioMouse::Button::right : StudioMouse::Button::left;
}

}  // namespace

// An index outside the table gets the table's first row instead, which assumes the table has at
// least one row.
const Parameter& parameterAt(int index) {
    const auto table = parameters();
    return index >= 0 && static_cast<size_t>(index) < table.size() ? table[static_cast<size_t>(index)]
                                                                   : table.front();
}

// Converts the slider position to the parameter's value once, then formats both the field text and
// the slider label from that same value so the two agree.
SliderSetting sliderAt(int index, double position) {
    const Parameter& parameter = parameterAt(index);
    const double value = sliderValue(parameter, position);
    return {formatValue(parameter, value), sliderText(parameter, value)};
}

// makeFolder runs while the arguments are evaluated, so the folder exists before the studio is
// built on it. findScene's result is dereferenced unchecked, so firstScene has to name a scene in
// the table.
WebSession::WebSession()
    : studio_(*findScene(firstScene), makeFolder(recordingsFolder)), titles_(lessonTitles()) {}

// The index is the scene's distance from the start of allScenes, which holds only while the
// state's scene points into that same table. It is the index that open and the page's scene list
// use.
int WebSession::sceneIndex() const { return static_cast<int>(studio_.state().scene - allScenes().data()); }

void WebSession::open(int index) {
    if (const Scene* scene = sceneAt(index)) studio_.start(*scene);
}

// The int is narrowed to unsigned char, so codes wrap modulo 256 (321 becomes 65). The result
// tells the page whether to redraw.
bool WebSession::key(int key) { return studio_.key(static_cast<unsigned char>(key)).redraw; }

// An empty string means the value was accepted. A refusal returns the first notice the studio
// posted, or "refused" when it posted none.
std::string WebSession::set(const std::string& name, const std::string& value) {
    if (studio_.set(name, value)) return "";
    return studio_.notice().empty() ? "refused" : studio_.notice().front();
}

bool WebSession::frame(double now) { return studio_.frame(now); }
void WebSession::analyseInBackground(bool background) { studio_.analyseInBackground(background); }
bool WebSession::advanceAnalysis(int steps) { return studio_.advanceAnalysis(steps); }
bool WebSession::collectAnalysis() { return studio_.collectAnalysis(); }
bool WebSession::analysing() const { return studio_.analysisPending(); }
bool WebSession::stabilityStale(int cloth) const {
    return studio_.stabilityStale(static_cast<std::size_t>(cloth));
}
double WebSession::analysisProgress() const { return studio_.analysisProgress(); }
void WebSession::shown(double now) { studio_.shown(now); }
bool WebSession::playing() const { return studio_.playing(); }
bool WebSession::helpShown() const { return studio_.helpShown(); }
bool WebSession::panelsShown() const { return studio_.panelsShown(); }
bool WebSession::strainColours() const { return studio_.strainColours(); }
bool WebSession::outlines() const { return studio_.state().wireframe; }
std::vector<std::string> WebSession::status() const { return statusLines(studio_); }

std::vector<std::string> WebSession::halt() const {
    return studio_.halt() ? describe(*studio_.halt()) : std::vector<std::string>{};
}

std::vector<std::string> WebSession::notice() const { return studio_.notice(); }
std::string WebSession::script() const { return studio_.script(); }
bool WebSession::handMoved() const { return studio_.handMoved(); }

// open_memstream grows a buffer as writeStateCsv writes into it. Buffer and size are final only
// after fclose, so the text is copied then and the buffer freed. A stream that cannot be opened
// gives an empty string.
std::string WebSession::stateCsv() const {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    if (stream == nullptr) return "";
    writeStateCsv(stream, studio_.state().cloth());
    std::fclose(stream);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

void WebSession::mousePress(int button, double x, double y, int width, int height) {
    mouse_.press(studio_, buttonOf(button), {x, y}, width, height);
}

void WebSession::mouseRelease(int button) { mouse_.release(studio_, buttonOf(button)); }

void WebSession::mouseMove(double x, double y, int width, int height) {
    mouse_.move(studio_, {x, y}, width, height);
}

void WebSession::wheel(bool closer) { StudioMouse::wheel(studio_, closer); }

// Also stores the clip matrix for this width and height, which pictureOf reads right after through
// clipMatrix. The returned mesh belongs to the picture and changes on the next call.
const GridMesh& WebSession::picture(int width, int height) {
    picture_.update(studio_);
    clip_ = View::of(studio_.state(), width, height).clipMatrix();
    return picture_.mesh();
}

namespace {

// Gathers one lab row: whether the state has the parameter, its current value and the scene's
// value as text, and the slider position and label for the current value.
WebSession::LabValue labValueOf(const SceneState& state, int index) {
    const Parameter& parameter = parameterAt(index);
    const double value = valueOf(state, parameter);
    return {hasParameter(state, parameter), formatValue(parameter, value),
            formatValue(parameter, sceneValueOf(state, parameter)), sliderPosition(parameter, value),
            sliderText(parameter, value)};
}

}  // namespace

WebSession::LabValue WebSession::labValue(int cloth, int index) const {
    return labValueOf(studio_.clothOrFirst(static_cast<std::size_t>(cloth)).state, index);
}

void WebSession::restore(int cloth, int index) {
    studio_.restore(parameterAt(index), static_cast<std::size_t>(cloth));
}

bool WebSession::planesShown() const { return studio_.planesShown(); }

PlanesView WebSession::planes(double width, double height) const {
    return planesView(studio_, layOutPlanes(width, height, pagePlaneMargins), pagePlaneLabels);
}

bool WebSession::comparing() const { return studio_.clothCount() > 1; }

std::vector<StabilityLine> WebSession::stabilityLines() const { return clothsim::stabilityLines(studio_); }

// A second cloth's energy is laid out only while a second cloth exists, and the lesson's graph
// steps only while lessons are shown; otherwise null and 0 are passed.
const EnergyPlot& WebSession::energyPlot(double height) {
    plot_.layOut(studio_.energyHistory(), height,
                 studio_.clothCount() > 1 ? &studio_.cloth(1).energy : nullptr,
                 studio_.lessonsShown() ? lessons_.graphSteps() : 0);
    return plot_;
}

bool WebSession::lessonsShown() const { return studio_.lessonsShown(); }
LessonView WebSession::lessonView() const { return clothsim::lessonView(lessons_, titles_); }

// A negative step is taken as 0. When the lesson does not open, nothing else changes and false is
// returned. Otherwise a hidden lessons pane is shown with the same 'l' key a user presses, and
// `bring` decides whether the studio is moved to the step.
bool WebSession::openLesson(const std::string& name, int step, bool bring) {
    if (!lessons_.open(name, static_cast<std::size_t>(std::max(step, 0)))) return false;
    if (!studio_.lessonsShown()) studio_.key('l');
    if (bring) lessons_.bring(studio_);
    return true;
}

void WebSession::closeLesson() { lessons_.close(); }

// Moves the lesson on a step, then brings the studio into line with the step now shown; backStep
// does the same going back.
void WebSession::nextStep() {
    lessons_.next();
    lessons_.bring(studio_);
}

void WebSession::backStep() {
    lessons_.back();
    lessons_.bring(studio_);
}

void WebSession::doIt() { lessons_.doIt(studio_); }

// Copies the replay's counts only while a replay exists. With none, the last counts noted stay, so
// the page still sees where the replay ended.
void WebSession::noteLessonProgress() {
    if (const Replay* replay = lessons_.replay()) {
        lessonPressed_ = replay->pressed();
        lessonTotal_ = replay->total();
    }
}

// Advances the lesson's replay one item at a time until it ends or the budget of milliseconds is
// spent. The first step is always taken: with a budget of 0 the loop's clock test fails at once,
// so exactly one step runs.
bool WebSession::advanceLesson(double milliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration<double, std::milli>(milliseconds);
    noteLessonProgress();
    bool going = lessons_.advance(1);
    while (going && Clock::now() < end) going = lessons_.advance(1);
    // A replay that finished with no fault reports every item pressed. One that finished with a
    // fault keeps the counts noted before this slice, showing where it stopped.
    if (going) {
        noteLessonProgress();
    } else if (lessons_.fault().empty()) {
        lessonPressed_ = lessonTotal_;
    }
    return going;
}

// Notes the counts before stopping, so they show how far the replay got.
void WebSession::stopLesson() {
    noteLessonProgress();
    lessons_.stop();
}

// A negative answer index is ignored.
void WebSession::answer(int k) {
    if (k >= 0) lessons_.answer(static_cast<std::size_t>(k));
}

// The step is read only once the lesson is found. A bad step still returns the lesson's name with
// stepFault set, while an unknown lesson sets lessonFault and leaves name and step at
// LessonChoice's defaults. The text "?step=" is handed over as the step's source.
LessonChoice lessonChoice(const std::string& name, const std::string& step) {
    LessonChoice choice;
    try {
        const Lesson lesson = builtInLessonNamed(name);
        choice.name = lesson.name;
        try {
            choice.step = static_cast<int>(lessonStepNumbered(lesson, step, "?step="));
        } catch (const UsageError& e) {
            choice.stepFault = e.what();
        }
    } catch (const UsageError& e) {
        choice.lessonFault = e.what();
    } catch (const LessonError& e) {
        choice.lessonFault = e.what();
    }
    return choice;
}

// The index is the scene's distance from the start of allScenes, the same index open takes. An
// unknown name gives -1 and the parser's message.
SceneChoice sceneChoice(const std::string& name) {
    try {
        return {static_cast<int>(&sceneNamed(name) - allScenes().data()), ""};
    } catch (const UsageError& e) {
        return {-1, e.what()};
    }
}

// A size that does not parse gives 0 by 0 with the parser's message.
SizeChoice sizeChoice(const std::string& text, const std::string& source) {
    try {
        const ImageSize size = parseImageSize(text, source);
        return {size.width, size.height, ""};
    } catch (const UsageError& e) {
        return {0, 0, e.what()};
    }
}

// Parses against the scene the session shows now. When the parser refuses the script, no replay is
// made: advance returns false, pressed and total are 0, and fault returns the parser's message.
ScriptReplay::ScriptReplay(WebSession& session, const std::string& script, const std::string& source) {
    Script items;
    try {
        items = parseSceneScript(*session.studio().state().scene, script, source);
    } catch (const UsageError& e) {
        refused_ = e.what();
        return;
    }
    replay_.emplace(session.studio(), std::move(items));
}

// Sliced by time like advanceLesson: at least one step when a replay exists, none when it does
// not.
bool ScriptReplay::advance(double milliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration<double, std::milli>(milliseconds);
    bool going = replay_ && replay_->advance(1);
    while (going && Clock::now() < end) going = replay_->advance(1);
    return going;
}

void ScriptReplay::stop() {
    if (replay_) replay_->stop();
}

double ScriptReplay::pressed() const { return replay_ ? static_cast<double>(replay_->pressed()) : 0.0; }
double ScriptReplay::total() const { return replay_ ? static_cast<double>(replay_->total()) : 0.0; }
std::string ScriptReplay::fault() const { return replay_ ? replay_->fault() : refused_; }

}  // namespace clothsim

#ifdef __EMSCRIPTEN__

// What the page's JavaScript sees (web/session.js): the session as the class Session, a script's
// replay as Replay, and the tables and texts that do not change as functions. Records arrive as
// plain objects and lists as arrays; the arrays the page draws from arrive as typed arrays that
// view the session's memory, good until the next call into the session.
namespace clothsim {

namespace {

using emscripten::val;

// typed_memory_view wraps the memory without copying, so a vector that reallocates afterwards
// leaves the view on memory it no longer uses.
template <typename T>
val viewOf(const T* data, size_t size) {
    return val(emscripten::typed_memory_view(size, data));
}

template <typename T>
val viewOf(const std::vector<T>& values) {
    return viewOf(values.data(), values.size());
}

// Entries come in allScenes order, so an entry's position is the index that open and sceneIndex
// use.
val sceneList() {
    val list = val::array();
    for (const Scene& scene : allScenes()) {
        val entry = val::object();
        entry.set("name", std::string(scene.name));
        entry.set("title", std::string(scene.title));
        list.call<void>("push", entry);
    }
    return list;
}

// In the table's order, so an entry's position is the index that labValue, restore and sliderAt
// take.
val parameterList() {
    val list = val::array();
    for (const Parameter& parameter : parameters()) {
        val entry = val::object();
        entry.set("name", std::string(parameter.name));
        entry.set("about", aboutParameter(parameter));
        entry.set("isMethod", parameter.isMethod);
        entry.set("restarts", parameter.restarts);
        entry.set("group", std::string(groupOf(parameter).title));
        list.call<void>("push", entry);
    }
    return list;
}

// The titles of the groups the lab's rows come in, in the table's order.
val groupList() {
    val list = val::array();
    for (const ParameterGroup& group : parameterGroups()) list.call<void>("push", std::string(group.title));
    return list;
}

val methodList() {
    val list = val::array();
    for (const auto& method : methodNames) list.call<void>("push", std::string(method.name));
    return list;
}

val curveList() {
    val list = val::array();
    for (const EnergyCurve& curve : energyCurves) {
        val entry = val::object();
        entry.set("name", std::string(curve.name));
        entry.set("colour", curve.colour);
        list.call<void>("push", entry);
    }
    return list;
}

val plotPalette() {
    val palette = val::object();
    palette.set("ground", plotGround);
    palette.set("zeroLine", zeroLineColour);
    palette.set("decadeLine", decadeLineColour);
    palette.set("label", plotLabelColour);
    return palette;
}

// The planes' colours as the SVG writes them, "#rrggbb".
val planeColours() {
    // Besides the fixed keys, one "outline." entry per method in methodNames, keyed by the
    // method's name.
    val palette = val::object();
    palette.set("ground", colourText(planePalette.ground));
    palette.set("grid", colourText(planePalette.grid));
    palette.set("region", colourText(planePalette.region));
    for (const MethodName& method : methodNames)
        palette.set("outline." + std::string(method.name), colourText(planePalette.outline(method.method)));
    palette.set("stable", colourText(planePalette.stable));
    palette.set("growing", colourText(planePalette.growing));
    palette.set("second", colourText(planePalette.second));
    palette.set("text", colourText(planePalette.text));
    return palette;
}

val pointsOf(const std::vector<StabilityPlane::Point>& laidOut) {
    val points = val::array();
    for (const StabilityPlane::Point& point : laidOut) {
        val entry = val::object();
        entry.set("x", point.x);
        entry.set("y", point.y);
        entry.set("stable", point.stable);
        points.call<void>("push", entry);
    }
    return points;
}

val ticksOf(const std::vector<PlaneTick>& ticks) {
    val list = val::array();
    for (const PlaneTick& tick : ticks) {
        val entry = val::object();
        entry.set("at", tick.at);
        entry.set("label", tick.label);
        list.call<void>("push", entry);
    }
    return list;
}

// Unlike viewOf, this copies each number into a plain array, so the result does not depend on the
// session's memory.
val numbersOf(const std::vector<double>& numbers) {
    val list = val::array();
    for (const double number : numbers) list.call<void>("push", number);
    return list;
}

// One plane as the page draws it: its frame, texts (the title from the left edge of the plane's
// half of the canvas), grid lines, ticks, regions (each outline as x, y, x, y, ...) and points, all
// in the canvas's pixels.
val planeOf(const PlanePicture& p) {
    val plane = val::object();
    val frame = val::object();
    frame.set("left", p.frame.left);
    frame.set("top", p.frame.top);
    frame.set("side", p.frame.side);
    plane.set("frame", frame);
    plane.set("titleLeft", p.frame.left - pagePlaneMargins.left);
    plane.set("title", p.title);
    plane.set("xLabel", std::string(p.xLabel));
    plane.set("yLabel", std::string(p.yLabel));
    plane.set("columns", numbersOf(p.columns));
    plane.set("rows", numbersOf(p.rows));
    plane.set("xTicks", ticksOf(p.xTicks));
    plane.set("yTicks", ticksOf(p.yTicks));
    val regions = val::array();
    for (const PlanePicture::Region& region : p.regions) {
        val entry = val::object();
        entry.set("method", std::string(nameOf(region.method)));
        entry.set("inUse", region.inUse);
        val outline = val::array();
        for (const auto& [x, y] : region.outline) {
            outline.call<void>("push", x);
            outline.call<void>("push", y);
        }
        entry.set("outline", outline);
        regions.call<void>("push", entry);
    }
    plane.set("regions", regions);
    plane.set("points", pointsOf(p.points));
    plane.set("secondPoints", pointsOf(p.secondPoints));
    val legend = val::array();
    for (const PlanePicture::LegendItem& item : p.legend) {
        // A legend item's mark indexes these four names by its enum value, so the enum's values
        // must run 0 to 3 in this order.
        static constexpr std::array<const char*, 4> marks{"area", "outline", "dot", "ring"};
        val entry = val::object();
        entry.set("mark", std::string(marks[static_cast<std::size_t>(item.mark)]));
        entry.set("colour", colourText(item.colour));
        entry.set("text", item.text);
        legend.call<void>("push", entry);
    }
    plane.set("legend", legend);
    return plane;
}

val planesOf(const WebSession& session, double width, double height) {
    const PlanesView view = session.planes(width, height);
    val planes = val::object();
    planes.set("eigenvalues", planeOf(view.eigenvalues));
    planes.set("pairs", planeOf(view.pairs));
    planes.set("pairsInUse", view.pairsInUse);
    planes.set("analysing", view.analysing);
    planes.set("note", view.contact);
    return planes;
}

// session.picture runs first because it refreshes the mesh and stores the clip matrix that the
// later fields view. The generation counters go over as doubles, which hold integers exactly up to
// 2^53.
val pictureOf(WebSession& session, int width, int height) {
    const GridMesh& mesh = session.picture(width, height);
    val picture = val::object();
    picture.set("outlines", mesh.shape() == CellShape::outlines);
    picture.set("positions", viewOf(mesh.positions.xyz));
    picture.set("colours", viewOf(mesh.colours()));
    picture.set("triangles", viewOf(mesh.triangles()));
    picture.set("trianglesGeneration", static_cast<double>(mesh.trianglesGeneration()));
    picture.set("lines", viewOf(mesh.lineVertices()));
    picture.set("secondLines", viewOf(session.secondLines()));
    picture.set("clip", viewOf(session.clipMatrix().data(), session.clipMatrix().size()));
    const ObstacleMesh& obstacles = session.obstacles();
    val under = val::object();
    under.set("positions", viewOf(obstacles.positions()));
    under.set("colours", viewOf(obstacles.colours()));
    under.set("triangles", viewOf(obstacles.triangles()));
    under.set("lines", viewOf(obstacles.lineVertices()));
    under.set("generation", static_cast<double>(obstacles.generation()));
    picture.set("obstacles", under);
    return picture;
}

val energyPlotOf(WebSession& session, double height) {
    const EnergyPlot& plot = session.energyPlot(height);
    val graph = val::object();
    graph.set("samples", static_cast<int>(plot.samples));
    graph.set("stepWidth", plot.stepWidth);
    graph.set("title", plot.title);
    graph.set("heights", viewOf(plot.heights));
    graph.set("second", viewOf(plot.secondHeights));
    graph.set("zero", plot.zero);
    graph.set("decades", viewOf(plot.decades));
    graph.set("top", plot.top);
    graph.set("bottom", plot.bottom);
    graph.set("scale", plot.scale);
    graph.set("growth", plot.growth);
    return graph;
}

val lessonViewOf(const WebSession& session) {
    const LessonView view = session.lessonView();
    val shown = val::object();
    shown.set("heading", view.heading);
    val lessons = val::array();
    for (const LessonListItem& item : view.lessons) {
        val entry = val::object();
        entry.set("label", item.label);
        entry.set("name", item.name);
        entry.set("title", item.title);
        lessons.call<void>("push", entry);
    }
    shown.set("lessons", lessons);
    shown.set("hint", view.hint);
    shown.set("lesson", view.lesson);
    shown.set("place", view.place);
    shown.set("text", view.text);
    val figures = val::array();
    for (const LessonFigure& figure : view.figures) {
        val entry = val::object();
        entry.set("caption", figure.caption);
        entry.set("image", figure.image);
        figures.call<void>("push", entry);
    }
    shown.set("figures", figures);
    shown.set("action", view.action);
    shown.set("doIt", view.doIt);
    shown.set("fault", view.fault);
    shown.set("look", view.look);
    shown.set("lookTarget", view.lookTarget);
    shown.set("lookParameter", view.lookParameter);
    shown.set("question", view.question);
    shown.set("back", view.back);
    shown.set("next", view.next);
    shown.set("all", view.all);
    shown.set("step", view.step);
    val answers = val::array();
    for (const AnswerView& answer : view.answers) {
        val entry = val::object();
        entry.set("label", answer.label);
        entry.set("text", answer.text);
        entry.set("why", answer.why);
        entry.set("right", answer.right);
        entry.set("chosen", answer.chosen);
        answers.call<void>("push", entry);
    }
    shown.set("answers", answers);
    shown.set("answered", view.answered);
    shown.set("canGoBack", view.canGoBack);
    shown.set("canGoOn", view.canGoOn);
    return shown;
}

// Pushes each element as a val. For a struct this needs the value_object registered below, as
// StabilityLine's is for stabilityLines.
template <typename Lines>
val listOf(const Lines& lines) {
    val list = val::array();
    for (const auto& line : lines) list.call<void>("push", line);
    return list;
}

}  // namespace

}  // namespace clothsim

// Each value_object record crosses as a plain JavaScript object with the listed fields, copied in
// both directions, not as a handle to a C++ object.
EMSCRIPTEN_BINDINGS(clothsim_page) {
    using namespace emscripten;
    using namespace clothsim;

    value_object<PlotColour>("PlotColour")
        .field("red", &PlotColour::red)
        .field("green", &PlotColour::green)
        .field("blue", &PlotColour::blue);
    value_object<CellColour>("CellColour")
        .field("red", &CellColour::red)
        .field("green", &CellColour::green)
        .field("blue", &CellColour::blue);
    value_object<StabilityLine>("StabilityLine")
        .field("text", &StabilityLine::text)
        .field("overLimit", &StabilityLine::overLimit);
    value_object<WebSession::LabValue>("LabValue")
        .field("inScene", &WebSession::LabValue::inScene)
        .field("value", &WebSession::LabValue::value)
        .field("sceneValue", &WebSession::LabValue::sceneValue)
        .field("position", &WebSession::LabValue::position)
        .field("sliderText", &WebSession::LabValue::sliderText);
    value_object<SceneChoice>("SceneChoice")
        .field("index", &SceneChoice::index)
        .field("fault", &SceneChoice::fault);
    value_object<SizeChoice>("SizeChoice")
        .field("width", &SizeChoice::width)
        .field("height", &SizeChoice::height)
        .field("fault", &SizeChoice::fault);
    value_object<LessonChoice>("LessonChoice")
        .field("name", &LessonChoice::name)
        .field("step", &LessonChoice::step)
        .field("lessonFault", &LessonChoice::lessonFault)
        .field("stepFault", &LessonChoice::stepFault);
    value_object<SliderSetting>("SliderSetting")
        .field("value", &SliderSetting::value)
        .field("text", &SliderSetting::text);

    // The tables and texts of every session.
    function("scenes", &sceneList);
    function("parameters", &parameterList);
    function("parameterGroups", &groupList);
    function("methods", &methodList);
    function("sliderAt", &sliderAt);
    function("sceneChoice", &sceneChoice);
    function("sizeChoice", &sizeChoice);
    function("lessonChoice", &lessonChoice);
    // A lesson's figure as its PNG file's bytes (empty for an image there is not), for the page to
    // show as an image of its own.
    function("lessonImage", optional_override([](const std::string& name) {
                 // An unknown name gives an empty span and so an empty view.
                 const std::span<const unsigned char> bytes = lessonImage(name);
                 return viewOf(bytes.data(), bytes.size());
             }));
    function("lessonColours", optional_override([]() {
                 val colours = val::object();
                 colours.set("look", lookColour);
                 colours.set("right", rightColour);
                 return colours;
             }));
    function("helpLines",
             optional_override([](const std::string& escape) { return listOf(helpLines(escape)); }));
    function("energyCurves", &curveList);
    function("secondCurve", optional_override([]() {
                 val entry = val::object();
                 entry.set("name", std::string(secondCurve.name));
                 entry.set("colour", secondCurve.colour);
                 return entry;
             }));
    function("plotPalette", &plotPalette);
    function("planePalette", &planeColours);
    // The energy history's capacity, the number of steps the energy plot can hold.
    constant("energySteps", static_cast<int>(EnergyHistory::capacity));
    // What the page's layout of the planes leaves around a plot, across and down, in pixels.
    constant("planeMarginsAcross", pagePlaneMargins.left + pagePlaneMargins.right);
    constant("planeMarginsDown", pagePlaneMargins.top + pagePlaneMargins.bottom);
    function("backgroundColour", optional_override([]() { return backgroundColour; }));
    function("strainColour", &strainColour);
    constant("fullStrain", fullStrain);
    constant("statusLineCapacity", statusLineCapacity);
    function("recordingsFolder",
             optional_override([]() { return std::string(WebSession::recordingsFolder); }));

    // The page constructs a Session with no arguments, which opens the first scene and makes the
    // recordings folder. status, halt, notice and stabilityLines go through listOf to arrive as
    // arrays.
    class_<WebSession>("Session")
        .constructor<>()
        .function("sceneIndex", &WebSession::sceneIndex)
        .function("open", &WebSession::open)
        .function("key", &WebSession::key)
        .function("set", &WebSession::set)
        .function("frame", &WebSession::frame)
        .function("analyseInBackground", &WebSession::analyseInBackground)
        .function("advanceAnalysis", &WebSession::advanceAnalysis)
        .function("collectAnalysis", &WebSession::collectAnalysis)
        .function("analysing", &WebSession::analysing)
        .function("stabilityStale", &WebSession::stabilityStale)
        .function("analysisProgress", &WebSession::analysisProgress)
        .function("shown", &WebSession::shown)
        .function("playing", &WebSession::playing)
        .function("helpShown", &WebSession::helpShown)
        .function("panelsShown", &WebSession::panelsShown)
        .function("strainColours", &WebSession::strainColours)
        .function("outlines", &WebSession::outlines)
        .function("status", optional_override([](const WebSession& s) { return listOf(s.status()); }))
        .function("halt", optional_override([](const WebSession& s) { return listOf(s.halt()); }))
        .function("notice", optional_override([](const WebSession& s) { return listOf(s.notice()); }))
        .function("script", &WebSession::script)
        .function("handMoved", &WebSession::handMoved)
        .function("stateCsv", &WebSession::stateCsv)
        .function("mousePress", &WebSession::mousePress)
        .function("mouseRelease", &WebSession::mouseRelease)
        .function("mouseMove", &WebSession::mouseMove)
        .function("wheel", &WebSession::wheel)
        .function("picture", &pictureOf)
        .function("labValue", &WebSession::labValue)
        .function("restore", &WebSession::restore)
        .function("comparing", &WebSession::comparing)
        .function("stabilityLines",
                  optional_override([](const WebSession& s) { return listOf(s.stabilityLines()); }))
        .function("planesShown", &WebSession::planesShown)
        .function("planes", &planesOf)
        .function("energyPlot", &energyPlotOf)
        .function("lessonsShown", &WebSession::lessonsShown)
        .function("lessonView", &lessonViewOf)
        .function("openLesson", &WebSession::openLesson)
        .function("closeLesson", &WebSession::closeLesson)
        .function("nextStep", &WebSession::nextStep)
        .function("backStep", &WebSession::backStep)
        .function("doIt", &WebSession::doIt)
        .function("lessonReplaying", &WebSession::lessonReplaying)
        .function("advanceLesson", &WebSession::advanceLesson)
        .function("lessonPressed", &WebSession::lessonPressed)
        .function("lessonTotal", &WebSession::lessonTotal)
        .function("stopLesson", &WebSession::stopLesson)
        .function("answer", &WebSession::answer);

    // A Replay is built from the session it replays into, the script and the script's source. A
    // refused script still constructs, and fault tells why it was refused.
    class_<ScriptReplay>("Replay")
        .constructor<WebSession&, const std::string&, const std::string&>()
        .function("advance", &ScriptReplay::advance)
        .function("stop", &ScriptReplay::stop)
        .function("pressed", &ScriptReplay::pressed)
        .function("total", &ScriptReplay::total)
        .function("fault", &ScriptReplay::fault);
}

#endif
