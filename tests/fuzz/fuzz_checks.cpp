/*
 * Checks where each body stands after a run, comparing positions by exact bit pattern and printing
 * coordinates to nine significant digits, which is enough to tell any two floats apart.
 */
#include "fuzz_checks.h"

#include <cmath>
#include <cstring>

#include "ellipsoid/ellip_shape.h"
#include "fuzz_codec.h"
#include "mesh/mesh_shape.h"
#include "motion/ray.h"
#include "motion/update.h"
#include "world_fingerprint.h"

namespace ovoid_fuzz {
namespace {

using namespace ovoid;

// Exact bits, so 0 and -0 differ, while any two NaNs match whatever their sign or payload.
bool SameBits(float a, float b) {
  return FloatToBits(a) == FloatToBits(b) || (std::isnan(a) && std::isnan(b));
}

bool Same(Vec3 a, Vec3 b) {
  return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

std::string Text(Vec3 v) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.9g, %.9g, %.9g)", static_cast<double>(v.x),
                static_cast<double>(v.y), static_cast<double>(v.z));
  return text;
}

}  // namespace

// Stops at the first offending body in bodyList. A body without a pass must stand at its position.
// A body with a nearest contact must stand at that contact's stopPos, unless lostContact is 1 and
// it stands at the pass start.
std::string CheckUnswept(const World& world) {
  for (const CollBody* body = world.bodyList.head; body != nullptr; body = body->link.next) {
    const Vec3 at = CurrentPosition(*body);
    const CollPass* newest = body->passes.tail;
    if (newest == nullptr && !Same(at, body->position)) {
      return "body " + std::to_string(body->number) +
             " has no pass record of this run yet stands at " + Text(at) + ", not at its start " +
             Text(body->position) + ": it went to its target unswept";
    }
    // A body that lost a contact for want of memory stays at the start of that pass instead.
    if (newest != nullptr && newest->nearest != nullptr && !Same(at, newest->nearest->stopPos) &&
        !(newest->lostContact == 1 && Same(at, newest->start))) {
      return "body " + std::to_string(body->number) + " stands at " + Text(at) +
             ", the response's choice for its newest contact, which no pass swept; it "
             "stopped at " +
             Text(newest->nearest->stopPos);
    }
  }
  return {};
}

}  // namespace ovoid_fuzz
