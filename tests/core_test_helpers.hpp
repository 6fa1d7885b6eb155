#pragma once

// Small helpers shared by the unit tests of the simulation core.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/cloth.hpp"
#include "model/scene.hpp"
#include "model/vector3.hpp"

namespace clothsim {

inline void PrintTo(const Vector3& v, std::ostream* os) {
    *os << '(' << ::testing::PrintToString(v.x) << ", " << ::testing::PrintToString(v.y) << ", "
        << ::testing::PrintToString(v.z) << ')';
}

namespace test {

// Exact, component-wise equality (0 and -0 count as equal).
inline ::testing::AssertionResult vectorsEqual(const char* actualText, const char* expectedText,
                                               Vector3 actual, Vector3 expected) {
    if (actual.x == expected.x && actual.y == expected.y && actual.z == expected.z) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << actualText << " is " << ::testing::PrintToString(actual) << ", expected " << expectedText
           << " = " << ::testing::PrintToString(expected);
}

inline ::testing::AssertionResult vectorsNear(const char* actualText, const char* expectedText,
                                              const char* /*toleranceText*/, Vector3 actual, Vector3 expected,
                                              double tolerance) {
    const auto near = [tolerance](float a, float b) { return std::abs(double{a} - double{b}) <= tolerance; };
    if (near(actual.x, expected.x) && near(actual.y, expected.y) && near(actual.z, expected.z)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << actualText << " is " << ::testing::PrintToString(actual) << ", expected " << expectedText
           << " = " << ::testing::PrintToString(expected) << " within " << tolerance;
}

#define EXPECT_VEC_EQ(actual, expected) EXPECT_PRED_FORMAT2(::clothsim::test::vectorsEqual, actual, expected)
#define EXPECT_VEC_NEAR(actual, expected, tolerance) \
    EXPECT_PRED_FORMAT3(::clothsim::test::vectorsNear, actual, expected, tolerance)

// A pin rule that holds nowhere.
inline constexpr PinRule noPins{PinRule::Kind::none, 0, 0};

// A rows x columns cloth with the mesh's own spring count.
inline Cloth makeGrid(int rows, int columns, const ClothParameters& parameters, float height = 0.0f) {
    return Cloth(columns - 1, rows - 1, rows, columns, springCountFor(rows, columns), height, parameters);
}

// The weight of a particle exactly as the force pass forms it: -9.81 * mass in double, then float.
inline Vector3 weightOf(const Particle& p) { return Vector3(0.0f, static_cast<float>(-9.81 * p.mass), 0.0f); }

struct GridIndex {
    int i = -1;
    int j = -1;
    bool operator==(const GridIndex&) const = default;
};

inline void PrintTo(const GridIndex& g, std::ostream* os) { *os << '(' << g.i << ", " << g.j << ')'; }

// Row and column of the particle `p` points at, or (-1, -1) when it is not one of the cloth's.
inline GridIndex indexOf(const Cloth& cloth, const Particle* p) {
    for (int i = 0; i < cloth.rows; ++i) {
        const Particle* row = cloth.particles[static_cast<size_t>(i)].data();
        if (p >= row && p < row + cloth.columns) return {i, static_cast<int>(p - row)};
    }
    return {};
}

inline Particle& at(Cloth& cloth, int i, int j) {
    return cloth.particles[static_cast<size_t>(i)][static_cast<size_t>(j)];
}
inline const Particle& at(const Cloth& cloth, int i, int j) {
    return cloth.particles[static_cast<size_t>(i)][static_cast<size_t>(j)];
}

// The bytes of every particle field, in grid order and without padding: two snapshots compare
// equal with memcmp exactly when every stored float and flag is bit for bit the same.
inline std::vector<unsigned char> snapshot(const Cloth& cloth) {
    std::vector<unsigned char> bytes;
    const auto append = [&bytes](const void* data, size_t size) {
        const auto* first = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), first, first + size);
    };
    const auto appendVector = [&append](const Vector3& v) {
        append(&v.x, sizeof v.x);
        append(&v.y, sizeof v.y);
        append(&v.z, sizeof v.z);
    };
    for (const auto& row : cloth.particles) {
        for (const Particle& p : row) {
            append(&p.mass, sizeof p.mass);
            append(&p.inverseMass, sizeof p.inverseMass);
            for (const Vector3* v :
                 {&p.position, &p.velocity, &p.acceleration, &p.force, &p.delta, &p.dragDirection, &p.wind}) {
                appendVector(*v);
            }
            append(&p.pinned, sizeof p.pinned);
        }
    }
    return bytes;
}

inline bool sameBytes(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// Test names from a case's `name` field.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};

// The names of scenes from the scene table, as the parameters of a suite run on each of them:
// programSceneNames() where the suite checks what the seven programs do, allSceneNames() where every
// scene of the lab must do it too.
inline std::vector<std::string> sceneNames(std::span<const Scene> scenes) {
    std::vector<std::string> names;
    for (const Scene& scene : scenes) names.emplace_back(scene.name);
    return names;
}
inline std::vector<std::string> programSceneNames() { return sceneNames(programScenes()); }
inline std::vector<std::string> allSceneNames() { return sceneNames(allScenes()); }

// Test names from a scene name.
struct SceneName {
    std::string operator()(const ::testing::TestParamInfo<std::string>& info) const { return info.param; }
};

// Whether a table of expected values per scene has a case for every program's scene; sceneOf gives
// a case's scene name (a pointer to the member will do).
template <class Cases, class SceneOf>
::testing::AssertionResult holdsEveryProgramScene(const Cases& cases, SceneOf sceneOf) {
    std::string missing;
    for (const Scene& scene : programScenes()) {
        const bool held = std::any_of(std::begin(cases), std::end(cases), [&](const auto& c) {
            return std::string_view(std::invoke(sceneOf, c)) == scene.name;
        });
        if (!held) missing.append(" ").append(scene.name);
    }
    if (missing.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the table has no case for" << missing;
}

}  // namespace test
}  // namespace clothsim
