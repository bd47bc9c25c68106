#include "math/angles.h"

#include "math/acos_degrees.h"
#include "math/vec3.h"

namespace ovoid {

// The cosines are clamped to [-1, 1]: normalised components rounded to float can land a
// hair beyond 1. AcosDegrees rounds the angle once, the same on every platform.

float Vec2Yaw(float x, float /*y*/, float z) {
  const Vec3 v = Vec3Normalize(Vec3{x, 0.0f, z});
  return AcosDegrees(v.z);
}

float Vec2Pitch(float x, float y, float z) {
  const Vec3 a = Vec3Normalize(Vec3{x, y, z});
  const Vec3 b = Vec3Normalize(Vec3{x, 0.0f, z});
  const double dot = static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
                     static_cast<double>(a.z) * b.z;
  return AcosDegrees(dot);
}

}  // namespace ovoid
