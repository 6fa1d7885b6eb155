#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace clothsim {

// The ways the lab can advance the cloth over one step; symplectic Euler is the programs' own.
enum class Method {
    symplecticEuler,
    explicitEuler,
    verlet,
    rk4,
    implicitEuler,
    xpbd,
};

// Every method with the name that command lines, scripts and panels use, in this order.
struct MethodName {
    Method method;
    std::string_view name;
};
inline constexpr std::array<MethodName, 6> methodNames{{
    {Method::symplecticEuler, "symplectic-euler"},
    {Method::explicitEuler, "explicit-euler"},
    {Method::verlet, "verlet"},
    {Method::rk4, "rk4"},
    {Method::implicitEuler, "implicit-euler"},
    {Method::xpbd, "xpbd"},
}};

// A method's place in methodNames, which lists them in the order of the enum.
constexpr std::size_t indexOf(Method method) { return static_cast<std::size_t>(method); }
constexpr bool listedInEnumOrder() {
    for (std::size_t k = 0; k < methodNames.size(); ++k) {
        if (indexOf(methodNames[k].method) != k) return false;
    }
    return true;
}
static_assert(listedInEnumOrder());

constexpr std::string_view nameOf(Method method) {
    for (const MethodName& m : methodNames) {
        if (m.method == method) return m.name;
    }
    return {};
}

constexpr std::optional<Method> methodNamed(std::string_view name) {
    for (const MethodName& m : methodNames) {
        if (m.name == name) return m.method;
    }
    return std::nullopt;
}

}  // namespace clothsim
