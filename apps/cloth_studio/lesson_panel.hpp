#pragma once

#include <cstdint>
#include <vector>

#include "figures.hpp"
#include "gui.hpp"
#include "studio/lesson_check.hpp"
#include "studio/lesson_view.hpp"
#include "studio/studio.hpp"

namespace clothsim {

// The lessons' panel (the key "l"). With no lesson open it lists the built-in lessons, a button for
// each. With one open: the lesson's title, where the learner is ("step 2 of 7") and the step's
// title, its text, its action with a button "Do it" (done through the session, so that it is
// recorded as keys and settings are), what the step points at in the colour of the frame that
// highlights it, and its question with a button per answer; once one is chosen, the right answer
// is marked and every answer's why shown. A step opened brings the cloth to it, and "Do it" does
// its action after the steps before it where the cloth is elsewhere (see LessonSession); while
// that is pressed, how far it has come and a button that stops it. Back, Next and the way back to the list
// stay at the panel's foot while the rest scrolls. Where the learner is lives in a LessonSession, and what
// the panel says of it in a LessonView, which the web page lays out too; the panel only lays it out.
class LessonPanel {
public:
    static constexpr float width = 248.0f;

    LessonPanel();

    // Lays the panel out with its top-left corner at `topLeft`, `height` high; true when "Do it"
    // changed the session or the learner moved (another lesson, step or answer), which the next
    // layout shows in full (a new step's length, which ImGui learns from a layout, decides whether
    // the text scrolls).
    bool draw(Gui& gui, Studio& studio, ImVec2 topLeft, float height);
    // What the open step points at, to be highlighted; none when nothing is.
    const LessonLook* look() const { return session_.look(); }
    std::size_t graphSteps() const { return session_.graphSteps(); }
    // While the cloth is brought to a step or a step's action done (see LessonSession), the window
    // presses it in slices: up to `presses` more; false once it is done.
    bool replaying() const { return session_.replay() != nullptr; }
    bool advance(std::int64_t presses) { return session_.advance(presses); }

private:
    void list(const LessonView& view, Studio& studio);
    bool step(const LessonView& view, Studio& studio);
    void question(const LessonView& view);
    void foot(const LessonView& view, Studio& studio);

    void figures(const LessonView& view);

    LessonSession session_;
    std::vector<LessonTitle> titles_;
    Figures figures_;
    const LessonStep* shown_ = nullptr;  // the step on show in the last frame, to scroll a new one to its top
};

}  // namespace clothsim
