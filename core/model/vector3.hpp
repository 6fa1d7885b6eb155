#pragma once

#include <cmath>

namespace clothsim {

// The simulation's one value type: positions, velocities, forces and directions, all in single
// precision. `tolerance` is read only by normalize(); every constructor sets it to 0.0001 and
// assignment never writes it, so it stays 0.0001 for the life of every vector.
struct Vector3 {
    static constexpr float defaultTolerance = 0.0001f;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float tolerance = defaultTolerance;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vector3(const Vector3& other) : x(other.x), y(other.y), z(other.z) {}

    // Copies the components only: the target keeps its own tolerance.
    // cppcheck-suppress operatorEqVarError
    constexpr Vector3& operator=(const Vector3& other) {
        x = other.x;
        y = other.y;
        z = other.z;
        return *this;
    }

    constexpr Vector3 operator+(Vector3 b) const { return {x + b.x, y + b.y, z + b.z}; }
    constexpr Vector3 operator-(Vector3 b) const { return {x - b.x, y - b.y, z - b.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    // Three divisions, not a multiplication by 1/s: the results differ in the last bit.
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }

    constexpr Vector3& operator+=(Vector3 b) {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }

    // Summed x first, then y, then z: the fast step's kernels write the same sums out by hand.
    constexpr float dot(Vector3 b) const { return x * b.x + y * b.y + z * b.z; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }

    // Scales to unit length when the length is above the tolerance, then clears every component
    // whose magnitude is below the tolerance, so a vector near zero never divides by a tiny length.
    void normalize() {
        const float len = length();
        if (len > tolerance) {
            x /= len;
            y /= len;
            z /= len;
        }
        if (std::fabs(x) < tolerance) x = 0.0f;
        if (std::fabs(y) < tolerance) y = 0.0f;
        if (std::fabs(z) < tolerance) z = 0.0f;
    }
};

}  // namespace clothsim
