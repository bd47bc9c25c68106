// A fingerprint of everything a host can observe in a world, for tests that must prove a
// call changed nothing (or exactly what another call changed): settings, objects, bodies and
// their placement, shapes with their radii, offsets and triangles, activation and membership
// order, pass records and contacts, rules, the ray record and the stack cursor. Caches (a
// mesh's search grid, the run's working storage) are left out.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "core/world.h"
#include "ellipsoid/ellip_shape.h"
#include "mesh/mesh_shape.h"
#include "motion/ray.h"

namespace ovoid {
namespace fingerprint {

// Writes the values it is given as 32-bit words, to Derived::Word: the same words for the
// hash and for the list, so that a list comparison shows where two worlds part.
template <class Derived>
struct WordWriter {
  void Add(uint32_t word) { static_cast<Derived*>(this)->Word(word); }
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

// FNV-1a over the words.
struct Hasher : WordWriter<Hasher> {
  uint64_t hash = 1469598103934665603ull;
  void Word(uint32_t word) {
    for (int i = 0; i < 4; ++i) {
      hash ^= (word >> (8 * i)) & 0xFFu;
      hash *= 1099511628211ull;
    }
  }
};

struct WordList : WordWriter<WordList> {
  std::vector<uint32_t> words;
  void Word(uint32_t word) { words.push_back(word); }
};

// The rule of a contact by its place in the world's rule list (-1 for none).
inline int32_t RuleIndex(const World& world, const CollRule* rule) {
  int32_t index = 0;
  for (const CollRule* r = world.ruleList.head; r != nullptr; r = r->link.next, ++index) {
    if (r == rule) return index;
  }
  return -1;
}

template <class Writer>
void AddHit(Writer& h, const World& world, const CollHit& hit) {
  h.Add(hit.phase);
  h.Add(static_cast<uint32_t>(hit.edgeContact));
  h.Add(static_cast<int32_t>(hit.kind));
  h.Add(RuleIndex(world, hit.rule));
  h.AddBody(hit.other);
  for (Vec3 v :
       {hit.centre, hit.finalCentre, hit.stopPos, hit.nextTarget, hit.hitPos, hit.hitNormal,
        hit.slidePoint, hit.slide, hit.shapeOffset, hit.corner1, hit.corner2, hit.corner3}) {
    h.Add(v);
  }
  h.Add(hit.toi);
  h.Add(hit.triIndex);
}

// Every pass record of the list with every field of its contacts, and which is nearest.
template <class Writer>
void AddPasses(Writer& h, const World& world, const List<CollPass>& list) {
  for (const CollPass* pass = list.head; pass != nullptr; pass = pass->link.next) {
    h.Add(pass->passNo);
    h.Add(pass->start);
    h.Add(pass->end);
    for (const CollHit* hit = pass->hits.head; hit != nullptr; hit = hit->link.next) {
      h.Add(hit == pass->nearest ? 1u : 0u);
      AddHit(h, world, *hit);
    }
    h.Add(0xFFFFFFFFu);
  }
  h.Add(0xFFFFFFFEu);
}

template <class Writer>
void AddShape(Writer& h, const CollShape& shape) {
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

template <class Writer>
void AddWorld(Writer& h, const World& world) {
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
    AddPasses(h, world, body.passes);
    AddPasses(h, world, body.prevPasses);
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
}

}  // namespace fingerprint

inline uint64_t WorldFingerprint(const World& world) {
  fingerprint::Hasher h;
  fingerprint::AddWorld(h, world);
  return h.hash;
}

/// The same as a list of words, for comparisons that should show where two worlds part.
inline std::vector<uint32_t> WorldWords(const World& world) {
  fingerprint::WordList list;
  fingerprint::AddWorld(list, world);
  return list.words;
}

}  // namespace ovoid
