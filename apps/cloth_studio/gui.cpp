/*
 * Sets up Dear ImGui over the GLUT window in the studio's colours and routes GLUT's keys and mouse
 * to it. During each layout, endPanel and coverWindow append each window's rectangle to laidOut_,
 * and render swaps it into panels_. overPanel therefore tests the cursor against the last drawn
 * layout while the next one is built. A press reaches ImGui only over a panel, and its release
 * only if the press went there, tracked per button in pressedHere_.
 */
#include "gui.hpp"

#include <GL/freeglut.h>
#include <backends/imgui_impl_glut.h>
#include <backends/imgui_impl_opengl2.h>

#include <algorithm>
#include <array>
#include <cfloat>

#include "studio/lesson_view.hpp"

namespace clothsim {

namespace {

constexpr float hoverLift = 0.25f;  // a control under the cursor is this much brighter, held twice

constexpr ImGuiWindowFlags panelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoFocusOnAppearing |
                                        ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav;

}  // namespace

Gui::Gui() {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0.0f;
    style.WindowBorderSize = 0.0f;
    style.WindowPadding = ImVec2(margin, margin);
    // Lines in their exact colours, one pixel wide, as the graph's curves should be.
    style.AntiAliasedLines = false;
    style.Colors[ImGuiCol_WindowBg] = imColour(panelColour);
    style.Colors[ImGuiCol_Text] = imColour(ink);
    style.Colors[ImGuiCol_PopupBg] = imColour(listColour);
    // Controls light up a little under the cursor and more while held.
    const std::array<std::array<ImGuiCol, 3>, 3> controls{{
        {ImGuiCol_FrameBg, ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive},
        {ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive},
        {ImGuiCol_Header, ImGuiCol_HeaderHovered, ImGuiCol_HeaderActive},
    }};
    const std::array<CellColour, 3> grounds{fieldColour, buttonColour, buttonColour};
    for (size_t k = 0; k < controls.size(); ++k) {
        for (size_t shade = 0; shade < 3; ++shade) {
            // Shades 0, 1 and 2 are lifted by 1.0, 1.25 and 1.5; for example, the button's red
            // 0.24 becomes 0.24, 0.30 and 0.36.
            const float lift = 1.0f + hoverLift * static_cast<float>(shade);
            const CellColour c = grounds[k];
            style.Colors[controls[k][shade]] = ImVec4(c.red * lift, c.green * lift, c.blue * lift, 1.0f);
        }
    }
    // Tabs: the chosen one lit as a control under the cursor, whether or not its panel has the focus.
    const CellColour chosen{buttonColour.red * (1.0f + hoverLift), buttonColour.green * (1.0f + hoverLift),
                            buttonColour.blue * (1.0f + hoverLift)};
    for (const ImGuiCol tab : {ImGuiCol_Tab, ImGuiCol_TabUnfocused}) style.Colors[tab] = imColour(tabColour);
    for (const ImGuiCol tab : {ImGuiCol_TabActive, ImGuiCol_TabUnfocusedActive, ImGuiCol_TabHovered})
        style.Colors[tab] = imColour(chosen);
    ImGui_ImplGLUT_Init();
    ImGui_ImplOpenGL2_Init();
    // Moves without a button reach ImGui directly; moves with a button come through motion(),
    // which also marks them as unseen input.
    glutPassiveMotionFunc(ImGui_ImplGLUT_MotionFunc);
    // Gives ImGui the window's size now, so the first frame does not wait for a reshape.
    reshape(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
}

Gui::~Gui() {
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplGLUT_Shutdown();
    ImGui::DestroyContext();
}

void Gui::reshape(int width, int height) { ImGui_ImplGLUT_ReshapeFunc(width, height); }

void Gui::newFrame() {
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplGLUT_NewFrame();
    inputUnseen_ = false;
    // layOut calls this twice, so the first layout's rectangles are dropped and only the second
    // layout's reach render.
    laidOut_.clear();
}

void Gui::render() {
    ImGui::Render();
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    // panels_ now holds the drawn layout; the old list is reused and cleared at the next newFrame.
    panels_.swap(laidOut_);
}

void Gui::beginPanel(const char* name, ImVec2 at, ImVec2 pivot, float width, Layer layer,
                     float minimumHeight) {
    // A pivot of (1, 0) puts the window's top-right corner at `at`.
    ImGui::SetNextWindowPos(at, ImGuiCond_Always, pivot);
    ImGui::SetNextWindowSize(ImVec2(width, 0.0f));
    // The height has a floor of minimumHeight and no ceiling.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, minimumHeight), ImVec2(FLT_MAX, FLT_MAX));
    // ImGui puts a window that never comes to the front behind all others when it first
    // appears, and any other window in front of them.
    ImGui::Begin(name, nullptr,
                 layer == Layer::above ? panelFlags & ~ImGuiWindowFlags_NoBringToFrontOnFocus : panelFlags);
}

void Gui::endPanel() {
    coverWindow();
    ImGui::End();
}

void Gui::coverWindow() {
    const ImVec2 place = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    // Stored as (left, top, right, bottom), the order overPanel tests.
    laidOut_.emplace_back(place.x, place.y, place.x + size.x, place.y + size.y);
}

void Gui::frame(ImVec2 min, ImVec2 max) {
    constexpr float thickness = 2.0f;
    ImGui::GetForegroundDrawList()->AddRect(min, max, ImGui::ColorConvertFloat4ToU32(imColour(lookColour)),
                                            0.0f, 0, thickness);
}

void Gui::key(unsigned char key, int x, int y) {
    // WantCaptureKeyboard reflects the last frame, so a key typed into a focused field marks input
    // as unseen.
    if (wantsKeyboard()) inputUnseen_ = true;
    ImGui_ImplGLUT_KeyboardFunc(key, x, y);
}

void Gui::keyUp(unsigned char key, int x, int y) { ImGui_ImplGLUT_KeyboardUpFunc(key, x, y); }

void Gui::specialKey(int key, int x, int y) {
    if (wantsKeyboard()) inputUnseen_ = true;
    ImGui_ImplGLUT_SpecialFunc(key, x, y);
}

void Gui::specialKeyUp(int key, int x, int y) { ImGui_ImplGLUT_SpecialUpFunc(key, x, y); }

bool Gui::wantsKeyboard() { return ImGui::GetIO().WantCaptureKeyboard; }

bool Gui::overPanel(int x, int y) const {
    // The test uses the pixel's centre, with the right and bottom edges excluded: for a panel from
    // x = 10 to 110, pixel 109 (109.5) is inside and pixel 110 (110.5) is not.
    const ImVec2 at(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
    return std::any_of(panels_.begin(), panels_.end(), [at](const ImVec4& panel) {
        return at.x >= panel.x && at.x < panel.z && at.y >= panel.y && at.y < panel.w;
    });
}

bool Gui::mouse(int button, int state, int x, int y) {
    const unsigned bit = 1U << static_cast<unsigned>(button);
    if (state == GLUT_DOWN) {
        // Returning false leaves a press outside every panel to the caller.
        if (!overPanel(x, y)) return false;
        pressedHere_ |= bit;
        inputUnseen_ = true;
    } else {
        // A drag that began outside the panels and ends over one stays the caller's.
        if ((pressedHere_ & bit) == 0) return false;
        pressedHere_ &= ~bit;
    }
    // Each wheel notch arrives as a press and a release; only the press adds +1 (up) or -1 (down),
    // at the cursor's position, so the window under it scrolls.
    if (button == wheelUp || button == wheelDown) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
        if (state == GLUT_DOWN) io.MouseWheel += button == wheelUp ? 1.0f : -1.0f;
    } else {
        ImGui_ImplGLUT_MouseFunc(button, state, x, y);
    }
    return true;
}

void Gui::motion(int x, int y) {
    // A move counts as unseen only while a button pressed over a panel is held, that is, during a
    // drag of an ImGui control.
    if (pressedHere_ != 0) inputUnseen_ = true;
    ImGui_ImplGLUT_MotionFunc(x, y);
}

}  // namespace clothsim
