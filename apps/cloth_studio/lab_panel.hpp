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
// row for each number the scene has, in the table's order: its name, a slider (by decades where
// the values span them, with 0 at the left end where it is allowed), a field to type the value
// into, applied on Enter, and a button back to the scene's own value; the method as a list of
// names. Every change goes through Studio::set: it takes effect at the next step and is recorded.
// The slider of the resolution, which starts the scene over, sets the value where it is let go.
//
// Two tabs on the header's line: the scene's cloth, and the second cloth, with the switch of the
// comparison ("compare") over the same rows, which set the second cloth's numbers (compare.NAME)
// and are greyed while there is no second cloth.
class LabPanel {
public:
    LabPanel();

    // The panel's width, the same whatever the scene.
    static float width();
    // Lays the panel out with its top-right corner at `topRight`; true when it changed a value.
    bool draw(Gui& gui, Studio& studio, ImVec2 topRight);
    // Where the row of `parameter` lay in the last layout, (left, top, right, bottom) in window
    // pixels: the header's place while the rows are folded away or the scene has no such row.
    ImVec4 rowPlace(std::string_view parameter) const;

private:
    // What a text field shows: the value, or while it is being edited what has been typed; and
    // where the hand holds the slider of a parameter that restarts the scene, set when it lets go.
    struct Field {
        std::array<char, 32> text{};
        bool editing = false;
        std::optional<float> dragged;
    };

    // The rows of the first cloth or of the second; true when one changed a value.
    bool rows(Gui& gui, Studio& studio, bool second, float left, float right);
    // One row, its widgets from left to right; true when it changed a value.
    static bool row(Gui& gui, Studio& studio, const Parameter& parameter, Field& field, bool second);
    static std::optional<std::string> slider(const Parameter& parameter, double value, Field& field);
    static std::optional<std::string> typedField(const Parameter& parameter, double value, Field& field);

    std::vector<Field> fields_;        // one per parameter, in the table's order
    std::vector<Field> secondFields_;  // the second cloth's
    std::vector<ImVec4> places_;       // of each parameter's row, in the table's order
    bool secondShown_ = false;         // the second cloth's tab is the one chosen
};

}  // namespace clothsim
