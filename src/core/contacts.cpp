#include "core/contacts.h"

#include <cmath>
#include <new>

#include "core/poison.h"

namespace ovoid {

namespace {

// Records and contacts a body no longer needs wait, a few at most, for its next ones, so
// that a steady state allocates nothing. A spare's memory is poisoned for AddressSanitizer
// like freed memory.
constexpr uint32_t kMaxSpares = 16;

template <class T>
void Poison(T* p) {
  OVOID_POISON(p, sizeof(T));
}
template <class T>
void Unpoison(T* p) {
  OVOID_UNPOISON(p, sizeof(T));
}

template <class T>
void Retire(CollBody* body, T* item, T* CollBody::*spares) {
  if (body == nullptr || body->spareCount >= kMaxSpares) {
    delete item;
    return;
  }
  item->link.next = body->*spares;
  body->*spares = item;
  ++body->spareCount;
  Poison(item);
}
void Retire(CollBody* body, CollHit* hit) {
  Retire(body, hit, &CollBody::spareHits);
}
void Retire(CollBody* body, CollPass* pass) {
  Retire(body, pass, &CollBody::sparePasses);
}

template <class T>
T* Reuse(CollBody& body, T*& spares) {
  T* item = spares;
  if (item == nullptr) return new (std::nothrow) T{};
  Unpoison(item);
  spares = item->link.next;
  --body.spareCount;
  *item = T{};
  return item;
}

template <class T>
void FreeChain(T*& spares) {
  while (T* item = spares) {
    Unpoison(item);
    spares = item->link.next;
    delete item;
  }
}

}  // namespace

CollHit* NewHit(CollBody& body, int16_t kind) {
  CollHit* hit = Reuse(body, body.spareHits);
  if (hit != nullptr) hit->kind = kind;
  return hit;
}

void FreeSpares(CollBody& body) {
  FreeChain(body.spareHits);
  FreeChain(body.sparePasses);
  body.spareCount = 0;
}

void InitHit(const World& world, CollHit& hit, CollRule* rule, CollBody* other, Vec3 motionEnd,
             Vec3 centre, Vec3 hitPos, Vec3 hitNormal, Vec3 shapeOffset, float toi) {
  hit.phase = world.phase;
  hit.rule = rule;
  hit.other = other;
  hit.centre = centre;
  hit.stopPos = Vec3Sub(centre, shapeOffset);
  hit.hitPos = hitPos;
  hit.hitNormal = hitNormal;
  hit.slidePoint = Vec3Add(Vec3Sub(hitPos, centre), motionEnd);
  hit.shapeOffset = shapeOffset;
  hit.toi = static_cast<double>(toi);
}

namespace {

double DistanceSq(Vec3 a, Vec3 b) {
  const double dx = static_cast<double>(a.x) - b.x;
  const double dy = static_cast<double>(a.y) - b.y;
  const double dz = static_cast<double>(a.z) - b.z;
  return dx * dx + dy * dy + dz * dz;
}

bool IsPassThrough(const CollHit& hit) {
  return hit.rule != nullptr && IsPassThroughRule(*hit.rule);
}

}  // namespace

void InsertHit(World& world, CollPass& pass, CollHit* hit) {
  if (hit == nullptr) {
    pass.lostContact = 1;
    return;
  }
  // Nearer test: equal times lose.
  if (!HitIsFinite(*hit) || (pass.nearest != nullptr && !(hit->toi < pass.nearest->toi))) {
    Retire(pass.body, hit);
    return;
  }
  CollBody& body = *pass.body;
  // A pass-through contact gets a record of its own just before this one, so it is
  // reported without stopping the mover.
  if (IsPassThrough(*hit)) {
    CollPass* record = NewPass(world, body);
    if (record == nullptr) {
      pass.lostContact = 1;
      Retire(pass.body, hit);
      return;
    }
    ListMoveBefore(record, body.passes, &pass);
    record->nearest = hit;
    ListAppend(hit, record->hits);
    hit->owner = record;
    return;
  }
  // Duplicate test: the same solid contact found again in a later pass.
  if (RepeatsEarlierContact(pass, hit->hitPos)) {
    Retire(pass.body, hit);
    return;
  }
  // Phase replacement: a record keeps at most one contact per phase.
  for (CollHit* other = pass.hits.head; other != nullptr;) {
    CollHit* next = other->link.next;
    if (other->phase == world.phase) RemoveHit(pass, other);
    other = next;
  }
  ListAppend(hit, pass.hits);
  hit->owner = &pass;
  pass.nearest = hit;
}

// A contact with a value that is not finite would carry the fault of one body (a NaN it was
// handed, coordinates that overflow) into the results of another: it is never recorded.
bool HitIsFinite(const CollHit& hit) {
  return std::isfinite(hit.toi) && IsFinite(hit.centre) && IsFinite(hit.stopPos) &&
         IsFinite(hit.hitPos) && IsFinite(hit.hitNormal) && IsFinite(hit.slidePoint) &&
         IsFinite(hit.corner1) && IsFinite(hit.corner2) && IsFinite(hit.corner3);
}

// Pass-through contacts are not solid: a trigger just in front of a wall must not hide the
// wall.
bool RepeatsEarlierContact(const CollPass& pass, Vec3 hitPos) {
  for (const CollPass* earlier = pass.link.prev; earlier != nullptr; earlier = earlier->link.prev) {
    const CollHit* seen = earlier->nearest;
    if (seen == nullptr || IsPassThrough(*seen)) continue;
    if (DistanceSq(seen->hitPos, hitPos) < 0.1) return true;
  }
  return false;
}

void RemoveHit(CollPass& pass, CollHit* hit) {
  if (pass.nearest == hit) {
    pass.nearest = nullptr;
    for (CollHit* other = pass.hits.head; other != nullptr; other = other->link.next) {
      if (other == hit) continue;
      if (pass.nearest == nullptr || other->toi < pass.nearest->toi) pass.nearest = other;
    }
  }
  ListRemove(hit, pass.hits);
  Retire(pass.body, hit);
}

CollPass* NewPass(World& world, CollBody& body) {
  CollPass* pass = Reuse(body, body.sparePasses);
  if (pass == nullptr) return nullptr;
  return AppendPass(world, body, pass);
}

CollPass* AppendPass(World& world, CollBody& body, CollPass* pass) {
  pass->passNo = world.passNumber;
  pass->body = &body;
  ListAppend(pass, body.passes);
  return pass;
}

CollPass* TakeOldestPass(List<CollPass>& list) {
  CollPass* pass = list.head;
  if (pass == nullptr) return nullptr;
  ListRemove(pass, list);
  while (pass->hits.head != nullptr) RemoveHit(*pass, pass->hits.head);
  *pass = CollPass{};
  return pass;
}

void FreePass(List<CollPass>& list, CollPass* pass) {
  CollBody* body = pass->body;
  if (body != nullptr) ListRemove(pass, list);
  while (pass->hits.head != nullptr) RemoveHit(*pass, pass->hits.head);
  Retire(body, pass);
}

void FreePassList(List<CollPass>& list) {
  while (list.head != nullptr) FreePass(list, list.head);
}

}  // namespace ovoid
