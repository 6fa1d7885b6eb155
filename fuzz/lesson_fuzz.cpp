// Lesson texts of any bytes: reading one either gives a lesson that keeps the format's rules or
// one line of complaint that names the file and the line; it never crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "studio/lesson.hpp"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const clothsim::Lesson lesson = clothsim::parseLesson("fuzzed", text);
        check(!lesson.title.empty());
        check(!lesson.steps.empty());
        for (const clothsim::LessonStep& step : lesson.steps) {
            check(!step.title.empty());
            for (const clothsim::LessonNumber& number : step.numbers) {
                check(number.tolerance >= 0.0);
                check(step.text.find(number.shown) != std::string::npos);
            }
            if (step.question) {
                check(step.question->answers.size() >= 2 && step.question->answers.size() <= 4);
                int right = 0;
                for (const clothsim::LessonAnswer& answer : step.question->answers)
                    right += answer.right ? 1 : 0;
                check(right == 1);
            }
        }
    } catch (const clothsim::LessonError& e) {
        const std::string message = e.what();
        check(message.rfind("fuzzed.md:", 0) == 0);
        check(message.find('\n') == std::string::npos);
    }
    return 0;
}
