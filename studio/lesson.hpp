#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "io/session_start.hpp"

namespace clothsim {

// A lesson is a short walk through the lab, written as a plain text file (Markdown) that reads as
// it stands:
//
//   # The lesson's title
//   A paragraph or two on what it is about.
//
//   ## A step's title
//   A few sentences. A number the lesson states about a run carries a marker that names the
//   quantity, the value and a tolerance: {kinetic 2.90 ±0.05} or {growth 2913 ±1%}, shown as
//   "2.90" and "2913" and checked against the run (see lessonQuantities).
//   Do: `tablecloth --set substeps=8 --keys 20h`
//   Look: graph
//   Question: What does the eighth sub-step change?
//   - [ ] an answer — why it is not so
//   - [x] the right answer — why it is
//
// Every line that is not a directive belongs to the text; blank lines part paragraphs. A line that
// is a Markdown picture ("![what](../docs/images/NAME.png)") shows under the step's text when the
// image is one of those built in with the lessons (lessonImages), and is otherwise left out. "Do:" is
// the step's action, as clothsim's command line writes it: a scene to open afresh (or none, to go
// on with the one on show), then --set NAME=VALUE (repeatable) and --keys SCRIPT. "Look:" points
// at what the front ends highlight: cloth, graph, plane, stability, or lab NAME (a parameter's row);
// "graph N" has the graph show the last N steps across its width, the presses the text counts.
// "Question:" has two to four answers, exactly one of them right; the reason after " — " is shown
// once an answer is chosen.
struct LessonNumber {
    std::string quantity;  // a name of lessonQuantities
    double value = 0.0;
    double tolerance = 0.0;  // absolute
    std::string shown;       // the value as written, as the text shows it
};

struct LessonAnswer {
    std::string text;
    std::string why;
    bool right = false;
};

struct LessonQuestion {
    std::string text;
    std::vector<LessonAnswer> answers;
};

// What the front ends highlight while a step is on show.
struct LessonLook {
    enum class Target { cloth, graph, plane, stability, lab };
    Target target = Target::cloth;
    std::string parameter;  // for lab: the row's parameter
    std::size_t steps = 0;  // for graph: the last steps it shows across its width; 0: all it holds
};

struct LessonAction {
    const Scene* scene = nullptr;  // opened afresh first; none: the scene on show goes on
    std::vector<Setting> settings;
    Script script;
    std::string text;  // as written, for the front ends to show
};

// A picture the step shows under its text: one of the images built in with the lessons.
struct LessonFigure {
    std::string caption;
    std::string image;  // its name among lessonImages()
};

struct LessonStep {
    std::string title;
    std::string text;  // paragraphs parted by blank lines; numbers as they are shown
    std::vector<LessonFigure> figures;
    std::vector<LessonNumber> numbers;
    std::optional<LessonAction> action;
    std::optional<LessonLook> look;
    std::optional<LessonQuestion> question;
};

struct Lesson {
    std::string name;  // the file's name without ".md"
    std::string title;
    std::string summary;
    std::vector<LessonStep> steps;
};

// A lesson that cannot be read: what is wrong, at "NAME.md:LINE".
struct LessonError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// Reads the lesson in `text`, named `name` (messages name "NAME.md" and the line). Throws LessonError.
Lesson parseLesson(std::string_view name, std::string_view text);

// One lesson built into the programs, as its file holds it.
struct LessonSource {
    std::string_view name;
    std::string_view text;
};

// An image that the built-in lessons show, as its PNG file holds it.
struct LessonImage {
    std::string_view name;  // "experiment-blowup.png"
    std::span<const unsigned char> bytes;
};
// Every image that a built-in lesson shows (docs/images/NAME.png at build time), by name.
std::span<const LessonImage> lessonImages();
// The PNG file of the image of that name; empty when there is none.
std::span<const unsigned char> lessonImage(std::string_view name);

// Every lesson built into the programs (lessons/*.md at build time), in the order a learner takes
// them: as lessons/order.txt names them, then any other by name.
std::span<const LessonSource> builtInLessons();
// The built-in lesson of that name, read; nullopt when there is none. Throws LessonError.
std::optional<Lesson> builtInLesson(std::string_view name);
// "contact, explicit-euler, ...": the built-in lessons' names, for messages.
std::string lessonNames();

// The built-in lesson of that name, as clothsim --lesson and the web page's address take it; for
// none, a UsageError "no lesson 'NAME'; the lessons are ...". Throws LessonError.
Lesson builtInLessonNamed(std::string_view name);
// The step of `lesson` that `text` counts from 1, as a learner and a link count them ("3": the
// third), returned counted from 0; for anything but a whole number of 1 to the lesson's steps, a
// UsageError that quotes it after `source` and names the steps there are: "bad ?step= '12':
// corner-move has steps 1 to 9".
std::size_t lessonStepNumbered(const Lesson& lesson, std::string_view text, std::string_view source);

// A built-in lesson's name and title, for a list to pick from.
struct LessonTitle {
    std::string name;
    std::string title;
};
// Every built-in lesson's, in builtInLessons' order. Throws LessonError.
std::vector<LessonTitle> lessonTitles();

}  // namespace clothsim
