// Frames per second of the studio's picture of large cloths on Mesa's software renderer: the
// positions gathered, the cells' colours, the drawing and glFinish, into an offscreen picture of
// about the studio's window. `draw/N` draws from vertex arrays, as the studio and clothsim --png
// do; `draw/immediate/N` one polygon at a time, as the seven programs do.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "model/scene.hpp"
#include "viewer/draw.hpp"
#include "viewer/gl_state.hpp"
#include "viewer/offscreen.hpp"

namespace clothsim {
namespace {

constexpr int pictureWidth = 800;
constexpr int pictureHeight = 600;
// The scene whose parameters and camera the large cloths take: a flag on its pole, which the
// pole holds at any resolution.
constexpr const char* sceneName = "flag_hires";

int stepsBeforeDrawing(int n) { return n <= 300 ? 20 : 3; }

// An n x n cloth over the scene's 7 units, fallen for a few steps so that it is no longer flat;
// made once per size for all the runs of the benchmarks.
const Cloth& clothOf(int n) {
    static std::map<int, Cloth> cloths;
    const auto found = cloths.find(n);
    if (found != cloths.end()) return found->second;
    const Scene& scene = *findScene(sceneName);
    ClothParameters parameters = scene.parameters;
    parameters.setup.spacing = static_cast<float>(scene.width) / static_cast<float>(n - 1);
    Cloth cloth(scene.width, scene.depth, n, n, springCountFor(n, n), scene.height, parameters);
    for (int k = 0; k < stepsBeforeDrawing(n); ++k) cloth.step(scene.moveStep);
    return cloths.emplace(n, std::move(cloth)).first->second;
}

bool finite(const Cloth& cloth) {
    for (const std::vector<Particle>& row : cloth.particles) {
        for (const Particle& p : row) {
            if (!std::isfinite(p.position.x) || !std::isfinite(p.position.y) || !std::isfinite(p.position.z))
                return false;
        }
    }
    return true;
}

enum class Path { arrays, immediate };

void drawFrames(benchmark::State& state, Path path) {
    std::unique_ptr<OffscreenRenderer> renderer;
    try {
        renderer = std::make_unique<OffscreenRenderer>(pictureWidth, pictureHeight);
        renderer->makeCurrent();
    } catch (const OffscreenError& e) {
        state.SkipWithError(e.what());
        return;
    }
    setPerspective(static_cast<double>(pictureWidth) / pictureHeight);
    const Scene& scene = *findScene(sceneName);
    const Cloth& cloth = clothOf(static_cast<int>(state.range(0)));
    if (!finite(cloth)) {
        state.SkipWithError("the cloth blew up before it was drawn");
        return;
    }
    const Vector3 eye = scene.eyeStart;
    std::vector<CellColour> colours;
    GridMesh mesh;
    // Empty: the scene's ground and sphere are off.
    ObstacleMesh obstacles;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable is the idiom
        if (path == Path::arrays) {
            gridColours(cloth, colours);
            drawClothArrays(cloth, eye.x, eye.y, eye.z, scene.lookAtDivisor, colours, CellShape::filled, mesh,
                            obstacles);
        } else {
            drawCloth(cloth, eye.x, eye.y, eye.z, scene.lookAtDivisor);
        }
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cells"] = static_cast<double>(cloth.rows - 1) * (cloth.columns - 1);
}

BENCHMARK_CAPTURE(drawFrames, arrays, Path::arrays)
    ->Name("draw")
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(drawFrames, immediate, Path::immediate)
    ->Name("draw/immediate")
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace clothsim
