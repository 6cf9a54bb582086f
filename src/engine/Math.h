#pragma once
// Small value types shared by the engine and the game: vectors, quaternions,
// colours and the clamped interpolation every camera and speed change uses.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace eng {

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vec2&) const = default;
  float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  Vec3& operator+=(Vec3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  constexpr bool operator==(const Vec3&) const = default;
  constexpr Vec2 xy() const { return {x, y}; }
  float length() const { return std::sqrt(x * x + y * y + z * z); }
  // A vector of zero length normalises to the zero vector.
  Vec3 normalized() const {
    float l = length();
    return l > 0 ? Vec3{x / l, y / l, z / l} : Vec3{};
  }
};

constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

// Colour as four floats r, g, b, a; 0..1 for normal colours, but values above
// 1 are kept as given (a tint of 255 is a legal, if odd, value).
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
};

constexpr float clamp01(float t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }

// a + (b - a) * t with t limited to [0, 1].
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) {
  float c = clamp01(t);
  return {a.x + (b.x - a.x) * c, a.y + (b.y - a.y) * c, a.z + (b.z - a.z) * c};
}

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.0f;
constexpr float kRadToDeg = 180.0f / kPi;

// Rotation as a unit quaternion. Euler angles use the engine's convention:
// degrees, applied z first, then x, then y (for the 2D game only z matters).
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr bool operator==(const Quat&) const = default;

  static constexpr Quat identity() { return {}; }
  static Quat fromEuler(Vec3 degrees);
  static Quat fromAngleZ(float degrees) { return fromEuler({0, 0, degrees}); }

  Quat normalized() const;
  // Euler angles in degrees, each in [0, 360).
  Vec3 euler() const;
  Quat operator*(Quat o) const;
  Vec3 rotate(Vec3 v) const;
  Quat inverse() const { return {-x, -y, -z, w}; }
};

// Brings an angle in degrees into [0, 360).
float wrapDegrees(float degrees);

}  // namespace eng
