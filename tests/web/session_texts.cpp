// Prints, as one JSON object, the texts and colours that the studio's session gives every front end,
// for the web page's test to find on the page: the help as the page asks for it, what the lab says
// of every parameter, the energy graph's curves with their colours (a second cloth's too) and its
// ground, and for every scene, opened fresh, the parameters of its lab with their sliders' texts
// and its stability lines; the lessons' panel with no lesson open (the list), at the first step of
// corner-move, and there once its question's first answer is chosen, and the lessons' colours.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "session/parameters.hpp"
#include "studio/energy_plot.hpp"
#include "studio/help.hpp"
#include "studio/lesson_view.hpp"
#include "studio/slider_scale.hpp"
#include "studio/stability_line.hpp"
#include "studio/studio.hpp"

namespace {

using namespace clothsim;

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string colour(PlotColour c) {
    char text[32];
    std::snprintf(text, sizeof text, "[%d, %d, %d]", c.red, c.green, c.blue);
    return text;
}

// ", " before every item but the first.
struct Separator {
    bool first = true;
    const char* operator()() { return std::exchange(first, false) ? "" : ", "; }
};

// A colour of the lessons', 0 to 1 a channel, as eight bits a channel.
std::string colour(CellColour c) {
    const auto channel = [](float value) { return static_cast<std::uint8_t>(std::lround(value * 255.0f)); };
    return colour(PlotColour{channel(c.red), channel(c.green), channel(c.blue)});
}

std::string flag(bool value) { return value ? "true" : "false"; }

// The lessons' panel as an object of the names the page's session gives it.
std::string lessonPanel(const LessonView& view) {
    std::string out = "{";
    Separator field;
    const auto text = [&](const char* name, const std::string& value) {
        out += field();
        out += quoted(name) + ": " + quoted(value);
    };
    text("heading", view.heading);
    out += field();
    out += "\"lessons\": [";
    Separator item;
    for (const LessonListItem& lesson : view.lessons) {
        out += item();
        out += "{\"label\": " + quoted(lesson.label) + ", \"name\": " + quoted(lesson.name) +
               ", \"title\": " + quoted(lesson.title) + "}";
    }
    out += "]";
    text("hint", view.hint);
    text("lesson", view.lesson);
    out += field();
    out += "\"step\": " + std::to_string(view.step);
    text("place", view.place);
    text("text", view.text);
    text("action", view.action);
    text("doIt", view.doIt);
    text("fault", view.fault);
    text("look", view.look);
    text("lookTarget", view.lookTarget);
    text("lookParameter", view.lookParameter);
    text("question", view.question);
    out += field();
    out += "\"answers\": [";
    Separator answer;
    for (const AnswerView& a : view.answers) {
        out += answer();
        out += "{\"label\": " + quoted(a.label) + ", \"text\": " + quoted(a.text) +
               ", \"why\": " + quoted(a.why) + ", \"right\": " + flag(a.right) +
               ", \"chosen\": " + flag(a.chosen) + "}";
    }
    out += "]";
    out += field();
    out += "\"answered\": " + flag(view.answered);
    text("back", view.back);
    text("next", view.next);
    text("all", view.all);
    out += field();
    out += "\"canGoBack\": " + flag(view.canGoBack) + ", \"canGoOn\": " + flag(view.canGoOn);
    return out + "}";
}

}  // namespace

int main() {
    std::printf("{\"help\": [");
    Separator line;
    for (const std::string& text : helpLines("leave the picture"))
        std::printf("%s%s", line(), quoted(text).c_str());

    std::printf("],\n \"parameters\": [");
    Separator parameter;
    for (const Parameter& p : parameters()) {
        std::printf("%s{\"name\": %s, \"about\": %s}", parameter(), quoted(p.name).c_str(),
                    quoted(aboutParameter(p)).c_str());
    }

    std::printf("],\n \"curves\": [");
    Separator curve;
    for (const EnergyCurve& c : energyCurves) {
        std::printf("%s{\"name\": %s, \"colour\": %s}", curve(), quoted(c.name).c_str(),
                    colour(c.colour).c_str());
    }
    std::printf("],\n \"second\": {\"name\": %s, \"colour\": %s}", quoted(secondCurve.name).c_str(),
                colour(secondCurve.colour).c_str());
    std::printf(",\n \"ground\": %s,\n \"scenes\": [", colour(plotGround).c_str());

    Studio studio(allScenes().front());
    Separator sceneSeparator;
    for (const Scene& scene : allScenes()) {
        studio.start(scene);
        const SceneState& state = studio.state();
        std::printf("%s\n  {\"name\": %s, \"lab\": [", sceneSeparator(), quoted(scene.name).c_str());
        Separator row;
        for (const Parameter& p : parameters()) {
            if (!hasParameter(state, p)) continue;
            const std::string slider = p.isMethod ? "null" : quoted(sliderText(p, valueOf(state, p)));
            std::printf("%s{\"name\": %s, \"slider\": %s}", row(), quoted(p.name).c_str(), slider.c_str());
        }
        std::printf("],\n   \"stability\": [");
        Separator stability;
        for (const StabilityLine& l :
             stabilityLines(studio.stability(), state.stepping, state.cloth().obstacles.any())) {
            std::printf("%s{\"text\": %s, \"overLimit\": %s}", stability(), quoted(l.text).c_str(),
                        l.overLimit ? "true" : "false");
        }
        std::printf("]}");
    }
    std::printf("],\n \"lessons\": {");
    const std::vector<LessonTitle> titles = lessonTitles();
    LessonSession lessons;
    std::printf("\"list\": %s,\n", lessonPanel(lessonView(lessons, titles)).c_str());
    lessons.open("corner-move");
    std::printf("  \"step\": %s,\n", lessonPanel(lessonView(lessons, titles)).c_str());
    lessons.answer(0);
    std::printf("  \"answered\": %s,\n", lessonPanel(lessonView(lessons, titles)).c_str());
    std::printf("  \"look\": %s, \"right\": %s}}\n", colour(lookColour).c_str(), colour(rightColour).c_str());
    return 0;
}
