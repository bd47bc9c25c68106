#include "fuzz_checks.h"

#include <cmath>
#include <cstring>

#include "ellipsoid/ellip_shape.h"
#include "fuzz_codec.h"
#include "mesh/mesh_shape.h"
#include "motion/ray.h"
#include "motion/update.h"

namespace ovoid_fuzz {
namespace {

using namespace ovoid;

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
  void Add(float value) { Add(FloatToBits(value)); }
  void Add(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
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

void AddHit(Hasher& h, const CollHit& hit) {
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

void AddPasses(Hasher& h, const List<CollPass>& list) {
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

void AddShape(Hasher& h, const CollShape& shape) {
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

uint64_t WorldFingerprint(const World& world) {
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

std::string CheckUnswept(const World& world) {
  for (const CollBody* body = world.bodyList.head; body != nullptr; body = body->link.next) {
    const Vec3 at = CurrentPosition(*body);
    const CollPass* newest = body->passes.tail;
    if (newest == nullptr && !Same(at, body->position)) {
      return "body " + std::to_string(body->number) +
             " has no pass record of this run yet stands at " + Text(at) + ", not at its start " +
             Text(body->position) + ": it went to its target unswept";
    }
    if (newest != nullptr && newest->nearest != nullptr && !Same(at, newest->nearest->stopPos)) {
      return "body " + std::to_string(body->number) + " stands at " + Text(at) +
             ", the response's choice for its newest contact, which no pass swept; it "
             "stopped at " +
             Text(newest->nearest->stopPos);
    }
  }
  return {};
}

}  // namespace ovoid_fuzz
