// Prints, as one JSON object, the texts and colours that the studio's session gives every front end,
// for the web page's test to find on the page: the help as the page asks for it, what the lab says
// of every parameter, the energy graph's curves with their colours and its ground, and for every
// scene, opened fresh, the parameters of its lab with their sliders' texts and its stability lines.
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "session/parameters.hpp"
#include "studio/energy_plot.hpp"
#include "studio/help.hpp"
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
    std::printf("],\n \"ground\": %s,\n \"scenes\": [", colour(plotGround).c_str());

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
        for (const StabilityLine& l : stabilityLines(studio.stability(), state.stepping)) {
            std::printf("%s{\"text\": %s, \"overLimit\": %s}", stability(), quoted(l.text).c_str(),
                        l.overLimit ? "true" : "false");
        }
        std::printf("]}");
    }
    std::printf("]}\n");
    return 0;
}
