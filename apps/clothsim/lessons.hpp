#pragma once

#include <string>

namespace clothsim {

// `clothsim --lessons`: every built-in lesson's name and title, a line each.
void listLessons();

// `clothsim --lesson NAME`: does every step of the lesson NAME (a built-in one, or the file NAME
// when it ends in ".md") in a session of its own and prints each number it states beside the one
// the run gives. Returns 0 when every number holds, 3 when one is off. Throws UsageError for a
// lesson that is not there or cannot be read, naming the file, the line and what is wrong.
int checkLessonNumbers(const std::string& name);

}  // namespace clothsim
