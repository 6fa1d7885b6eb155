#include "gui.hpp"

#include <GL/freeglut.h>
#include <backends/imgui_impl_glut.h>
#include <backends/imgui_impl_opengl2.h>

#include <algorithm>

namespace clothsim {

namespace {

constexpr int wheelUp = 3;
constexpr int wheelDown = 4;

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
    ImGui_ImplGLUT_Init();
    ImGui_ImplOpenGL2_Init();
    glutKeyboardUpFunc(ImGui_ImplGLUT_KeyboardUpFunc);
    glutSpecialFunc(ImGui_ImplGLUT_SpecialFunc);
    glutSpecialUpFunc(ImGui_ImplGLUT_SpecialUpFunc);
    glutPassiveMotionFunc(ImGui_ImplGLUT_MotionFunc);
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
    laidOut_.clear();
}

void Gui::render() {
    ImGui::Render();
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    panels_.swap(laidOut_);
}

void Gui::beginPanel(const char* name, ImVec2 at, ImVec2 pivot, float width) {
    ImGui::SetNextWindowPos(at, ImGuiCond_Always, pivot);
    ImGui::SetNextWindowSize(ImVec2(width, 0.0f));
    ImGui::Begin(name, nullptr, panelFlags);
}

void Gui::endPanel() {
    const ImVec2 place = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    laidOut_.emplace_back(place.x, place.y, place.x + size.x, place.y + size.y);
    ImGui::End();
}

void Gui::key(unsigned char key, int x, int y) { ImGui_ImplGLUT_KeyboardFunc(key, x, y); }

bool Gui::wantsKeyboard() { return ImGui::GetIO().WantCaptureKeyboard; }

bool Gui::overPanel(int x, int y) const {
    const ImVec2 at(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
    return std::any_of(panels_.begin(), panels_.end(), [at](const ImVec4& panel) {
        return at.x >= panel.x && at.x < panel.z && at.y >= panel.y && at.y < panel.w;
    });
}

bool Gui::mouse(int button, int state, int x, int y) {
    const unsigned bit = 1U << static_cast<unsigned>(button);
    if (state == GLUT_DOWN) {
        if (!overPanel(x, y)) return false;
        pressedHere_ |= bit;
    } else {
        if ((pressedHere_ & bit) == 0) return false;
        pressedHere_ &= ~bit;
    }
    if (button == wheelUp || button == wheelDown) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
        if (state == GLUT_DOWN) io.MouseWheel += button == wheelUp ? 1.0f : -1.0f;
    } else {
        ImGui_ImplGLUT_MouseFunc(button, state, x, y);
    }
    return true;
}

void Gui::motion(int x, int y) { ImGui_ImplGLUT_MotionFunc(x, y); }

}  // namespace clothsim
