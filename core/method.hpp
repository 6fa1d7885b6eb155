#pragma once

#include <array>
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
};

// Every method with the name that command lines, scripts and panels use, in this order.
struct MethodName {
    Method method;
    std::string_view name;
};
inline constexpr std::array<MethodName, 5> methodNames{{
    {Method::symplecticEuler, "symplectic-euler"},
    {Method::explicitEuler, "explicit-euler"},
    {Method::verlet, "verlet"},
    {Method::rk4, "rk4"},
    {Method::implicitEuler, "implicit-euler"},
}};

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
