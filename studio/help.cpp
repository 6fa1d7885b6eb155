/*
 * Builds the help's groups of controls and their actions, then flattens them into text lines for
 * the help on screen. helpGroups fills the studio group with a key per scene, numbered from 1 in
 * allScenes' order, and the remaining keys, with Escape's action given by the caller. helpLines
 * lays out each group as its title, then its items indented with the actions in one column,
 * wrapping long actions between words.
 */
#include "studio/help.hpp"

#include <algorithm>

#include "model/scene.hpp"

namespace clothsim {

std::vector<HelpGroup> helpGroups(std::string_view escape) {
    std::vector<HelpGroup> groups{
        {"The keys of the seven programs",
         {
             {"s", "one time step"},
             {"h / H", "move corner (0, 0) up / down by 0.1, then step"},
             {"u / U", "move it along +x / -x, then step"},
             {"n / N", "move it along +z / -z, then step"},
             {"x X y Y z Z", "move the eye by 0.1 along x, y, z"},
             {"w / W", "outlines / filled cells"},
         }},
        {"The studio",
         {
             {"space", "play / pause (one step of \"s\" per frame)"},
             {"r", "reset the scene"},
         }},
        {"The mouse",
         {
             {"left drag", "grab the nearest particle and move it"},
             {"right drag", "orbit the camera"},
             {"wheel", "zoom"},
         }},
        {"The lab",
         {
             {"slider", "change a number, by decades where it spans them"},
             {"text field", "type a number; Enter sets it"},
             {"scene", "back to the scene's own value"},
         }},
        {"The stability lines",
         {
             {"limit",
              "the longest step under which no motion of the linearised cloth, dampers included, grows "
              "faster than 0.1 % a simulated second: without that allowance explicit Euler's would be "
              "set by slow, all but undamped motions whose growth a press changes by a part in a "
              "billion"},
         }},
    };
    // Index 1 is "The studio" above: the scene keys and the rest go after space and r.
    std::vector<HelpGroup::Item>& studio = groups[1].items;
    const auto scenes = allScenes();
    for (size_t k = 0; k < scenes.size(); ++k)
        studio.push_back({std::to_string(k + 1), std::string(scenes[k].name)});
    studio.insert(studio.end(), {
                                    {"c", "colours: grid / strain"},
                                    {"p", "hide / show the panels"},
                                    {"P", "planes of stability: show / hide"},
                                    {"l", "lessons: show / hide their panel"},
                                    {"k", "save the presses as a clothsim script"},
                                    {"?", "this help"},
                                    {"Escape", std::string(escape)},
                                });
    return groups;
}

std::vector<std::string> helpLines(std::string_view escape) {
    constexpr size_t column = 13;  // where the actions start, after two spaces of indent
    constexpr size_t width = 90;   // a longer action goes on under itself, broken between words
    std::vector<std::string> lines;
    for (const HelpGroup& group : helpGroups(escape)) {
        lines.push_back(group.title);
        for (const HelpGroup::Item& item : group.items) {
            std::string line = "  " + item.control;
            // Padded to the column, with at least one space after a control that reaches it:
            // "Escape" gives 15 characters, 2 + max(13, 7).
            line.resize(2 + std::max(column, item.control.size() + 1), ' ');
            const size_t indent = line.size();
            std::string_view rest = item.action;
            while (line.size() + rest.size() > width) {
                // The last space that keeps the line within 90: after 15 characters of control it
                // searches rest up to index 75.
                const size_t cut = rest.rfind(' ', width > line.size() ? width - line.size() : 0);
                // No such space, or only one at the start: the action goes out whole, past the
                // width; each cut removes at least two characters, so the loop ends.
                if (cut == std::string_view::npos || cut == 0) break;
                lines.push_back(line + std::string(rest.substr(0, cut)));
                rest.remove_prefix(cut + 1);
                // Carried lines start under the action's column.
                line.assign(indent, ' ');
            }
            lines.push_back(line + std::string(rest));
        }
    }
    return lines;
}

}  // namespace clothsim
