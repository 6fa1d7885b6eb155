// Any scene, any key sequence, through the key function every front end uses. After every key:
// pinned particles are where they were (particle (0, 0) where the move keys put it), and the step
// allocated nothing; at the end masses, rest lengths, spring constants and the topology are as built.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <sanitizer/allocator_interface.h>

#include "model/scene.hpp"
#include "session/keys.hpp"

namespace {

std::size_t allocations = 0;  // counted by the sanitizer's allocation hook

void check(bool condition) {
    if (!condition) std::abort();
}

bool same(clothsim::Vector3 a, clothsim::Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

clothsim::Vector3 moveOf(unsigned char key) {
    switch (key) {
        case 'h': return {0.0f, 0.1f, 0.0f};
        case 'H': return {0.0f, -0.1f, 0.0f};
        case 'u': return {0.1f, 0.0f, 0.0f};
        case 'U': return {-0.1f, 0.0f, 0.0f};
        case 'n': return {0.0f, 0.0f, 0.1f};
        case 'N': return {0.0f, 0.0f, -0.1f};
        default: return {};
    }
}

}  // namespace

// Every allocation the sanitizer's allocator makes is counted.
extern "C" void countAllocation(const volatile void*, std::size_t) { ++allocations; }
extern "C" void ignoreFree(const volatile void*) {}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto scenes = clothsim::allScenes();
    const clothsim::Scene& scene = scenes[data[0] % scenes.size()];
    // The 70 x 70 cloths take far longer per step; fewer keys keep the fuzzer exploring.
    const std::size_t maxKeys = scene.rows > 11 ? 24 : 600;

    clothsim::SceneState state(scene);
    const clothsim::Cloth& cloth = state.cloth();
    const clothsim::Cloth built = scene.makeCloth();  // the reference for what must not change
    clothsim::Vector3 corner = cloth.particles[0][0].position;

    for (std::size_t k = 1; k < size && k <= maxKeys; ++k) {
        const unsigned char key = data[k];
        const std::size_t before = allocations;
        clothsim::applyKey(state, key);
        check(allocations == before);
        corner = corner + moveOf(key);
        for (int i = 0; i < cloth.rows; ++i) {
            for (int j = 0; j < cloth.columns; ++j) {
                const clothsim::Particle& p = cloth.particles[i][j];
                if (!p.pinned) continue;
                const clothsim::Vector3 expected = i == 0 && j == 0 ? corner : built.particles[i][j].position;
                check(same(p.position, expected));
                check(same(p.velocity, clothsim::Vector3()));
            }
        }
    }

    check(cloth.springs.size() == built.springs.size());
    for (int i = 0; i < cloth.rows; ++i) {
        for (int j = 0; j < cloth.columns; ++j) {
            check(cloth.particles[i][j].mass == built.particles[i][j].mass);
            check(cloth.particles[i][j].pinned == built.particles[i][j].pinned);
        }
    }
    const auto index = [](const clothsim::Cloth& c, const clothsim::Particle* p) {
        for (int i = 0; i < c.rows; ++i) {
            const auto& row = c.particles[i];
            if (p >= row.data() && p < row.data() + row.size())
                return i * c.columns + static_cast<int>(p - row.data());
        }
        return -1;
    };
    for (std::size_t s = 0; s < cloth.springs.size(); ++s) {
        const clothsim::Spring& a = cloth.springs[s];
        const clothsim::Spring& b = built.springs[s];
        check(index(cloth, a.first) == index(built, b.first) && index(cloth, a.first) >= 0);
        check(index(cloth, a.second) == index(built, b.second) && index(cloth, a.second) >= 0);
        check(a.restLength == b.restLength && a.stiffness == b.stiffness && a.damping == b.damping);
    }
    return 0;
}
