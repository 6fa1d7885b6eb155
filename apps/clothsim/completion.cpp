/*
 * Offers completions for a command line being typed: the words before the current one decide what
 * kind of word comes next, and the candidates are then kept only where they start with the current
 * word. The scene, once named, narrows the parameters and value hints that are offered. A value of
 * a file or a directory is answered with a single "@file" or "@directory" marker, passed on
 * unmatched.
 */
#include "completion.hpp"

#include <string_view>

#include "io/session_start.hpp"
#include "options.hpp"
#include "session/parameters.hpp"
#include "studio/lesson.hpp"

namespace clothsim {

namespace {

// The scene the words before the one being typed name, or nullptr: the first word that is neither
// an option nor an option's value.
const Scene* sceneOf(std::span<const std::string> before) {
    for (size_t at = 0; at < before.size(); ++at) {
        const std::string& word = before[at];
        // A lone "-" is not an option, so it may still be checked as a scene name.
        if (word.size() > 1 && word[0] == '-') {
            const CommandOption* option = findCommandOption(word);
            // An option written without "=" takes the next word as its value, so that word is
            // skipped instead of being read as a scene.
            if (option != nullptr && !option->argument.empty() && word.find('=') == std::string::npos) ++at;
            continue;
        }
        // Words that are neither options nor scene names are passed over, so the first scene
        // anywhere before counts.
        if (const Scene* scene = findScene(word)) return scene;
    }
    return nullptr;
}

// NAME= for each parameter the scene has (every parameter without one), and once NAME= is typed,
// hints for its value: the methods' names, or the scene's own value and the ends of the range.
std::vector<std::string> settingCandidates(const Scene* scene, std::string_view typed) {
    std::vector<std::string> candidates;
    const size_t equals = typed.find('=');
    if (equals == std::string_view::npos) {
        for (const Parameter& parameter : parameters()) {
            if (scene == nullptr || hasParameter(*scene, parameter))
                candidates.push_back(std::string(parameter.name) + "=");
        }
        return candidates;
    }
    const Parameter* parameter = findParameter(typed.substr(0, equals));
    // An unknown name, or one the named scene lacks, gets no hints at all.
    if (parameter == nullptr || (scene != nullptr && !hasParameter(*scene, *parameter))) return candidates;
    if (parameter->isMethod) {
        for (const MethodName& method : methodNames)
            candidates.push_back(formatSetting(*parameter, static_cast<double>(indexOf(method.method))));
        return candidates;
    }
    // The scene's own value comes first, ahead of the range's ends.
    if (scene != nullptr) {
        const SceneState state(*scene);
        candidates.push_back(formatSetting(*parameter, sceneValueOf(state, *parameter)));
    }
    for (const double end : {parameter->lowest, parameter->highest}) {
        const std::string candidate = formatSetting(*parameter, end);
        // An end equal to the first candidate is left out, e.g. a lowest equal to the scene's
        // value is offered once.
        if (candidates.empty() || candidates.front() != candidate) candidates.push_back(candidate);
    }
    return candidates;
}

// Candidates for the value of `option`, typed so far as `typed`.
std::vector<std::string> valueCandidates(const CommandOption& option, const Scene* scene,
                                         std::string_view typed) {
    switch (option.value) {
        case OptionValue::file: return {"@file"};
        case OptionValue::directory: return {"@directory"};
        case OptionValue::setting: return settingCandidates(scene, typed);
        case OptionValue::size:
            if (scene == nullptr) return {};
            // With a width of 800 and a height of 600 this offers "800x600".
            return {std::to_string(scene->windowWidth) + "x" + std::to_string(scene->windowHeight)};
        case OptionValue::lesson: {
            std::vector<std::string> names;
            for (const LessonSource& lesson : builtInLessons()) names.emplace_back(lesson.name);
            return names;
        }
        // These values have no candidates: a script, a count or the rest of the line is typed
        // freely.
        case OptionValue::none:
        case OptionValue::script:
        case OptionValue::count:
        case OptionValue::rest: return {};
    }
    return {};
}

std::vector<std::string> optionNames(bool first) {
    std::vector<std::string> names;
    for (const CommandOption& option : commandOptions()) {
        // Options marked alone are offered only as the first word.
        if (!option.alone || first) names.emplace_back(option.name);
    }
    return names;
}

std::vector<std::string> sceneCandidates() {
    std::vector<std::string> names;
    for (const Scene& scene : allScenes()) names.emplace_back(scene.name);
    return names;
}

// The candidates before they are matched against the word being typed.
std::vector<std::string> unfiltered(std::span<const std::string> before, const std::string& word) {
    const Scene* scene = sceneOf(before);
    if (!before.empty()) {
        // The word after an option that takes one is its value.
        const std::string& last = before.back();
        const CommandOption* option = last.size() > 1 && last[0] == '-' ? findCommandOption(last) : nullptr;
        // A word after an option that takes its value in the next word is completed as that value,
        // unless the option takes the rest of the line.
        if (option != nullptr && !option->argument.empty() && last.find('=') == std::string::npos &&
            option->value != OptionValue::rest) {
            return valueCandidates(*option, scene, word);
        }
    }
    if (word.starts_with("-")) {
        const size_t equals = word.find('=');
        // Without "=" the word is still the option's name.
        if (equals == std::string::npos) return optionNames(before.empty());
        // --set=NAME=VALUE: the value's candidates after "--set=".
        const CommandOption* option = findCommandOption(word);
        if (option == nullptr || option->argument.empty()) return {};
        std::vector<std::string> candidates =
            valueCandidates(*option, scene, std::string_view(word).substr(equals + 1));
        // A lone marker is left without the prefix, so the caller still sees the bare marker.
        if (candidates.size() == 1 && candidates.front().starts_with('@')) return candidates;
        // With "--set=" typed, the hint "NAME=" becomes "--set=NAME=", so it still matches the
        // whole word.
        for (std::string& candidate : candidates) candidate.insert(0, word.substr(0, equals + 1));
        return candidates;
    }
    // Until a scene is named, a plain word can only be a scene.
    if (scene == nullptr) return sceneCandidates();
    // After the scene, an empty word is offered the options that may follow; a partly typed plain
    // word gets nothing.
    return word.empty() ? optionNames(false) : std::vector<std::string>{};
}

}  // namespace

std::vector<std::string> completions(std::span<const std::string> words) {
    // An empty line is completed as one empty word, which every candidate matches.
    if (words.empty()) return completions(std::vector<std::string>{""});
    const std::string& word = words.back();
    std::vector<std::string> candidates = unfiltered(words.first(words.size() - 1), word);
    if (candidates.size() == 1 && candidates.front().starts_with('@')) return candidates;
    // Matching is by prefix only, so an empty word keeps every candidate.
    std::erase_if(candidates, [&](const std::string& candidate) { return !candidate.starts_with(word); });
    return candidates;
}

}  // namespace clothsim
