// clothsim_manpages: writes the manual pages of clothsim, cloth_studio and the seven programs,
// made from the same tables as their help, into a folder.
#include <cstdio>
#include <fstream>
#include <string>

#include "command_line.hpp"
#include "options.hpp"
#include "programs_page.hpp"

namespace {

using clothsim::HelpPage;
using clothsim::HelpSection;

// Where the package puts what the pages name, under DATADIR (/usr/share).
struct Places {
    // Full paths under DATADIR, built in main and quoted word for word in the pages' text.
    std::string web;
    std::string lessons;
    std::string completion;
    std::string desktop;
};

// Writes FOLDER/TITLE.1 as a section 1 page with "clothsim VERSION" as its source. The stream is
// checked after close, so a failure to open, write or flush is reported, and the function returns
// false.
bool write(const std::string& folder, const HelpPage& page, const std::string& version) {
    const std::string path = folder + "/" + page.title + ".1";
    std::ofstream file(path, std::ios::binary);
    file << clothsim::manPage(page, "1", "clothsim " + version);
    file.close();
    if (!file) std::fprintf(stderr, "clothsim_manpages: cannot write %s\n", path.c_str());
    return static_cast<bool>(file);
}

// Appends a "See also" section after all the others, holding the cross references as one
// paragraph.
void seeAlso(HelpPage& page, const std::string& others) {
    page.sections.push_back(HelpSection{"See also", {}, true});
    page.sections.back().paragraph(others);
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly three arguments are required; any other count prints the usage and exits with status
    // 2.
    if (argc != 4) {
        std::fputs("usage: clothsim_manpages FOLDER VERSION DATADIR\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    const std::string version = argv[2];
    const std::string data = argv[3];
    const Places places{data + "/clothsim/web", data + "/clothsim/lessons",
                        data + "/bash-completion/completions/clothsim",
                        data + "/applications/cloth_studio.desktop"};

    // The sections added here come after the ones clothsimHelp builds, because they are appended.
    HelpPage clothsim = clothsim::clothsimHelp();
    clothsim.sections.push_back(HelpSection{"Completion", {}, true});
    clothsim.sections.back().paragraph(
        "Bash completes the scenes, the options and the parameters of --set, with hints for their values, "
        "from " +
        places.completion + ", which asks clothsim --complete for them.");
    seeAlso(clothsim, "cloth_studio(1), clothsim-programs(1)");

    HelpPage studio = clothsim::studioHelp();
    studio.sections.push_back(HelpSection{"Files", {}, true});
    studio.sections.back()
        .paragraph("The studio's entry of the desktop's menus is " + places.desktop + ".")
        .paragraph(
            "The same studio runs in a browser: the web page is in " + places.web +
            ". Browsers do not run its WebAssembly from the disk; serve the folder and open the address the "
            "server names, for instance:")
        .literal("python3 -m http.server --bind 127.0.0.1 --directory " + places.web + " 8000\n" +
                 "# then open http://127.0.0.1:8000/")
        .paragraph("The lessons, where installed, are in " + places.lessons + ".");
    seeAlso(studio, "clothsim(1), clothsim-programs(1)");

    HelpPage programs = clothsim::programsHelp();
    seeAlso(programs, "clothsim(1), cloth_studio(1)");

    // && stops at the first page that fails, so the pages after it are not written and the status
    // is 1.
    const bool written = write(folder, clothsim, version) && write(folder, studio, version) &&
                         write(folder, programs, version);
    return written ? 0 : 1;
}
