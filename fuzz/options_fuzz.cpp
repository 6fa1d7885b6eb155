// Command lines for clothsim: NUL-separated arguments. Whatever they hold, parsing either yields a
// runnable request or one printable line of complaint; a parsed script means what it says, and
// every setting it holds is one the scene takes. What --complete offers starts with the word being
// typed, or is the one line that hands the word to the shell.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "completion.hpp"
#include "options.hpp"
#include "session/parameters.hpp"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t k = 0; k < size; ++k) {
        if (data[k] == 0) {
            args.emplace_back();
        } else {
            args.back() += static_cast<char>(data[k]);
        }
    }
    try {
        const clothsim::Options options = clothsim::parseOptions(args);
        if (options.action == clothsim::Options::Action::complete) {
            const std::vector<std::string> candidates = clothsim::completions(options.completeWords);
            const std::string typed = options.completeWords.empty() ? "" : options.completeWords.back();
            const bool shells =
                candidates.size() == 1 && (candidates[0] == "@file" || candidates[0] == "@directory");
            for (const std::string& candidate : candidates) check(shells || candidate.starts_with(typed));
        }
        if (options.action != clothsim::Options::Action::run) return 0;
        check(options.scene != nullptr);
        check(options.statePath || options.statsPath || options.stabilityPath || options.modesPath ||
              options.planePath || options.pngPath || options.framesDir);
        check(clothsim::pressCount(options.script) <= clothsim::maxPresses);
        for (const clothsim::ScriptItem& item : options.script) {
            if (const auto* run = std::get_if<clothsim::KeyRun>(&item)) {
                check(run->count > 0);
                check((run->key < '0' || run->key > '9') && run->key != '[');
            } else {
                // Settings reach the run only when the scene takes them.
                const auto& setting = std::get<clothsim::Setting>(item);
                clothsim::checkScriptSetting(*options.scene, setting.name, setting.value);
            }
        }
        for (const clothsim::Setting& setting : options.settings)
            clothsim::checkScriptSetting(*options.scene, setting.name, setting.value);
        const std::string script = clothsim::formatScript(options.script);
        check(clothsim::parseScript(script) == options.script);
        if (options.size) {
            check(options.size->width >= 1 && options.size->width <= clothsim::maxImageSide);
            check(options.size->height >= 1 && options.size->height <= clothsim::maxImageSide);
        }
    } catch (const clothsim::UsageError& e) {
        const std::string message = e.what();
        check(!message.empty());
        for (const char c : message) check(c >= 0x20 && c < 0x7f);
    }
    return 0;
}
