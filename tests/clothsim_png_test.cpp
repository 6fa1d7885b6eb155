// End-to-end tests of clothsim's pictures: the real program writes PNG files, read back here with
// libpng and checked against where the camera puts the cloth.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "model/scene.hpp"
#include "picture/obstacle_mesh.hpp"
#include "support/subprocess.hpp"

namespace clothsim {
namespace {

using test::Outcome;
using test::readFile;
using test::TempDir;

Outcome clothsim(const std::vector<std::string>& args) { return test::runProgram(CLOTHSIM_PATH, args); }

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    std::vector<int> at(int x, int y) const {
        const std::uint8_t* p =
            rgb.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return {p[0], p[1], p[2]};
    }
    int count(const std::vector<int>& colour) const {
        int n = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) n += at(x, y) == colour ? 1 : 0;
        }
        return n;
    }
};

// Decodes an 8-bit RGB PNG; fails the test for anything else.
Picture decode(const std::string& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture picture;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
        ADD_FAILURE() << "not a PNG: " << image.message;
        return picture;
    }
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB)) << "not 8-bit RGB";
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0) {
        ADD_FAILURE() << "bad PNG: " << image.message;
    }
    return picture;
}

const std::vector<int> background{204, 204, 230};  // (0.8, 0.8, 0.9) * 255

struct Point {
    double x, y, z;
};

Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(Point a, Point b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point cross(Point a, Point b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Point unit(Point a) {
    const double n = std::sqrt(dot(a, a));
    return {a.x / n, a.y / n, a.z / n};
}

// Where the window's camera puts a point: look-at with +y up, 60-degree perspective of aspect 1.0
// stretched over the whole picture. Column and row from the top-left corner.
std::pair<int, int> project(const Point& p, const Point& eye, const Point& centre, int width, int height) {
    const Point forward = unit(centre - eye);
    const Point side = unit(cross(forward, {0, 1, 0}));
    const Point up = cross(side, forward);
    const Point d = p - eye;
    const double focal = 1.0 / std::tan(30.0 * M_PI / 180.0);
    const double nx = focal * dot(side, d) / dot(forward, d);
    const double ny = focal * dot(up, d) / dot(forward, d);
    return {static_cast<int>(std::floor((nx + 1.0) / 2.0 * width)),
            static_cast<int>(std::floor((1.0 - ny) / 2.0 * height))};
}

// In the start pose every cell lies flat at the scene's height and none hides another, so the
// middle of each cell shows that cell's colour: (column / columns, row / rows, 0.5).
void expectCellsWhereProjected(const Picture& picture, const Scene& scene, const Point& eye) {
    const double spacing = static_cast<double>(scene.width) / (scene.columns - 1);
    const Point centre{static_cast<double>(scene.width / scene.lookAtDivisor), scene.height,
                       static_cast<double>(scene.depth / scene.lookAtDivisor)};
    const int last = scene.rows - 2;
    const std::pair<int, int> cells[] = {{0, 0}, {0, last}, {last, 0}, {last, last}, {last / 2, last / 3}};
    for (const auto& [i, j] : cells) {
        const auto [x, y] = project({(j + 0.5) * spacing, scene.height, (i + 0.5) * spacing}, eye, centre,
                                    picture.width, picture.height);
        SCOPED_TRACE("cell (" + std::to_string(i) + ", " + std::to_string(j) + ") at pixel (" +
                     std::to_string(x) + ", " + std::to_string(y) + ")");
        ASSERT_TRUE(x >= 0 && x < picture.width && y >= 0 && y < picture.height);
        const std::vector<int> expected{static_cast<int>(std::lround(255.0 * j / scene.columns)),
                                        static_cast<int>(std::lround(255.0 * i / scene.rows)), 128};
        const std::vector<int> seen = picture.at(x, y);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(seen[c], expected[c], 1) << "channel " << c;
    }
}

void expectBackgroundCorners(const Picture& picture) {
    EXPECT_EQ(picture.at(0, 0), background);
    EXPECT_EQ(picture.at(picture.width - 1, 0), background);
    EXPECT_EQ(picture.at(0, picture.height - 1), background);
    EXPECT_EQ(picture.at(picture.width - 1, picture.height - 1), background);
}

// Runs clothsim with --png into a temporary file and returns the file's bytes.
std::string pngOf(std::vector<std::string> args) {
    const TempDir dir;
    args.push_back("--png");
    args.push_back(dir / "picture.png");
    const Outcome run = clothsim(args);
    EXPECT_EQ(run.status, 0) << run.err;
    // Nothing on standard error but what the script's characters that are no keys warn of.
    std::istringstream warnings(run.err);
    for (std::string line; std::getline(warnings, line);) {
        EXPECT_TRUE(line.starts_with("clothsim: --keys: ") && line.ends_with(" is no key and does nothing"))
            << line;
    }
    EXPECT_EQ(run.out, "") << "pictures alone print nothing";
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"picture.png"}) << "no temporary files left";
    return readFile(dir / "picture.png");
}

std::vector<std::string> namesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

Point eyeStart(const Scene& scene) { return {scene.eyeStart.x, scene.eyeStart.y, scene.eyeStart.z}; }

struct StartCase {
    const char* scene;
    std::vector<std::string> size;  // extra arguments
    int width;
    int height;
};

void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.scene << " " << ::testing::PrintToString(c.size);
}

class StartPose : public ::testing::TestWithParam<StartCase> {};

// The picture has the asked size (the window's by default), the background in the corners, and
// every cell where the window's projection puts it, also when a non-square size stretches it.
TEST_P(StartPose, ShowsEveryCellWhereTheCameraPutsIt) {
    const StartCase& c = GetParam();
    std::vector<std::string> args{c.scene};
    args.insert(args.end(), c.size.begin(), c.size.end());
    const Picture picture = decode(pngOf(args));
    ASSERT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, c.height);
    expectBackgroundCorners(picture);
    const Scene& scene = *findScene(c.scene);
    expectCellsWhereProjected(picture, scene, eyeStart(scene));
}

INSTANTIATE_TEST_SUITE_P(Scenes, StartPose,
                         ::testing::Values(StartCase{"tablecloth", {}, 500, 500},
                                           StartCase{"tablecloth", {"--size", "320x200"}, 320, 200},
                                           StartCase{"tablecloth", {"--size=200x320"}, 200, 320},
                                           StartCase{"flag_hires", {}, 600, 600}));

TEST(Picture, OutlinesLeaveTheCellsEmptyAndFilledComesBack) {
    const std::string filledBytes = pngOf({"tablecloth"});
    const Picture filled = decode(filledBytes);
    const Picture outlines = decode(pngOf({"tablecloth", "--keys", "w"}));
    const int total = filled.width * filled.height;
    const int filledCloth = total - filled.count(background);
    const int outlineCloth = total - outlines.count(background);
    EXPECT_GT(outlineCloth, 0);
    EXPECT_LT(outlineCloth, filledCloth / 2);
    // The middle of cell (0, 0) is empty now.
    const Scene& scene = *findScene("tablecloth");
    const auto [x, y] = project({0.5, 1.0, 0.5}, eyeStart(scene), {5, 1, 5}, 500, 500);
    EXPECT_EQ(filled.at(x, y), (std::vector<int>{0, 0, 128}));
    EXPECT_EQ(outlines.at(x, y), background);
    EXPECT_EQ(pngOf({"tablecloth", "--keys", "wW"}), filledBytes);
}

TEST(Picture, TheCameraKeysMoveTheViewpoint) {
    const Scene& scene = *findScene("tablecloth");
    const std::string start = pngOf({"tablecloth"});
    // 20 presses of "x" and 15 of "y" move the eye to about (-3, 7.5, -5); the cloth stays still.
    const std::string moved = pngOf({"tablecloth", "--keys", "20x15y"});
    EXPECT_NE(moved, start);
    Point eye = eyeStart(scene);
    eye.x += 2.0;
    eye.y += 1.5;
    expectCellsWhereProjected(decode(moved), scene, eye);
}

// The flag draws random wind in every step: the same script must still give the same bytes, in a
// file or on standard output.
TEST(Picture, SameScriptSameBytes) {
    const std::vector<std::string> args{"flag", "--keys", "20s3h", "--size", "160x120"};
    const std::string first = pngOf(args);
    EXPECT_EQ(pngOf(args), first);
    std::vector<std::string> toStdout = args;
    toStdout.insert(toStdout.end(), {"--png", "-"});
    const Outcome run = clothsim(toStdout);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, first);
    EXPECT_NE(first, pngOf({"flag", "--size", "160x120"}));
}

// Frame 0 is the start pose and frame N the picture after press N, unbound keys included, so the
// first and last frames are what --png shows before and after the script.
TEST(Frames, OneFilePerPressAfterTheStart) {
    const TempDir dir;
    const std::string frames = dir / "frames";  // made by the run
    const std::string keys = "2sqwx";
    const Outcome run = clothsim({"flag", "--keys", keys, "--size", "96x64", "--frames", frames});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "clothsim: --keys: 'q' at position 3 is no key and does nothing\n");
    const std::vector<std::string> names{"frame-000000.png", "frame-000001.png", "frame-000002.png",
                                         "frame-000003.png", "frame-000004.png", "frame-000005.png"};
    ASSERT_EQ(namesIn(frames), names);
    std::vector<std::string> bytes;
    for (const std::string& name : names) {
        bytes.push_back(readFile(frames + "/" + name));
        const Picture picture = decode(bytes.back());
        EXPECT_EQ(picture.width, 96);
        EXPECT_EQ(picture.height, 64);
    }
    EXPECT_EQ(bytes[0], pngOf({"flag", "--size", "96x64"}));
    EXPECT_NE(bytes[1], bytes[0]);
    EXPECT_NE(bytes[2], bytes[1]);
    EXPECT_EQ(bytes[3], bytes[2]) << "q changes nothing";
    EXPECT_NE(bytes[4], bytes[3]);
    EXPECT_NE(bytes[5], bytes[4]);
    EXPECT_EQ(bytes[5], pngOf({"flag", "--keys", keys, "--size", "96x64"}));
}

TEST(Frames, GoIntoAnExistingDirectoryBesideOtherFiles) {
    const TempDir dir;
    std::ofstream(dir / "notes.txt") << "kept\n";
    const Outcome run =
        clothsim({"tablecloth", "--keys", "s", "--size", "8x8", "--frames", dir.path() + "/"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"frame-000000.png", "frame-000001.png", "notes.txt"}));
    EXPECT_EQ(readFile(dir / "notes.txt"), "kept\n");
}

// Whether a pixel shows the sphere: its colour lit by some share of the light, to a level or two of
// rounding in each channel, no darker than the ambient light leaves it.
bool showsSphere(const std::vector<int>& rgb) {
    const double shade = rgb[0] / (255.0 * sphereColour.red);
    return shade >= ambientLight - 0.02 && shade <= 1.01 &&
           std::fabs(rgb[1] - 255.0 * sphereColour.green * shade) <= 2.0 &&
           std::fabs(rgb[2] - 255.0 * sphereColour.blue * shade) <= 2.0;
}

// Whether a pixel shows the ground or a line of its grid.
bool showsGround(const std::vector<int>& rgb) {
    const auto near = [&rgb](CellColour c) {
        return std::abs(rgb[0] - 255.0 * c.red) <= 1.0 && std::abs(rgb[1] - 255.0 * c.green) <= 1.0 &&
               std::abs(rgb[2] - 255.0 * c.blue) <= 1.0;
    };
    return near(groundColour) || near(groundLineColour);
}

// How far from the centre of a sphere the ray of the window's camera through the middle of pixel
// (x, y) passes, in radii: below 1 the pixel looks at the sphere.
double rayMiss(int x, int y, const Picture& picture, const Point& eye, const Point& lookAt,
               const Point& centre, double radius) {
    const Point forward = unit(lookAt - eye);
    const Point side = unit(cross(forward, {0, 1, 0}));
    const Point up = cross(side, forward);
    const double tangent = std::tan(30.0 * M_PI / 180.0);
    const double nx = ((x + 0.5) / picture.width * 2.0 - 1.0) * tangent;
    const double ny = (1.0 - (y + 0.5) / picture.height * 2.0) * tangent;
    const Point ray = unit({forward.x + nx * side.x + ny * up.x, forward.y + nx * side.y + ny * up.y,
                            forward.z + nx * side.z + ny * up.z});
    const Point toCentre = centre - eye;
    const double along = dot(toCentre, ray);
    return std::sqrt(std::max(0.0, dot(toCentre, toCentre) - along * along)) / radius;
}

// The lab's ground at y = 0 and a sphere of radius 1.5 hovering over the middle of the tablecloth,
// at (5, 5, 5): the sphere shows in every pixel whose ray meets it, and in no other (but for the
// rim, where the flat triangles between its vertices lie a little inside it); the ground fills the
// bottom of the picture, under and around the cloth, whose cells are where they were; the sky
// above stays the background. Neither shows in the scene's own picture.
TEST(Picture, ShowsTheGroundAndTheSphereOfTheLab) {
    const Scene& scene = *findScene("tablecloth");
    const Picture picture =
        decode(pngOf({"tablecloth", "--set", "ground=1", "--set", "sphereRadius=1.5", "--set", "sphereY=5"}));
    const Point eye = eyeStart(scene);
    int missing = 0;
    int stray = 0;
    int shown = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const double miss = rayMiss(x, y, picture, eye, {5, 1, 5}, {5, 5, 5}, 1.5);
            const bool sphere = showsSphere(picture.at(x, y));
            shown += sphere ? 1 : 0;
            if (miss < 0.97) missing += sphere ? 0 : 1;
            if (miss > 1.01) stray += sphere ? 1 : 0;
        }
    }
    EXPECT_GT(shown, 5000);
    EXPECT_EQ(missing, 0) << "pixels whose ray meets the sphere that do not show it";
    EXPECT_EQ(stray, 0) << "pixels whose ray misses the sphere that show it";
    for (int x = 0; x < picture.width; ++x) {
        ASSERT_TRUE(showsGround(picture.at(x, picture.height - 1))) << "the bottom row at x = " << x;
        ASSERT_EQ(picture.at(x, 0), background) << "the top row at x = " << x;
    }
    expectCellsWhereProjected(picture, scene, eye);

    const Picture own = decode(pngOf({"tablecloth"}));
    for (int y = 0; y < own.height; ++y) {
        for (int x = 0; x < own.width; ++x)
            ASSERT_FALSE(showsSphere(own.at(x, y)) || showsGround(own.at(x, y)))
                << "at (" << x << ", " << y << ")";
    }
}

// Turned off on the way, the ground and the sphere leave no trace: the frame after is the scene's
// own picture, byte for byte, and the frame before is --png's with them.
TEST(Frames, ShowTheObstaclesUntilTheLabTurnsThemOff) {
    const std::vector<std::string> on{"tablecloth",       "--set", "ground=1", "--set",
                                      "sphereRadius=1.5", "--set", "sphereY=5"};
    const TempDir dir;
    std::vector<std::string> args = on;
    args.insert(args.end(), {"--keys", "q[ground=0][sphereRadius=0]q", "--frames", dir.path()});
    const Outcome run = clothsim(args);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(namesIn(dir.path()),
              (std::vector<std::string>{"frame-000000.png", "frame-000001.png", "frame-000002.png"}));
    const std::string withObstacles = pngOf(on);
    EXPECT_EQ(readFile(dir / "frame-000000.png"), withObstacles);
    EXPECT_EQ(readFile(dir / "frame-000001.png"), withObstacles);
    EXPECT_EQ(readFile(dir / "frame-000002.png"), pngOf({"tablecloth"}));
}

struct ErrorCase {
    std::vector<std::string> args;  // "@" stands for the scratch directory
    int status;
    std::string message;  // the start of standard error after "clothsim: ", "@" as above
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.args); }

class Errors : public ::testing::TestWithParam<ErrorCase> {};

std::string place(std::string text, const std::string& dir) {
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + dir.size())) {
        text.replace(at, 1, dir);
    }
    return text;
}

// A bad or unwritable target fails with a one-line message and its exit status, before anything
// is written: the scratch directory holds only the regular file "file" afterwards.
TEST_P(Errors, FailCleanly) {
    const ErrorCase& c = GetParam();
    const TempDir dir;
    std::ofstream(dir / "file") << "x";
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(place(arg, dir.path()));
    const Outcome run = clothsim(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    const std::string message = "clothsim: " + place(c.message, dir.path());
    EXPECT_TRUE(run.err.starts_with(message)) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"file"});
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, Errors,
    ::testing::Values(
        ErrorCase{{"tablecloth", "--png", "@/p.png", "--size", "0x10"}, 2, "bad --size '0x10'"},
        ErrorCase{{"tablecloth", "--frames", "@/f", "--size", "10x"}, 2, "bad --size '10x'"},
        ErrorCase{{"tablecloth", "--png", "@/missing/p.png"},
                  1,
                  "cannot write '@/missing/p.png': No such file or directory"},
        ErrorCase{{"tablecloth", "--png", "@/file/p.png"}, 1, "cannot write '@/file/p.png': Not a directory"},
        ErrorCase{{"tablecloth", "--frames", "@/missing/frames"},
                  1,
                  "cannot make directory '@/missing/frames': No such file or directory"},
        ErrorCase{
            {"tablecloth", "--frames", "@/file"}, 1, "cannot write frames to '@/file': not a directory"},
        // A folder that exists but takes no files is in clothsim_test's LockedFolder cases.
        // One unwritable output stops the run before any other is made.
        ErrorCase{{"tablecloth", "--keys", "5s", "--png", "@/p.png", "--state", "@/missing/s.csv"},
                  1,
                  "cannot write '@/missing/s.csv'"},
        ErrorCase{{"tablecloth", "--frames", "@/new", "--png", "@/missing/p.png"},
                  1,
                  "cannot write '@/missing/p.png'"}));

}  // namespace
}  // namespace clothsim
