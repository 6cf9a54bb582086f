#include "engine/Math.h"

namespace eng {

float wrapDegrees(float d) {
  if (d >= 0.0f && d < 360.0f) return d;
  float r = std::fmod(d, 360.0f);
  if (r < 0) r += 360.0f;
  // fmod of a tiny negative value plus 360 can round to exactly 360.
  if (r >= 360.0f) r = 0.0f;
  return r;
}

Quat Quat::fromEuler(Vec3 deg) {
  // Z, then X, then Y: q = qy * qx * qz.
  float hx = deg.x * kDegToRad * 0.5f, hy = deg.y * kDegToRad * 0.5f, hz = deg.z * kDegToRad * 0.5f;
  Quat qx{std::sin(hx), 0, 0, std::cos(hx)};
  Quat qy{0, std::sin(hy), 0, std::cos(hy)};
  Quat qz{0, 0, std::sin(hz), std::cos(hz)};
  return qy * qx * qz;
}

Quat Quat::normalized() const {
  float l = std::sqrt(x * x + y * y + z * z + w * w);
  if (l <= 0) return identity();
  return {x / l, y / l, z / l, w / l};
}

Quat Quat::operator*(Quat o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::rotate(Vec3 v) const {
  // v' = q v q*, expanded.
  float tx = 2 * (y * v.z - z * v.y), ty = 2 * (z * v.x - x * v.z), tz = 2 * (x * v.y - y * v.x);
  return {v.x + w * tx + (y * tz - z * ty), v.y + w * ty + (z * tx - x * tz), v.z + w * tz + (x * ty - y * tx)};
}

Vec3 Quat::euler() const {
  Quat q = normalized();
  // Pure rotations about z (the only kind the game makes) take the exact path
  // so that 90 degrees in reads back as 90 as closely as float allows.
  if (q.x == 0 && q.y == 0) {
    float a = 2.0f * std::atan2(q.z, q.w) * kRadToDeg;
    return {0, 0, wrapDegrees(a)};
  }
  // Inverse of q = qy * qx * qz.
  float sinX = 2 * (q.w * q.x - q.y * q.z);
  sinX = std::clamp(sinX, -1.0f, 1.0f);
  float ex, ey, ez;
  if (std::fabs(sinX) > 0.99999f) {
    ex = std::copysign(90.0f, sinX);
    ey = 2 * std::atan2(q.y, q.w) * kRadToDeg;
    ez = 0;
  } else {
    ex = std::asin(sinX) * kRadToDeg;
    ey = std::atan2(2 * (q.w * q.y + q.x * q.z), 1 - 2 * (q.x * q.x + q.y * q.y)) * kRadToDeg;
    ez = std::atan2(2 * (q.w * q.z + q.x * q.y), 1 - 2 * (q.x * q.x + q.z * q.z)) * kRadToDeg;
  }
  return {wrapDegrees(ex), wrapDegrees(ey), wrapDegrees(ez)};
}

}  // namespace eng
