#pragma once

#include <imgui.h>

#include <vector>

#include "viewer/draw.hpp"

namespace clothsim {

// The studio's panels: light text on a dark ground, and its controls, all opaque.
constexpr CellColour panelColour{0.12f, 0.12f, 0.16f};
constexpr CellColour ink{0.95f, 0.95f, 0.95f};
constexpr CellColour dimInk{0.75f, 0.75f, 0.8f};
constexpr CellColour warningInk{1.0f, 0.4f, 0.4f};     // a step over its limit
constexpr CellColour fieldColour{0.2f, 0.24f, 0.36f};  // sliders, text fields, the choice of method
constexpr CellColour buttonColour{0.24f, 0.36f, 0.6f};
constexpr CellColour listColour{0.08f, 0.08f, 0.11f};  // an open list of choices
constexpr CellColour tabColour{0.16f, 0.16f, 0.22f};   // a tab not chosen; the chosen one is lit
// What a lesson points at and a question's right answer have the lessons' colours, lookColour and
// rightColour, which the web page shows too (studio/lesson_view.hpp).

// GLUT reports a notch of the mouse wheel as a press of these buttons.
constexpr int wheelUp = 3;
constexpr int wheelDown = 4;

// Dear ImGui over the studio's GLUT window: its context with the GLUT and OpenGL 2 back ends, the
// studio's look, the frame that draws the panels over the cloth, and which keys and mouse presses
// are ImGui's. The studio's panels are plain ImGui windows at fixed places, begun with beginPanel;
// a panel of controls is one more of them.
class Gui {
public:
    // Pixels between the panels and the window's edges, and between a panel's edges and its contents.
    static constexpr float margin = 8.0f;

    // Needs the window's OpenGL context; writes no settings file. Takes the GLUT callbacks the
    // studio leaves free: key releases, the special keys and the cursor's moves without a button.
    Gui();
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    void reshape(int width, int height);

    // Lays out the panels that `build` makes; render() then draws them over what the frame holds
    // by then. ImGui sizes a window from its contents of the frame before, so each picture is
    // laid out twice and the second layout drawn: a panel that appears or grows shows at once, in
    // full. What `build` returns of the second layout is returned.
    template <class Build>
    auto layOut(Build&& build) {
        newFrame();
        build();
        ImGui::EndFrame();
        newFrame();
        return build();
    }
    void render();

    // Panels lie side by side, but for messages that lie over the others.
    enum class Layer { beside, above };

    // Begins a panel: a window without title, frame or scroll bars, as large as its contents (or
    // `width` wide when that is not 0, and at least `minimumHeight` high), its corner `pivot` ((0, 0) top
    // left, (1, 1) bottom right) at `at` in window pixels. Every beginPanel needs an endPanel.
    void beginPanel(const char* name, ImVec2 at, ImVec2 pivot, float width = 0.0f,
                    Layer layer = Layer::beside, float minimumHeight = 0.0f);
    // Ends the panel and remembers where it lies, for the mouse.
    void endPanel();

    // Counts the ImGui window being laid out (a panel's open list of choices) as a panel, for the
    // mouse.
    void coverWindow();

    // Frames the rectangle from `min` to `max` (window pixels) in the colour of what a lesson points
    // at, two pixels wide along its edge, over every panel.
    static void frame(ImVec2 min, ImVec2 max);

    // Every key press and release goes to ImGui, the special keys (arrows, ...) too; the keyboard
    // is ImGui's alone while one of its controls takes keys (a text field is focused).
    void key(unsigned char key, int x, int y);
    static void keyUp(unsigned char key, int x, int y);
    void specialKey(int key, int x, int y);
    static void specialKeyUp(int key, int x, int y);
    static bool wantsKeyboard();
    // A mouse button (GLUT's numbers, the wheel's notches as 3 and 4) goes to ImGui when it is
    // pressed over a panel, and so does its release; true if it went there.
    bool mouse(int button, int state, int x, int y);
    // The cursor moved, a button held or not.
    void motion(int x, int y);
    // ImGui reads the keys, the buttons and the cursor once a frame, as they are then: a press,
    // or a drag of one of its buttons, that ends before a frame has seen it is lost (a quick click,
    // a tap of Enter, a flick of a slider). While this is true the window draws a frame before it
    // passes on a release or a move.
    bool inputUnseen() const { return inputUnseen_; }

private:
    void newFrame();
    bool overPanel(int x, int y) const;

    std::vector<ImVec4> panels_;   // (left, top, right, bottom) of each panel of the last layout
    std::vector<ImVec4> laidOut_;  // of the layout under way
    unsigned pressedHere_ = 0;     // buttons pressed over a panel and not yet released
    bool inputUnseen_ = false;     // a press or a drag came since the last frame began
};

inline ImVec4 imColour(CellColour colour, float alpha = 1.0f) {
    return {colour.red, colour.green, colour.blue, alpha};
}

}  // namespace clothsim
