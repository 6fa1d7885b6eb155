#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace clothsim {

// One group of the studio's help: a heading and its keys, mouse actions or controls, each with
// what it does.
struct HelpGroup {
    struct Item {
        std::string control;  // "space", "h / H", "left drag"
        std::string action;
    };
    std::string title;
    std::vector<Item> items;
};

// Every key, mouse action and control of the lab of the studio, in groups, and what the stability
// lines' limit means; `escape` says what Escape does in this front end. The help on screen and the
// studio's manual page show these.
std::vector<HelpGroup> helpGroups(std::string_view escape);

// The groups one line after the other, for the help on screen: each heading, then its items
// indented, the actions in a column, a long one carried on under itself between words.
std::vector<std::string> helpLines(std::string_view escape);

}  // namespace clothsim
