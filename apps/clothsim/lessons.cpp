#include "lessons.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "io/printable.hpp"
#include "io/script.hpp"
#include "studio/lesson_check.hpp"

namespace clothsim {

namespace {

constexpr int numberOff = 3;

Lesson lessonNamed(const std::string& name) {
    try {
        if (name.ends_with(".md")) {
            std::ifstream file(name);
            if (!file) throw UsageError("cannot read the lesson '" + printable(name) + "'");
            std::ostringstream text;
            text << file.rdbuf();
            const std::size_t slash = name.find_last_of('/');
            const std::string stem = name.substr(slash == std::string::npos ? 0 : slash + 1);
            return parseLesson(stem.substr(0, stem.size() - 3), text.str());
        }
        return builtInLessonNamed(name);
    } catch (const LessonError& e) {
        throw UsageError(e.what());
    }
}

}  // namespace

void listLessons() {
    for (const LessonSource& source : builtInLessons()) {
        const Lesson lesson = parseLesson(source.name, source.text);
        std::printf("%-22s %s\n", lesson.name.c_str(), lesson.title.c_str());
    }
}

int checkLessonNumbers(const std::string& name) {
    const Lesson lesson = lessonNamed(name);
    Studio studio(*findScene("tablecloth"), ".",
                  static_cast<int>(std::max(1U, std::thread::hardware_concurrency())));
    std::vector<CheckedNumber> checked;
    try {
        checked = checkLesson(lesson, studio);
    } catch (const LessonError& e) {
        throw UsageError(e.what());
    }
    std::printf("%s: %s\n", lesson.name.c_str(), lesson.title.c_str());
    bool allHold = true;
    for (const CheckedNumber& c : checked) {
        const LessonQuantity& quantity = *findLessonQuantity(c.number.quantity);
        std::string unit;
        if (!quantity.unit.empty()) unit.append(" ").append(quantity.unit);
        std::printf("step %zu, %s: %s %s ± %.6g%s, computed %.6g: %s\n", c.step + 1,
                    lesson.steps[c.step].title.c_str(), c.number.quantity.c_str(), c.number.shown.c_str(),
                    c.number.tolerance, unit.c_str(), c.computed, c.holds ? "holds" : "OFF");
        allHold = allHold && c.holds;
    }
    return allHold ? 0 : numberOff;
}

}  // namespace clothsim
