#include "studio/text_wrap.hpp"

#include <algorithm>
#include <array>

namespace clothsim {

namespace {

// The word without the punctuation that may close a clause or a bracket around it.
std::string_view bare(std::string_view word) {
    while (!word.empty() && std::string_view("([").find(word.front()) != std::string_view::npos)
        word.remove_prefix(1);
    while (!word.empty() && std::string_view(".,;:!?)]").find(word.back()) != std::string_view::npos)
        word.remove_suffix(1);
    return word;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "106.93", "-0.5", "7.84e-7", "1e6", "2/3".
bool isNumber(std::string_view word) {
    word = bare(word);
    if (word.empty() ||
        !(isDigit(word.front()) || word.front() == '-' || word.front() == '+' || word.front() == '.'))
        return false;
    if (!std::any_of(word.begin(), word.end(), isDigit) || !isDigit(word.back())) return false;
    return std::all_of(word.begin(), word.end(), [](char c) {
        return isDigit(c) || std::string_view(".eE+-/").find(c) != std::string_view::npos;
    });
}

bool isUnit(std::string_view word) {
    static constexpr std::array<std::string_view, 23> units{
        "J",  "s",  "m",     "kg",   "N", "%", "rad/s", "1/s", "m/s", "N/m", "kg/s", "Hz",
        "ms", "px", "m/s^2", "m/s²", "°", "×", "kg/m",  "mm",  "cm",  "fps", "MB"};
    return std::find(units.begin(), units.end(), bare(word)) != units.end();
}

// The signs of a short formula, which hold the words on each side of them.
bool isOperator(std::string_view word) {
    static constexpr std::array<std::string_view, 15> operators{"=", "+", "-", "−", "×",  "·", "/", "<",
                                                                ">", "≤", "≥", "≈", "<~", "*", "^"};
    return std::find(operators.begin(), operators.end(), word) != operators.end();
}

// Whether the space between `before` and `after` must not become a line break.
bool glued(std::string_view before, std::string_view after) {
    if (isOperator(before) || isOperator(after)) return true;
    if (!isNumber(before)) return false;
    const bool digitGroup = after.size() >= 3 && std::all_of(after.begin(), after.begin() + 3, isDigit) &&
                            (after.size() == 3 || !isDigit(after[3]));
    return isUnit(after) || digitGroup;
}

// One line of the text, without line breaks, wrapped.
void wrapLine(std::string_view line, float width, const TextWidth& measure, std::vector<std::string>& out) {
    // Words joined by the spaces that must hold them, then as many of those as fit a line.
    std::vector<std::string> chunks;
    std::string_view previous;
    bool tuple = false;  // inside a bracket that opened on a number: "(0, 0, 1)"
    for (std::size_t at = 0;;) {
        const std::size_t space = std::min(line.find(' ', at), line.size());
        const std::string_view word = line.substr(at, space - at);
        tuple = tuple && isNumber(word);
        if (chunks.empty() || !(word.empty() || tuple || glued(previous, word))) {
            chunks.emplace_back(word);
        } else {
            chunks.back().append(" ").append(word);
        }
        if (word.starts_with('(') && isNumber(word)) tuple = true;
        if (word.find(')') != std::string_view::npos) tuple = false;
        previous = word;
        if (space == line.size()) break;
        at = space + 1;
    }
    std::string current = chunks.front();
    for (std::size_t k = 1; k < chunks.size(); ++k) {
        std::string longer = current + " " + chunks[k];
        if (measure(longer) <= width) {
            current = std::move(longer);
        } else {
            out.push_back(std::move(current));
            current = chunks[k];
        }
    }
    out.push_back(std::move(current));
}

}  // namespace

std::vector<std::string> wrapText(std::string_view text, float width, const TextWidth& measure) {
    std::vector<std::string> lines;
    for (std::size_t at = 0;;) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        wrapLine(text.substr(at, end - at), width, measure, lines);
        if (end == text.size()) break;
        at = end + 1;
    }
    return lines;
}

}  // namespace clothsim
