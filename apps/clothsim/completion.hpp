#pragma once

#include <span>
#include <string>
#include <vector>

namespace clothsim {

// What `clothsim --complete WORD...` prints, one line each: the candidates for the last of `words`
// (the command line after "clothsim", the word being typed last, maybe empty), taken from the
// tables themselves: the scenes, the options, and for --set the parameters the scene has, with the
// methods' names, or the scene's own value and the ends of the range, as hints for the value.
// Every candidate starts with the word being typed. A value that is a file or a directory name is
// the shell's to complete: the one line "@file" or "@directory" says so.
std::vector<std::string> completions(std::span<const std::string> words);

}  // namespace clothsim
