// The only core file that knows the shape kinds, the sweeps, the response and the rays.
#include "core/dispatch.h"

#include <new>

#include "ellipsoid/ellip_shape.h"
#include "ellipsoid/ellip_sweep.h"
#include "ellipsoid/pair_index.h"
#include "mesh/mesh_shape.h"
#include "mesh/mesh_sweep.h"
#include "motion/ray.h"
#include "motion/response.h"

namespace ovoid {

// A kind other than kEllipsoid or kMesh leaves shape null, as does a failed allocation; kind is
// set only on success.
CollShape* NewShape(int16_t kind) {
  CollShape* shape = nullptr;
  if (kind == kEllipsoid) shape = new (std::nothrow) EllipShape{};
  if (kind == kMesh) shape = new (std::nothrow) MeshShape{};
  if (shape != nullptr) shape->kind = kind;
  return shape;
}

void DestroyShape(CollShape* shape) {
  // Any kind other than kMesh is freed as an ellipsoid; a mesh's triangles are freed before the
  // shape itself.
  if (shape->kind == kMesh) {
    MeshFreeTriangles(AsMesh(*shape));
    delete &AsMesh(*shape);
  } else {
    delete &AsEllip(*shape);
  }
}

void SweepPair(World& world, CollRule& rule, CollShape& source, CollShape& destination) {
  // A set hook replaces both built-in sweeps for every pair.
  if (world.sweepHook != nullptr) {
    world.sweepHook(world.sweepHookContext, world, rule, source, destination);
    return;
  }
  // An obstacle of any other kind is not swept.
  if (destination.kind == kEllipsoid) SweepEllipEllip(world, rule, source, destination);
  if (destination.kind == kMesh) SweepEllipMesh(world, rule, source, destination);
}

bool IndexedRulePass(World& world, CollRule& rule) {
  return RulePassIndexed(world, rule);
}

void RunResponsePass(World& world) {
  ResponsePass(world);
}

void FreeRayRecord(World& world) {
  FreeRay(world);
}

void ForgetRayBody(World& world, CollBody* body) {
  ForgetRayHitBody(world, body);
}

const CollBody* RayHitBody(const World& world) {
  return world.rayRecord != nullptr ? world.rayRecord->hitBody : nullptr;
}

}  // namespace ovoid
