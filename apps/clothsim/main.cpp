// clothsim: the cloth scenes without a window, for scripts, state dumps and experiments.
#include <cstdio>
#include <string>
#include <vector>

#include "completion.hpp"
#include "io/output_file.hpp"
#include "lessons.hpp"
#include "options.hpp"
#include "run.hpp"
#include "session/parameters.hpp"

namespace {

// One line per scene: the name padded to 22, then the grid as rows x columns, then the title; the
// title is a view and need not end in a null, so %.*s prints exactly its size.
void listScenes() {
    for (const clothsim::Scene& scene : clothsim::allScenes()) {
        std::printf("%-22s %2d x %-2d  %.*s\n", std::string(scene.name).c_str(), scene.rows, scene.columns,
                    static_cast<int>(scene.title.size()), scene.title.data());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // argv[0] (the program's name) is skipped when present; with argc 0 the list is empty.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    try {
        const clothsim::Options options = clothsim::parseOptions(args);
        for (const std::string& warning : options.warnings)
            std::fprintf(stderr, "clothsim: %s\n", warning.c_str());
        switch (options.action) {
            case clothsim::Options::Action::help: std::fputs(clothsim::usage().c_str(), stdout); break;
            case clothsim::Options::Action::version: std::puts("clothsim " CLOTHSIM_VERSION); break;
            case clothsim::Options::Action::list: listScenes(); break;
            case clothsim::Options::Action::lessons: clothsim::listLessons(); break;
            case clothsim::Options::Action::lesson: {
                const int status = clothsim::checkLessonNumbers(options.lesson);
                // The lesson's status 0 or 3 stands unless its printed lines fail to reach
                // standard output, which makes it 1.
                if (std::fflush(stdout) != 0) return 1;
                return status;
            }
            case clothsim::Options::Action::complete:
                for (const std::string& candidate : clothsim::completions(options.completeWords)) {
                    std::puts(candidate.c_str());
                }
                break;
            case clothsim::Options::Action::run: clothsim::run(options); break;
        }
        // Flushing here lets a failed write of buffered output (a full disk, a closed descriptor)
        // end with status 1 instead of going unseen at exit.
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const clothsim::UsageError& e) {
        std::fprintf(stderr, "clothsim: %s\n", e.what());
        return 2;
    } catch (const clothsim::ParameterError& e) {
        std::fprintf(stderr, "clothsim: %s\n", e.what());
        return 2;
    } catch (const clothsim::BrokenPipe&) {
        clothsim::dieOfBrokenPipe();  // the reader has all it wanted: `clothsim ... | head`
    } catch (const clothsim::WriteError& e) {
        std::fprintf(stderr, "clothsim: %s\n", e.what());
        return 1;
    }
}
