#include "web/bindings.hpp"

#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "analysis/stats.hpp"
#include "io/csv.hpp"
#include "io/script.hpp"
#include "picture/cells.hpp"
#include "picture/palette.hpp"
#include "session/parameters.hpp"
#include "studio/help.hpp"
#include "studio/mouse.hpp"
#include "studio/slider_scale.hpp"
#include "studio/stability_line.hpp"
#include "studio/replay.hpp"
#include "studio/studio.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#define EXPORTED EMSCRIPTEN_KEEPALIVE
#else
#define EXPORTED
#endif

namespace clothsim {

namespace {

constexpr const char* recordings = "/recordings";

struct Page {
    Studio studio;
    StudioMouse mouse;
    std::string text;  // the last string handed out
    std::vector<float> strains;
    std::vector<CellColour> colours;
    GridPositions positions;
    std::vector<float> vertices;
    std::array<float, 16> matrix{};
    std::array<float, 3> colour{};
    std::vector<StabilityLine> stability;
    std::vector<float> energies;  // heights within the graph, four a sample
    EnergyAxis axis;

    Page() : studio(*findScene("tablecloth"), makeFolder(recordings)) {}

    static std::string makeFolder(const char* path) {
        // emscripten starts with a file mode mask of 0777, which would leave the recordings
        // unreadable to the page; the usual mask of a shell lets them be read back.
        umask(022);
        mkdir(path, 0777);
        return path;
    }
};

// One page, one session, as the studio's window has one.
Page& page() {
    static Page instance;
    return instance;
}

const char* handOut(std::string text) {
    page().text = std::move(text);
    return page().text.c_str();
}

const char* handOut(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return handOut(std::move(text));
}

const float* handOut(CellColour c) {
    page().colour = {c.red, c.green, c.blue};
    return page().colour.data();
}

const Scene* sceneAt(int index) {
    const auto scenes = allScenes();
    return index >= 0 && static_cast<size_t>(index) < scenes.size() ? &scenes[static_cast<size_t>(index)]
                                                                    : nullptr;
}

// The parameter at `index` of the table; an index outside it is the first parameter's.
const Parameter& parameterAt(int index) {
    const auto table = parameters();
    return index >= 0 && static_cast<size_t>(index) < table.size() ? table[static_cast<size_t>(index)]
                                                                   : table.front();
}

const char* textOf(std::string_view text) { return handOut(std::string(text)); }

// The height of a mapped energy in the graph: 0 at its bottom, 1 at its top.
float height(const EnergyAxis& axis, double mapped) {
    return static_cast<float>((mapped - axis.low) / (axis.high - axis.low));
}

const char* energyText(double energy) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%+.3g", energy);
    return handOut(std::string(text.data()));
}

StudioMouse::Button buttonOf(int index) {
    return index == 2 ? StudioMouse::Button::right : StudioMouse::Button::left;
}

}  // namespace

}  // namespace clothsim

using namespace clothsim;

extern "C" {

EXPORTED int clothsim_scene_count() { return static_cast<int>(allScenes().size()); }

EXPORTED const char* clothsim_scene_name(int index) {
    const Scene* scene = sceneAt(index);
    return handOut(scene != nullptr ? std::string(scene->name) : "");
}

EXPORTED const char* clothsim_scene_title(int index) {
    const Scene* scene = sceneAt(index);
    return handOut(scene != nullptr ? std::string(scene->title) : "");
}

EXPORTED int clothsim_scene_index() {
    return static_cast<int>(page().studio.state().scene - allScenes().data());
}

EXPORTED void clothsim_open(int index) {
    if (const Scene* scene = sceneAt(index)) page().studio.start(*scene);
}

EXPORTED int clothsim_key(int key) {
    return page().studio.key(static_cast<unsigned char>(key)).redraw ? 1 : 0;
}

EXPORTED const char* clothsim_keys(const char* script) {
    Script items;
    try {
        items = parseScript(script);
    } catch (const UsageError& e) {
        return handOut(e.what());
    }
    Replay replay(page().studio, std::move(items));
    replay.finish();
    return handOut(replay.fault());
}

EXPORTED const char* clothsim_set(const char* name, const char* value) {
    if (page().studio.set(name, value)) return handOut("");
    return handOut(page().studio.notice().empty() ? "refused" : page().studio.notice().front());
}

EXPORTED int clothsim_frame(double now) { return page().studio.frame(now) ? 1 : 0; }
EXPORTED void clothsim_shown(double now) { page().studio.shown(now); }
EXPORTED int clothsim_playing() { return page().studio.playing() ? 1 : 0; }
EXPORTED void clothsim_set_playing(int playing) { page().studio.setPlaying(playing != 0); }
EXPORTED int clothsim_help_shown() { return page().studio.helpShown() ? 1 : 0; }
EXPORTED int clothsim_strain_colours() { return page().studio.strainColours() ? 1 : 0; }

EXPORTED const char* clothsim_status() { return handOut(statusLines(page().studio)); }

EXPORTED const char* clothsim_halt() {
    const auto& halt = page().studio.halt();
    return halt ? handOut(describe(*halt)) : handOut("");
}

EXPORTED const char* clothsim_notice() { return handOut(page().studio.notice()); }
EXPORTED const char* clothsim_help() { return handOut(helpLines("leave the picture")); }
EXPORTED const char* clothsim_script() { return handOut(page().studio.script()); }
EXPORTED int clothsim_hand_moved() { return page().studio.handMoved() ? 1 : 0; }
EXPORTED const char* clothsim_recordings_folder() { return recordings; }

EXPORTED const char* clothsim_state_csv() {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    if (stream == nullptr) return handOut("");
    writeStateCsv(stream, page().studio.state().cloth());
    std::fclose(stream);
    std::string text(buffer, size);
    std::free(buffer);
    return handOut(std::move(text));
}

EXPORTED void clothsim_mouse_press(int button, double x, double y, int width, int height) {
    page().mouse.press(page().studio, buttonOf(button), {x, y}, width, height);
}

EXPORTED void clothsim_mouse_release(int button) { page().mouse.release(page().studio, buttonOf(button)); }

EXPORTED void clothsim_mouse_move(double x, double y, int width, int height) {
    page().mouse.move(page().studio, {x, y}, width, height);
}

EXPORTED void clothsim_wheel(int closer) { StudioMouse::wheel(page().studio, closer != 0); }

EXPORTED int clothsim_build_picture(int width, int height) {
    Page& p = page();
    const SceneState& state = p.studio.state();
    // Colours and positions straight from the fast copy while it holds the newest state.
    state.read([&](const auto& cloth) {
        if (p.studio.strainColours()) {
            strainColours(cloth, p.strains, p.colours);
        } else {
            gridColours(cloth, p.colours);
        }
        gatherPositions(cloth, p.positions);
    });
    cellVertices(p.positions, p.colours, state.wireframe ? CellShape::outlines : CellShape::filled,
                 p.vertices);
    p.matrix = View::of(state, width, height).clipMatrix();
    return static_cast<int>(p.vertices.size() / floatsPerVertex);
}

EXPORTED int clothsim_outlines() { return page().studio.state().wireframe ? 1 : 0; }
EXPORTED const float* clothsim_vertex_data() { return page().vertices.data(); }
EXPORTED const float* clothsim_clip_matrix() { return page().matrix.data(); }
EXPORTED const float* clothsim_background_colour() { return handOut(backgroundColour); }
EXPORTED float clothsim_full_strain() { return fullStrain; }
EXPORTED const float* clothsim_strain_colour(float strain) { return handOut(strainColour(strain)); }

EXPORTED int clothsim_parameter_count() { return static_cast<int>(parameters().size()); }
EXPORTED const char* clothsim_parameter_name(int index) { return textOf(parameterAt(index).name); }
EXPORTED const char* clothsim_parameter_unit(int index) { return textOf(parameterAt(index).unit); }

EXPORTED const char* clothsim_parameter_description(int index) {
    return textOf(parameterAt(index).description);
}

EXPORTED const char* clothsim_parameter_range(int index) { return handOut(rangeOf(parameterAt(index))); }
EXPORTED int clothsim_parameter_logarithmic(int index) { return parameterAt(index).logarithmic ? 1 : 0; }
EXPORTED int clothsim_parameter_integer(int index) { return parameterAt(index).integer ? 1 : 0; }
EXPORTED int clothsim_parameter_is_method(int index) { return parameterAt(index).isMethod ? 1 : 0; }
EXPORTED int clothsim_parameter_restarts(int index) { return parameterAt(index).restarts ? 1 : 0; }

EXPORTED int clothsim_parameter_in_scene(int index) {
    return hasParameter(page().studio.state(), parameterAt(index)) ? 1 : 0;
}

EXPORTED const char* clothsim_parameter_value(int index) {
    const Parameter& parameter = parameterAt(index);
    return handOut(formatValue(parameter, valueOf(page().studio.state(), parameter)));
}

EXPORTED const char* clothsim_parameter_scene_value(int index) {
    const Parameter& parameter = parameterAt(index);
    return handOut(formatValue(parameter, sceneValueOf(page().studio.state(), parameter)));
}

EXPORTED double clothsim_parameter_position(int index) {
    const Parameter& parameter = parameterAt(index);
    return sliderPosition(parameter, valueOf(page().studio.state(), parameter));
}

EXPORTED const char* clothsim_parameter_value_at(int index, double position) {
    const Parameter& parameter = parameterAt(index);
    return handOut(formatValue(parameter, sliderValue(parameter, position)));
}

EXPORTED void clothsim_restore(int index) { page().studio.restore(parameterAt(index)); }
EXPORTED int clothsim_method_count() { return static_cast<int>(methodNames.size()); }

EXPORTED const char* clothsim_method_name(int index) {
    return index >= 0 && static_cast<size_t>(index) < methodNames.size()
               ? textOf(methodNames[static_cast<size_t>(index)].name)
               : handOut("");
}

EXPORTED int clothsim_stability_lines() {
    Page& p = page();
    p.stability = stabilityLines(p.studio.stability(), p.studio.state().stepping);
    return static_cast<int>(p.stability.size());
}

EXPORTED const char* clothsim_stability_line(int index) {
    const auto& lines = page().stability;
    return index >= 0 && static_cast<size_t>(index) < lines.size()
               ? handOut(lines[static_cast<size_t>(index)].text)
               : handOut("");
}

EXPORTED int clothsim_stability_over_limit(int index) {
    const auto& lines = page().stability;
    return index >= 0 && static_cast<size_t>(index) < lines.size() &&
                   lines[static_cast<size_t>(index)].overLimit
               ? 1
               : 0;
}

EXPORTED int clothsim_energy_graph() {
    Page& p = page();
    const EnergyHistory& history = p.studio.energyHistory();
    p.axis = chooseAxis(history);
    p.energies.clear();
    for (size_t k = 0; k < history.size(); ++k) {
        const EnergySample& sample = history[k];
        for (const double energy : {sample.kinetic, sample.gravity, sample.elastic, sample.total}) {
            p.energies.push_back(std::isfinite(energy) ? height(p.axis, p.axis.map(energy))
                                                       : std::numeric_limits<float>::quiet_NaN());
        }
    }
    return static_cast<int>(history.size());
}

EXPORTED const float* clothsim_energy_data() { return page().energies.data(); }
EXPORTED int clothsim_energy_capacity() { return static_cast<int>(EnergyHistory::capacity); }

EXPORTED float clothsim_energy_zero() {
    const EnergyAxis& axis = page().axis;
    return axis.low <= 0.0 && axis.high >= 0.0 ? height(axis, 0.0) : std::numeric_limits<float>::quiet_NaN();
}

EXPORTED const char* clothsim_energy_top() { return energyText(page().axis.unmap(page().axis.high)); }
EXPORTED const char* clothsim_energy_bottom() { return energyText(page().axis.unmap(page().axis.low)); }
EXPORTED const char* clothsim_energy_scale() { return handOut(scaleName(page().axis)); }
}
