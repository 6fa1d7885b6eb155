/*
 * Backs the lesson commands: it reads a lesson either from a ".md" file on disk or from the
 * built-in set, and turns any LessonError about its format into a UsageError. It then does the
 * lesson's steps in a Studio of its own and prints each number the lesson states beside the
 * computed one. lessonText reads the file whole, lessonNamed chooses between file and built-in,
 * and checkLessonNumbers joins these to the studio and the exit status. Listing parses every
 * built-in lesson only to learn its name and title.
 */
#include "lessons.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "io/printable.hpp"
#include "io/script.hpp"
#include "studio/lesson_check.hpp"

namespace clothsim {

namespace {

// The exit status for a lesson number off by more than its tolerance; 1 and 2 are left to write
// failures and bad input.
constexpr int numberOff = 3;

// The whole of a lesson's file, or why it cannot be read ("No such file or directory", "Is a
// directory", "Permission denied").
std::string lessonText(const std::string& name) {
    const auto refuse = [&name](int error) {
        return UsageError("cannot read the lesson '" + printable(name) + "': " + std::strerror(error));
    };
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw refuse(errno);
    std::string text;
    struct stat info {};
    // A directory opens read-only without error, so fstat tells it apart; error then starts as
    // EISDIR and the read loop is skipped.
    int error = fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    char buffer[65536];
    while (error == 0) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
        // A read interrupted by a signal (EINTR) is tried again; any other failure leaves the loop
        // with its errno.
        if (got < 0 && errno != EINTR) error = errno;
    }
    // The descriptor is closed on both paths, before any throw.
    close(fd);
    if (error != 0) throw refuse(error);
    return text;
}

Lesson lessonNamed(const std::string& name) {
    try {
        if (name.ends_with(".md")) {
            const std::string text = lessonText(name);
            const std::size_t slash = name.find_last_of('/');
            const std::string stem = name.substr(slash == std::string::npos ? 0 : slash + 1);
            // The lesson's name is the file's base name less ".md": "notes/drape.md" gives the
            // stem "drape.md" and the name "drape".
            return parseLesson(stem.substr(0, stem.size() - 3), text);
        }
        return builtInLessonNamed(name);
    } catch (const LessonError& e) {
        throw UsageError(e.what());
    }
}

}  // namespace

void listLessons() {
    std::vector<Lesson> lessons;
    int width = 0;  // of the longest name: the titles line up after it
    for (const LessonSource& source : builtInLessons()) {
        lessons.push_back(parseLesson(source.name, source.text));
        width = std::max(width, static_cast<int>(lessons.back().name.size()));
    }
    for (const Lesson& lesson : lessons)
        std::printf("%-*s  %s\n", width, lesson.name.c_str(), lesson.title.c_str());
}

int checkLessonNumbers(const std::string& name) {
    const Lesson lesson = lessonNamed(name);
    // hardware_concurrency may return 0 when the count is unknown, so at least one thread is asked
    // for.
    Studio studio(lessonStartScene(), ".",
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
        // c.step is an index into lesson.steps, counted from 0, so the first step prints as "step
        // 1".
        std::printf("step %zu, %s: %s %s ± %.6g%s, computed %.6g: %s\n", c.step + 1,
                    lesson.steps[c.step].title.c_str(), c.number.quantity.c_str(), c.number.shown.c_str(),
                    c.number.tolerance, unit.c_str(), c.computed, c.holds ? "holds" : "OFF");
        allHold = allHold && c.holds;
    }
    return allHold ? 0 : numberOff;
}

}  // namespace clothsim
