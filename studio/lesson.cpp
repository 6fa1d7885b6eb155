/*
 * Parses a lesson written in a Markdown-like form into a Lesson, and finds the built-in lessons,
 * their images, titles and step numbers. A Reader walks the text line by line: "# " gives the
 * title, text before the first "## " the summary, and each "## " a step that collects paragraphs,
 * one Do:, one Look:, one Question: with two to four answers, pictures and {quantity value
 * ±tolerance} markers. Every fault stops the parse with a LessonError naming the file and line;
 * usage errors from the session's start reader are rethrown the same way.
 */
#include "studio/lesson.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "io/printable.hpp"
#include "io/script.hpp"
#include "session/parameters.hpp"
#include "studio/energy_history.hpp"
#include "studio/lesson_check.hpp"

namespace clothsim {

namespace {

constexpr std::string_view doPrefix = "Do:";
constexpr std::string_view lookPrefix = "Look:";
constexpr std::string_view questionPrefix = "Question:";
// Both answer prefixes have the same length, so answer() cuts either with rightAnswer.size().
constexpr std::string_view wrongAnswer = "- [ ] ";
constexpr std::string_view rightAnswer = "- [x] ";
// Splits an answer's text from its reason: "It sinks — gravity pulls it" gives text "It sinks" and
// why "gravity pulls it".
constexpr std::string_view because = " — ";
constexpr std::size_t fewestAnswers = 2;
constexpr std::size_t mostAnswers = 4;

std::string_view trimmed(std::string_view text) {
    // Carriage returns count as blanks, so CRLF line endings read the same; an all-blank line
    // gives an empty view.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Splits on spaces only, so a run of them yields no empty word: "a  b" gives "a" and "b"; a tab
// stays inside a word.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> found;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        const std::size_t end = std::min(text.find(' ', start), text.size());
        found.emplace_back(text.substr(start, end - start));
        at = end;
    }
    return found;
}

// The reader of one lesson's lines, which knows where it is for its messages.
class Reader {
public:
    Reader(std::string_view name, std::string_view text) : name_(name), text_(text) {}

    Lesson read() {
        Lesson lesson;
        lesson.name = std::string(name_);
        LessonStep* step = nullptr;
        // Paragraphs go to the summary until the first step, then to that step's text;
        // endParagraph joins them with a blank line.
        std::string* prose = &lesson.summary;
        std::string paragraph;
        const auto endParagraph = [&] {
            if (paragraph.empty()) return;
            if (!prose->empty()) *prose += "\n\n";
            *prose += paragraph;
            paragraph.clear();
        };
        while (nextLine()) {
            const std::string_view line = trimmed(line_);
            if (line.starts_with("## ")) {
                // The open paragraph and step are finished before emplace_back, whose growth may
                // move the earlier steps and leave step and prose pointing at freed memory.
                endParagraph();
                closeStep(step);
                step = &lesson.steps.emplace_back();
                step->title = nonEmpty(trimmed(line.substr(3)), "a step needs a title after \"## \"");
                prose = &step->text;
            } else if (line.starts_with("# ")) {
                if (!lesson.title.empty()) fail("a lesson has one title (\"# \"); steps begin with \"## \"");
                lesson.title = nonEmpty(trimmed(line.substr(2)), "the lesson needs a title after \"# \"");
            } else if (line.starts_with(doPrefix) || line.starts_with(lookPrefix) ||
                       line.starts_with(questionPrefix) || line.starts_with("- [")) {
                endParagraph();
                if (step == nullptr)
                    fail("\"" + firstWord(line) + "\" belongs to a step; begin one with \"## \"");
                directive(*step, line);
            } else if (line.empty() || line.starts_with("![")) {
                // A blank line ends a paragraph, and so does a picture. One of the project's own
                // images (a graph of a run) is the step's figure; any other is for the file's readers.
                endParagraph();
                if (step != nullptr && line.starts_with("![")) figure(*step, line);
            } else {
                if (lesson.title.empty()) fail("a lesson begins with its title: \"# \" and the title");
                if (step != nullptr && step->question) fail("a step's text comes before its question");
                // The lines of one paragraph are joined by a space.
                if (!paragraph.empty()) paragraph += ' ';
                paragraph += withNumbers(line, step);
            }
        }
        endParagraph();
        // The last step's question is checked here, as no further "## " closes it.
        closeStep(step);
        if (lesson.title.empty()) fail("a lesson begins with its title: \"# \" and the title");
        if (lesson.steps.empty()) fail("a lesson has at least one step (\"## \" and its title)");
        return lesson;
    }

private:
    bool nextLine() {
        if (at_ >= text_.size()) return false;
        // With no newline left, npos becomes the text's end; at_ then passes the end and the next
        // call stops, so a trailing newline adds no empty line.
        const std::size_t end = std::min(text_.find('\n', at_), text_.size());
        line_ = text_.substr(at_, end - at_);
        at_ = end + 1;
        // Lines count from 1, for fail's messages.
        ++number_;
        return true;
    }

    [[noreturn]] void fail(const std::string& what) const {
        // E.g. "wind.md:12: a step has one "Do:"" for a lesson named wind.
        throw LessonError(std::string(name_) + ".md:" + std::to_string(number_) + ": " + what);
    }

    std::string nonEmpty(std::string_view text, const std::string& what) const {
        if (text.empty()) fail(what);
        return std::string(text);
    }

    static std::string firstWord(std::string_view line) {
        return std::string(line.substr(0, line.find(' ')));
    }

    // A step's question is whole once the step ends: its faults are named at its line.
    void closeStep(const LessonStep* step) {
        if (step == nullptr || !step->question) return;
        // fail reports number_, so it points at the question's line during the checks and is
        // restored only when the question passes.
        const int line = number_;
        number_ = questionLine_;
        if (step->question->answers.size() < fewestAnswers) {
            fail("a question has " + std::to_string(fewestAnswers) + " to " + std::to_string(mostAnswers) +
                 " answers (\"- [ ] \" and \"- [x] \")");
        }
        // Exactly one answer is right: none or two both fail.
        if (std::count_if(step->question->answers.begin(), step->question->answers.end(),
                          [](const LessonAnswer& a) { return a.right; }) != 1) {
            fail("a question has exactly one right answer (\"- [x] \")");
        }
        number_ = line;
    }

    void directive(LessonStep& step, std::string_view line) {
        if (line.starts_with(doPrefix)) {
            if (step.action) fail("a step has one \"Do:\"");
            step.action = action(trimmed(line.substr(doPrefix.size())));
        } else if (line.starts_with(lookPrefix)) {
            if (step.look) fail("a step has one \"Look:\"");
            step.look = look(trimmed(line.substr(lookPrefix.size())));
        } else if (line.starts_with(questionPrefix)) {
            if (step.question) fail("a step has one \"Question:\"");
            // Kept for closeStep, which names the question's line once the step ends.
            questionLine_ = number_;
            step.question = LessonQuestion{
                nonEmpty(trimmed(line.substr(questionPrefix.size())), "\"Question:\" needs the question"),
                {}};
        } else {
            answer(step, line);
        }
    }

    LessonAction action(std::string_view text) const {
        // A command in backticks, as Markdown shows code, is taken without them: "`SCENE --set
        // NAME=VALUE`" gives "SCENE --set NAME=VALUE".
        if (text.size() >= 2 && text.front() == '`' && text.back() == '`')
            text = text.substr(1, text.size() - 2);
        if (text.empty()) fail("\"Do:\" needs what to do: a scene, --set NAME=VALUE, --keys SCRIPT");
        LessonAction action;
        action.text = std::string(text);
        const std::vector<std::string> args = words(text);
        SessionStartReader reader;
        try {
            for (std::size_t at = 0; at < args.size(); ++at) {
                // Words the session reader takes are skipped; of the rest only the first word may
                // name a scene.
                if (reader.take(args, at)) continue;
                if (at == 0 && !args[0].starts_with('-')) {
                    action.scene = &sceneNamed(args[0]);
                } else {
                    throw UsageError("'" + printable(args[at]) +
                                     "' is none of a scene (first), --set NAME=VALUE and --keys SCRIPT");
                }
            }
            // Without a scene of its own the settings are checked against the scene on show when
            // the step is done; the scripts and the settings' form are checked here.
            const SessionStart start =
                reader.finish(action.scene != nullptr ? *action.scene : anyScene(reader));
            action.settings = start.settings;
            action.script = start.script;
        } catch (const UsageError& e) {
            // Any UsageError thrown in this block becomes a LessonError at the Do: line.
            fail(std::string("\"Do:\": ") + e.what());
        }
        return action;
    }

    // A scene that takes every setting the reader holds, to check their values against when the
    // action opens none (the names and ranges are every scene's, windStrength the flags').
    static const Scene& anyScene(const SessionStartReader& reader) {
        // The first scene whose finish accepts the settings; if none does, the first scene anyway,
        // and the caller's own finish then reports against it.
        for (const Scene& scene : allScenes()) {
            try {
                reader.finish(scene);
                return scene;
            } catch (const UsageError&) {
            }
        }
        return allScenes().front();
    }

    // "![caption](../docs/images/NAME.png)": a figure of the step when NAME is among the images
    // built in with the lessons.
    static void figure(LessonStep& step, std::string_view line) {
        // E.g. "![Kinetic energy](../docs/images/energy.png)": caption "Kinetic energy", image
        // "energy.png", the text after the last slash.
        const std::size_t close = line.find("](");
        if (close == std::string_view::npos || !line.ends_with(")")) return;
        const std::string_view path = line.substr(close + 2, line.size() - close - 3);
        const std::size_t slash = path.rfind('/');
        const std::string_view image = slash == std::string_view::npos ? path : path.substr(slash + 1);
        // An image not built in is left for the file's readers: no figure and no fault.
        if (lessonImage(image).empty()) return;
        step.figures.push_back({std::string(line.substr(2, close - 2)), std::string(image)});
    }

    // The steps of "Look: graph N": 2 to what the graph holds.
    std::size_t graphSteps(const std::string& text) const {
        std::size_t steps = 0;
        // The whole text must be digits: "+5", "5x" and an empty text fail, as do 1 and 301.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), steps);
        if (error != std::errc() || end != text.data() + text.size() || steps < 2 ||
            steps > EnergyHistory::capacity) {
            fail("\"Look: graph N\" shows the last N steps, 2 to " + std::to_string(EnergyHistory::capacity) +
                 ", not '" + printable(text) + "'");
        }
        return steps;
    }

    LessonLook look(std::string_view text) const {
        const std::vector<std::string> target = words(text);
        static constexpr std::pair<std::string_view, LessonLook::Target> targets[] = {
            {"cloth", LessonLook::Target::cloth},
            {"graph", LessonLook::Target::graph},
            {"plane", LessonLook::Target::plane},
            {"stability", LessonLook::Target::stability},
            {"lab", LessonLook::Target::lab}};
        for (const auto& [name, kind] : targets) {
            // A first word that matches but has the wrong number of words falls through to the
            // fail below.
            if (target.empty() || target[0] != name) continue;
            if (kind == LessonLook::Target::lab) {
                // lab takes exactly one more word, a parameter findParameter knows.
                if (target.size() != 2 || findParameter(target[1]) == nullptr) {
                    fail("\"Look: lab\" names a parameter's row: lab keyStep, lab method, ...");
                }
                return {kind, target[1]};
            }
            if (target.size() == 1) return {kind, {}};
            // Only graph takes a second word, the count of steps.
            if (kind == LessonLook::Target::graph && target.size() == 2)
                return {kind, {}, graphSteps(target[1])};
        }
        fail("\"Look:\" points at cloth, graph, graph STEPS, plane, stability or lab NAME, not '" +
             printable(text) + "'");
    }

    void answer(LessonStep& step, std::string_view line) const {
        const bool right = line.starts_with(rightAnswer);
        if (!right && !line.starts_with(wrongAnswer))
            fail("an answer begins \"- [ ] \" or, the right one, \"- [x] \"");
        if (!step.question) fail("answers follow a \"Question:\"");
        // The fifth answer fails here; too few are caught only by closeStep.
        if (step.question->answers.size() == mostAnswers) {
            fail("a question has at most " + std::to_string(mostAnswers) + " answers");
        }
        // Without " — " why stays empty and the whole rest is the text.
        const std::string_view rest = trimmed(line.substr(rightAnswer.size()));
        const std::size_t split = rest.find(because);
        LessonAnswer answer;
        answer.right = right;
        answer.text = nonEmpty(trimmed(rest.substr(0, split)), "an answer needs its text");
        if (split != std::string_view::npos)
            answer.why = std::string(trimmed(rest.substr(split + because.size())));
        step.question->answers.push_back(std::move(answer));
    }

    // The line with every number marker {quantity value ±tolerance} replaced by its value as
    // written; the markers' numbers join the step's.
    std::string withNumbers(std::string_view line, LessonStep* step) const {
        std::string text;
        std::size_t at = 0;
        while (at < line.size()) {
            // E.g. "about {kinetic 2.9 ±0.05} J" becomes "about 2.9 J" and adds kinetic 2.9 within
            // 0.05 to the step.
            const std::size_t open = line.find('{', at);
            if (open == std::string_view::npos) {
                text += line.substr(at);
                break;
            }
            text += line.substr(at, open - at);
            const std::size_t close = line.find('}', open);
            // A lone "}" outside a marker is kept as text; only an unclosed "{" fails.
            if (close == std::string_view::npos) fail("a number's marker is not closed: \"}\" is missing");
            // Markers in the summary have no step to hold them.
            if (step == nullptr) fail("numbers about a run belong to a step");
            LessonNumber number = marker(line.substr(open + 1, close - open - 1));
            text += number.shown;
            step->numbers.push_back(std::move(number));
            at = close + 1;
        }
        return text;
    }

    LessonNumber marker(std::string_view inside) const {
        const std::vector<std::string> parts = words(inside);
        const std::string form = "a number's marker is {quantity value ±tolerance}, e.g. {kinetic 2.9 ±0.05}";
        // The tolerance must start with "±"; its bytes, however many, are cut below by the size of
        // that same string.
        if (parts.size() != 3 || !parts[2].starts_with("±")) fail(form + ", not {" + printable(inside) + "}");
        if (findLessonQuantity(parts[0]) == nullptr) {
            fail("no quantity '" + printable(parts[0]) + "'; the quantities are " + lessonQuantityNames());
        }
        LessonNumber number;
        number.quantity = parts[0];
        number.shown = parts[1];
        number.value = decimal(parts[1], form);
        std::string tolerance = parts[2].substr(std::string_view("±").size());
        const bool relative = tolerance.ends_with('%');
        if (relative) tolerance.pop_back();
        number.tolerance = decimal(tolerance, form);
        // A negative tolerance fails before any percent is applied.
        if (number.tolerance < 0.0) fail("a tolerance is not below 0");
        // Relative: {kinetic 2.0 ±5%} gives 5 × 2.0 / 100 = 0.1 as an absolute tolerance.
        if (relative) number.tolerance *= std::fabs(number.value) / 100.0;
        return number;
    }

    double decimal(const std::string& text, const std::string& form) const {
        // Only digits, point, signs and lower-case e pass, so "inf", "nan" and hex never reach
        // strtod.
        if (text.empty() || text.find_first_not_of("0123456789.-+e") != std::string::npos) fail(form);
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(text.c_str(), &end);
        // The whole text must parse, without a range error, to a finite number.
        if (end != text.c_str() + text.size() || errno != 0 || !std::isfinite(value)) fail(form);
        return value;
    }

    std::string_view name_;
    std::string_view text_;
    // The current line, untrimmed; at_ is where the next one starts and number_ the current line's
    // count from 1.
    std::string_view line_;
    std::size_t at_ = 0;
    int number_ = 0;
    int questionLine_ = 0;  // of the last step's question
};

}  // namespace

// One Reader per text, so its position and line count start fresh.
Lesson parseLesson(std::string_view name, std::string_view text) { return Reader(name, text).read(); }

std::span<const unsigned char> lessonImage(std::string_view name) {
    for (const LessonImage& image : lessonImages()) {
        if (image.name == name) return image.bytes;
    }
    // An empty span means no such image; figure() relies on that.
    return {};
}

std::optional<Lesson> builtInLesson(std::string_view name) {
    for (const LessonSource& source : builtInLessons()) {
        // Parsed anew on each call; a malformed lesson throws LessonError instead of giving
        // nullopt.
        if (source.name == name) return parseLesson(source.name, source.text);
    }
    return std::nullopt;
}

Lesson builtInLessonNamed(std::string_view name) {
    std::optional<Lesson> lesson = builtInLesson(name);
    if (!lesson) throw UsageError("no lesson '" + printable(name) + "'; the lessons are " + lessonNames());
    return std::move(*lesson);
}

std::size_t lessonStepNumbered(const Lesson& lesson, std::string_view text, std::string_view source) {
    const std::size_t steps = lesson.steps.size();
    std::size_t step = 0;
    // Empty text is never whole, so it fails below.
    bool whole = !text.empty();
    // Parses a 1-based decimal: for 5 steps "3" gives index 2, "03" also 2, while "0", "6", "3a"
    // and "" fail.
    for (const char c : text) {
        whole = c >= '0' && c <= '9';
        if (!whole) break;
        step = step * 10 + static_cast<std::size_t>(c - '0');
        if (step > steps) break;  // no overflow, whatever the length
    }
    if (!whole || step < 1 || step > steps) {
        throw UsageError("bad " + std::string(source) + " '" + printable(text) + "': " + lesson.name +
                         " has steps 1 to " + std::to_string(steps));
    }
    return step - 1;
}

std::vector<LessonTitle> lessonTitles() {
    std::vector<LessonTitle> titles;
    for (const LessonSource& source : builtInLessons())
        titles.push_back({std::string(source.name), parseLesson(source.name, source.text).title});
    return titles;
}

std::string lessonNames() {
    std::string names;
    for (const LessonSource& source : builtInLessons()) {
        if (!names.empty()) names += ", ";
        names += source.name;
    }
    return names;
}

}  // namespace clothsim
