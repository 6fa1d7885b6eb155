#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui.hpp"
#include "studio/studio.hpp"

namespace clothsim {

// The lab: the scene's numbers (session/parameters.hpp) under a header that folds them away, one
// row for each number the scene has, in the table's order and in the table's groups, each under a
// header of its own that folds it: its name, a slider (by decades where
// the values span them, with 0 at the left end where it is allowed), a field to type the value
// into, applied on Enter, and a button back to the scene's own value; the method as a list of
// names. Every change goes through Studio::set: it takes effect at the next step and is recorded.
// The slider of the resolution, which starts the scene over, sets the value where it is let go.
//
// Two tabs on the header's line: the scene's cloth, and the second cloth, with the switch of the
// comparison ("compare") over the same rows, which set the second cloth's numbers (compare.NAME)
// and are greyed while there is no second cloth.
//
// Under the header the panel is as high as its room allows, and its contents scroll (the wheel)
// where they need more. A scene, when it starts, has every group open but contact's, which is open
// only where the cloth meets the ground, a sphere or itself; a row that a lesson's step points at
// has its group opened, the others folded, and is scrolled into view.
class LabPanel {
public:
    LabPanel();

    // The panel's width, the same whatever the scene.
    static float width();
    // Lays the panel out with its top-right corner at `topRight` and its bottom at most at `bottom`;
    // `looked` names the parameter whose row a lesson's step points at, empty for none. True when
    // it changed a value or the height of its rows, which the next layout shows.
    bool draw(Gui& gui, Studio& studio, ImVec2 topRight, float bottom, std::string_view looked);
    // Where the row of `parameter` lay in the last layout, (left, top, right, bottom) in window
    // pixels, cut to the part of the rows in view: its group's header while the group is folded,
    // the lab's header while the rows are folded away or the scene has no such row.
    ImVec4 rowPlace(std::string_view parameter) const;

private:
    // What a text field shows: the value, or while it is being edited what has been typed; and
    // where the hand holds the slider of a parameter that restarts the scene, set when it lets go.
    struct Field {
        std::array<char, 32> text{};
        bool editing = false;
        std::optional<float> dragged;
    };

    // What lies under the header, scrolling within `room` pixels of height; true when it changed a value.
    bool body(Gui& gui, Studio& studio, float room, float left, float right);
    // The rows of cloth 0 or 1 under their groups' headers; true when one changed a value.
    bool rows(Gui& gui, Studio& studio, std::size_t cloth, float left, float right);
    // Which groups are open: the defaults when a scene starts, the looked-at row's alone when a
    // lesson's step points at a row.
    void chooseOpenGroups(const Studio& studio, std::string_view looked);
    // One row, its widgets from left to right; true when it changed a value.
    static bool row(Gui& gui, Studio& studio, const Parameter& parameter, Field& field, std::size_t cloth);
    static std::optional<std::string> slider(const Parameter& parameter, double value, Field& field);
    static std::optional<std::string> typedField(const Parameter& parameter, double value, Field& field);

    std::array<std::vector<Field>, 2> fields_;  // each cloth's, one per parameter in the table's order
    std::vector<ImVec4> places_;                // of each parameter's row, in the table's order
    std::size_t shown_ = 0;                     // the cloth whose tab is the one chosen
    std::vector<bool> open_;                    // of each group, in the groups' order
    const Scene* scene_ = nullptr;              // the scene the groups were opened for
    std::string looked_;                        // the row a lesson's step pointed at in the last layout
    int scrollToLooked_ = 0;                    // layouts left that scroll that row into view
    float bodyHeight_ = 1.0f;                   // what lay under the header in the last layout
    ImVec4 labHeader_;                          // the place of the lab's header
    ImVec2 inView_;                             // the top and bottom of the rows' part in view
};

}  // namespace clothsim
