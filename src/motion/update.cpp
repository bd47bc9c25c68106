#include "motion/update.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "core/contacts.h"
#include "core/report.h"

namespace ovoid {
namespace {

// y - gravity, with the NaN it gives when one is involved fixed on every platform: processors
// pick among NaN operands, and choose the sign of a NaN they make, differently. A NaN the
// host handed in is passed on (quietened), y's first; inf - inf gives the positive quiet NaN.
float Lowered(float y, float gravity) {
  auto quiet = [](float nan) {
    return std::bit_cast<float>(std::bit_cast<uint32_t>(nan) | 0x00400000u);
  };
  if (std::isnan(y)) return quiet(y);
  if (std::isnan(gravity)) return quiet(gravity);
  const float lowered = y - gravity;
  return std::isnan(lowered) ? std::bit_cast<float>(0x7FC00000u) : lowered;
}

}  // namespace

void UpdateObj(World& world, uint32_t number, float x, float y, float z, uint32_t mode) {
  CollObj* obj = CheckObjNumber(world, number);
  if (obj == nullptr) return;
  const auto lowMode = static_cast<uint8_t>(mode & 0xFFu);
  if (lowMode == 0) y = Lowered(y, obj->gravity);
  UpdateBody(world, *obj->body, x, y, z, lowMode);
}

void UpdateBody(World& world, CollBody& body, float x, float y, float z, uint8_t mode) {
  body.position = CurrentPosition(body);
  body.target = Vec3{x, y, z};
  if (mode == 1) {
    body.position = body.target;
    FreePassList(body.passes);
  }
  body.motionMatrix = Matrix4Identity();
  bool moved = false;
  // Exact comparison; an unordered pair counts as equal.
  const Vec3 p = body.position;
  const bool differs = p.x < x || p.x > x || p.y < y || p.y > y || p.z < z || p.z > z;
  if (differs || mode == 1) {
    if (mode == 0) moved = true;
    body.translationMatrix = Matrix4Translation(x, y, z);
    Matrix4Multiply(body.motionMatrix, body.motionMatrix,
                    Matrix4Translation(x - p.x, y - p.y, z - p.z));
  }
  if (mode != 0 || moved) body.worldMatrix = body.translationMatrix;
  if (moved) world.rerunFlag = 1;
}

Vec3 CurrentPosition(const CollBody& body) {
  const CollPass* newest = body.passes.tail;
  if (newest == nullptr) return body.target;
  if (newest->nearest != nullptr) return newest->nearest->nextTarget;
  return newest->end;
}

Vec3 PeekObjPosition(World& world, uint32_t number) {
  CollObj* obj = CheckObjNumber(world, number);
  if (obj == nullptr) return Vec3{};
  return CurrentPosition(*obj->body);
}

float PeekObj(World& world, uint32_t number, int axis) {
  const Vec3 at = PeekObjPosition(world, number);
  return axis == 0 ? at.x : axis == 1 ? at.y : at.z;
}

}  // namespace ovoid
