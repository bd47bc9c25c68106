// A fingerprint of everything a host can observe in a world, for tests that must prove a
// call changed nothing (or exactly what another call changed): settings, objects, bodies and
// their placement, shapes with their radii, offsets and triangles, activation and membership
// order, pass records and contacts, rules, the ray record and the stack cursor. Caches (a
// mesh's search grid, the run's working storage) are left out.
#pragma once

#include <bit>
#include <cstdint>

#include "core/world.h"
#include "ellipsoid/ellip_shape.h"
#include "mesh/mesh_shape.h"
#include "motion/ray.h"

namespace ovoid {
namespace fingerprint {

// FNV-1a over 32-bit words.
struct Hasher {
  uint64_t hash = 1469598103934665603ull;
  void Add(uint32_t word) {
    for (int i = 0; i < 4; ++i) {
      hash ^= (word >> (8 * i)) & 0xFFu;
      hash *= 1099511628211ull;
    }
  }
  void Add(int32_t word) { Add(static_cast<uint32_t>(word)); }
  void Add(float value) { Add(std::bit_cast<uint32_t>(value)); }
  void Add(double value) {
    const auto bits = std::bit_cast<uint64_t>(value);
    Add(static_cast<uint32_t>(bits));
    Add(static_cast<uint32_t>(bits >> 32));
  }
  void Add(Vec3 v) {
    Add(v.x);
    Add(v.y);
    Add(v.z);
  }
  void Add(const Matrix4& m) {
    for (float f : m.m) Add(f);
  }
  void AddBody(const CollBody* body) { Add(body != nullptr ? body->number : -1); }
};

inline void AddHit(Hasher& h, const CollHit& hit) {
  h.Add(hit.phase);
  h.Add(static_cast<uint32_t>(hit.edgeContact));
  h.Add(static_cast<int32_t>(hit.kind));
  h.AddBody(hit.other);
  for (Vec3 v :
       {hit.centre, hit.finalCentre, hit.stopPos, hit.nextTarget, hit.hitPos, hit.hitNormal,
        hit.slidePoint, hit.slide, hit.shapeOffset, hit.corner1, hit.corner2, hit.corner3}) {
    h.Add(v);
  }
  h.Add(hit.toi);
  h.Add(hit.triIndex);
}

inline void AddPasses(Hasher& h, const List<CollPass>& list) {
  for (const CollPass* pass = list.head; pass != nullptr; pass = pass->link.next) {
    h.Add(pass->passNo);
    h.Add(pass->start);
    h.Add(pass->end);
    for (const CollHit* hit = pass->hits.head; hit != nullptr; hit = hit->link.next) {
      h.Add(hit == pass->nearest ? 1u : 0u);
      AddHit(h, *hit);
    }
    h.Add(0xFFFFFFFFu);
  }
  h.Add(0xFFFFFFFEu);
}

inline void AddShape(Hasher& h, const CollShape& shape) {
  h.Add(static_cast<int32_t>(shape.kind));
  h.Add(shape.member != nullptr ? 1u : 0u);
  if (shape.kind == kEllipsoid) {
    const auto& ellip = static_cast<const EllipShape&>(shape);
    h.Add(ellip.radius);
    h.Add(ellip.offset);
  } else if (shape.kind == kMesh) {
    const auto& mesh = static_cast<const MeshShape&>(shape);
    h.Add(mesh.boundsMin);
    h.Add(mesh.boundsMax);
    for (const MeshTri* tri = mesh.tris.head; tri != nullptr; tri = tri->link.next) {
      h.Add(tri->corner1);
      h.Add(tri->corner2);
      h.Add(tri->corner3);
    }
  }
}

}  // namespace fingerprint

inline uint64_t WorldFingerprint(const World& world) {
  using namespace fingerprint;

  Hasher h;
  h.Add(static_cast<uint32_t>(world.debugFlag));
  h.Add(static_cast<uint32_t>(world.ellipOptimize));
  h.Add(world.ellipSizeMode);
  h.Add(world.concaveMode);
  h.Add(world.passNumber);
  h.Add(static_cast<uint32_t>(world.rerunFlag));
  h.Add(world.phase);
  for (const CollObj* obj = world.objectList.head; obj != nullptr; obj = obj->link.next) {
    const CollBody& body = *obj->body;
    h.Add(obj->number);
    h.Add(obj->gravity);
    h.Add(body.typeId);
    h.Add(body.creaseCount);
    h.Add(body.activeBody != nullptr ? 1u : 0u);
    h.Add(body.position);
    h.Add(body.target);
    h.Add(body.motionMatrix);
    h.Add(body.worldMatrix);
    h.Add(body.translationMatrix);
    for (const CollShape* shape = body.shapes.head; shape != nullptr; shape = shape->link.next) {
      AddShape(h, *shape);
    }
    AddPasses(h, body.passes);
    AddPasses(h, body.prevPasses);
  }
  int32_t cursor = -1, index = 0;
  for (const ActiveLink* link = world.activeList.head; link != nullptr; link = link->link.next) {
    h.Add(link->obj->number);
    if (link == world.stackCursor) cursor = index;
    ++index;
  }
  h.Add(cursor);
  for (const ActiveBodyLink* link = world.activeBodyList.head; link != nullptr;
       link = link->link.next) {
    h.AddBody(link->body);
  }
  for (const auto& lists : world.memberList) {
    for (const List<TypeMember>& list : lists) {
      for (const TypeMember* member = list.head; member != nullptr; member = member->link.next) {
        h.AddBody(member->body);
      }
      h.Add(0xFFFFFFFFu);
    }
  }
  for (const CollRule* rule = world.ruleList.head; rule != nullptr; rule = rule->link.next) {
    h.Add(rule->dstKind);
    h.Add(rule->srcType);
    h.Add(rule->dstType);
    h.Add(rule->response);
    h.Add(rule->dynResponse);
  }
  if (const RayCast* ray = world.rayRecord) {
    h.AddBody(ray->hitBody);
    h.Add(ray->hitObject);
    for (Vec3 v : {ray->from, ray->to, ray->dir, ray->hitNormal, ray->hitPos}) h.Add(v);
    h.Add(ray->length);
    h.Add(static_cast<uint32_t>(ray->hit));
    h.Add(ray->hitDist);
  }
  return h.hash;
}

}  // namespace ovoid
