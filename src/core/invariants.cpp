/*
 * Checks the world's linked structures for consistency and returns the first broken rule as text,
 * or an empty string when all of them hold. CheckInvariants runs the Checker's steps in a fixed
 * order that later steps rely on. Bodies collects and sorts the body pointers that IsBody
 * searches, and Shapes counts the shapes of active bodies for Members. Rules collects the rule
 * pointers that IsRule needs for the contact checks in Passes. Each step walks a list with
 * WalkList and compares list lengths with table counts, so nothing can be listed without being
 * tabled, or tabled without being listed.
 */
#include "core/invariants.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core/dispatch.h"

namespace ovoid {
namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...) {
  // Messages longer than 255 characters are cut short by vsnprintf.
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Walks list from head to tail, checking every link on the way: the head has no
// predecessor, each successor points back, and the walk ends at the tail. With every back
// link checked the walk cannot run in a circle (a record met twice would need two
// predecessors). visit(record) returns an error text or an empty one.
template <class T, class Visit>
std::string WalkList(const List<T>& list, const char* name, unsigned& count, Visit visit) {
  // count ends as the number of records visited; during visit it is the 1-based position of the
  // current record, which the messages quote.
  count = 0;
  // An empty list must have both ends null; a single null end is reported.
  if ((list.head == nullptr) != (list.tail == nullptr)) {
    return Format("%s: head %p but tail %p", name, static_cast<const void*>(list.head),
                  static_cast<const void*>(list.tail));
  }
  if (list.head != nullptr && list.head->link.prev != nullptr) {
    return Format("%s: the head has a predecessor", name);
  }
  for (const T* record = list.head; record != nullptr; record = record->link.next) {
    ++count;
    const T* next = record->link.next;
    // Only the tail may end the walk, so a list whose tail points elsewhere is caught here.
    if (next == nullptr && record != list.tail) {
      return Format("%s: the walk ends at record %u, which is not the tail", name, count);
    }
    if (next != nullptr && next->link.prev != record) {
      return Format("%s: record %u's successor does not point back to it", name, count);
    }
    std::string error = visit(*record);
    if (!error.empty()) return error;
  }
  return {};
}

// The used slots of a table. Called after every operation of a fuzz run, so it is kept
// free of sanitizer checks: it reads the table's own words and follows no pointer.
template <class T>
__attribute__((no_sanitize("address", "undefined"))) unsigned CountUsed(
    const std::array<T*, kMaxObjectNumber + 1>& table) {
  const T* const* slot = table.data();
  unsigned used = 0;
  // Slot 0 is counted too, but callers have already required it to be empty.
  for (unsigned n = 0; n <= kMaxObjectNumber; ++n) used += slot[n] != nullptr ? 1 : 0;
  return used;
}

struct Checker {
  const World& world;
  std::vector<const CollBody*> bodies;  // sorted, for membership tests
  std::vector<const CollRule*> rules;   // sorted

  bool IsBody(const CollBody* body) const {
    return std::binary_search(bodies.begin(), bodies.end(), body);
  }
  bool IsRule(const CollRule* rule) const {
    return std::binary_search(rules.begin(), rules.end(), rule);
  }

  std::string Objects();
  std::string Bodies();
  std::string Activation();
  std::string Shapes(unsigned& activeShapes);
  std::string Members(unsigned activeShapes);
  std::string Rules();
  std::string Passes(const CollBody& body, const List<CollPass>& list, bool currentRun);
  std::string Ray();
};

std::string Checker::Objects() {
  // Numbers start at 1, so slot 0 must stay empty.
  if (world.objectTable[0] != nullptr) return "objectTable[0] is used";
  const unsigned tabled = CountUsed(world.objectTable);
  unsigned listed = 0;
  std::string error = WalkList(world.objectList, "objectList", listed, [&](const CollObj& obj) {
    if (obj.number < 1 || obj.number > static_cast<int32_t>(kMaxObjectNumber)) {
      return Format("objectList: object number %d out of range", obj.number);
    }
    // Each listed object must sit in the slot of its own number, so listed objects hold distinct
    // slots and the equal counts below leave no tabled object unlisted.
    if (world.objectTable[obj.number] != &obj) {
      return Format("objectList: object %d is not objectTable[%d]", obj.number, obj.number);
    }
    if (obj.body == nullptr) return Format("object %d has no body", obj.number);
    return std::string{};
  });
  if (!error.empty()) return error;
  if (listed != tabled) {
    return Format("objectList holds %u objects, objectTable %u", listed, tabled);
  }
  return {};
}

std::string Checker::Bodies() {
  unsigned listed = 0;
  std::string error = WalkList(world.bodyList, "bodyList", listed, [&](const CollBody& body) {
    // Pushed before the tests so that the vector mirrors the list; it is sorted only after the
    // walk succeeds.
    bodies.push_back(&body);
    if (body.number < 1 || body.number > static_cast<int32_t>(kMaxObjectNumber) ||
        world.objectTable[body.number] == nullptr ||
        world.objectTable[body.number]->body != &body) {
      return Format("bodyList: body %d is no object's body (stray)", body.number);
    }
    if (body.typeId < 0 || body.typeId > static_cast<int32_t>(kMaxTypeId)) {
      return Format("body %d: type id %d out of range", body.number, body.typeId);
    }
    return std::string{};
  });
  if (!error.empty()) return error;
  // Sorting by address allows binary_search in IsBody and brings duplicates side by side for
  // adjacent_find.
  std::sort(bodies.begin(), bodies.end());
  if (std::adjacent_find(bodies.begin(), bodies.end()) != bodies.end()) {
    return "bodyList holds a body twice";
  }
  // Together with the stray test above, this ties objects and bodies in both directions.
  for (const CollObj* obj = world.objectList.head; obj != nullptr; obj = obj->link.next) {
    if (!IsBody(obj->body)) return Format("object %d's body is not in bodyList", obj->number);
  }
  return {};
}

std::string Checker::Activation() {
  if (world.activeTable[0] != nullptr) return "activeTable[0] is used";
  const unsigned tabled = CountUsed(world.activeTable);
  unsigned listed = 0;
  // A null cursor needs no check; otherwise the walk of activeList must meet it.
  bool cursorSeen = world.stackCursor == nullptr;
  std::string error = WalkList(world.activeList, "activeList", listed, [&](const ActiveLink& link) {
    if (&link == world.stackCursor) cursorSeen = true;
    const CollObj* obj = link.obj;
    if (obj == nullptr) return std::string("activeList: a link without an object");
    if (obj->number < 1 || obj->number > static_cast<int32_t>(kMaxObjectNumber) ||
        world.objectTable[obj->number] != obj) {
      return std::string("activeList: a link to an object that is not registered");
    }
    // activeTable is indexed by object number and must hold exactly this link.
    if (world.activeTable[obj->number] != &link) {
      return Format("activeList: object %d's link is not activeTable[%d]", obj->number,
                    obj->number);
    }
    return std::string{};
  });
  if (!error.empty()) return error;
  if (listed != tabled) {
    return Format("activeList holds %u links, activeTable %u", listed, tabled);
  }
  if (!cursorSeen) return "stackCursor is neither null nor a link of activeList";

  // An object is on the collision stack exactly when its body is active.
  unsigned activeBodies = 0;
  for (const CollObj* obj = world.objectList.head; obj != nullptr; obj = obj->link.next) {
    const bool stacked = world.activeTable[obj->number] != nullptr;
    const bool active = obj->body->activeBody != nullptr;
    // obj->body is non-null here, because Objects rejected any object without one.
    if (stacked != active) {
      return Format("object %d is %s the collision stack but its body is %s", obj->number,
                    stacked ? "on" : "off", active ? "active" : "inactive");
    }
    if (active) ++activeBodies;
  }
  listed = 0;
  error = WalkList(world.activeBodyList, "activeBodyList", listed, [&](const ActiveBodyLink& link) {
    if (!IsBody(link.body)) return std::string("activeBodyList: a link to no body of bodyList");
    // Each link's body must point back to it, so distinct links name distinct bodies, and the
    // count comparison below finds a missing or extra link.
    if (link.body->activeBody != &link) {
      return Format("activeBodyList: body %d's activeBody is another link", link.body->number);
    }
    return std::string{};
  });
  if (!error.empty()) return error;
  if (listed != activeBodies) {
    return Format("activeBodyList holds %u links, %u bodies are active", listed, activeBodies);
  }
  return {};
}

std::string Checker::Shapes(unsigned& activeShapes) {
  activeShapes = 0;
  // Visits bodies in address order from the sorted vector, not in list order; the first failing
  // body decides the message.
  for (const CollBody* body : bodies) {
    const bool active = body->activeBody != nullptr;
    unsigned count = 0;
    std::string error = WalkList(body->shapes, "shapes", count, [&](const CollShape& shape) {
      if (shape.body != body) return Format("body %d: a shape of another body", body->number);
      if (shape.kind != kEllipsoid && shape.kind != kMesh) {
        return Format("body %d: a shape of kind %d", body->number, shape.kind);
      }
      const TypeMember* member = shape.member;
      // A shape of an inactive body must be outside every membership list; a shape of an active
      // one must own an entry that points back at it, its body and the body's type.
      if (!active) {
        if (member == nullptr) return std::string{};
        return Format("inactive body %d: a shape with a membership entry", body->number);
      }
      if (member == nullptr) {
        return Format("active body %d: a shape without a membership entry", body->number);
      }
      if (member->shape != &shape || member->body != body || member->typeId != body->typeId) {
        return Format("active body %d: a membership entry of another shape, body or type",
                      body->number);
      }
      // Counted only for active bodies; Members compares its total number of entries with this
      // count.
      ++activeShapes;
      return std::string{};
    });
    if (!error.empty()) return error;
  }
  return {};
}

// With every shape of an active body owning its entry (Shapes) and every entry owned by its
// shape, equal counts leave no room for an entry twice or for a stray one.
std::string Checker::Members(unsigned activeShapes) {
  unsigned total = 0;
  // Visits every (kind, type id) list from kEllipsoid to kMesh; the row for a kind is kind - 1.
  for (int kind = kEllipsoid; kind <= kMesh; ++kind) {
    for (int32_t typeId = 0; typeId <= static_cast<int32_t>(kMaxTypeId); ++typeId) {
      const List<TypeMember>& list = world.memberList[kind - 1][typeId];
      unsigned count = 0;
      std::string error = WalkList(list, "memberList", count, [&](const TypeMember& member) {
        const CollShape* shape = member.shape;
        // The ownership test comes first, so shape is known to be non-null before its kind and
        // body are read.
        if (shape == nullptr || shape->member != &member) {
          return Format("memberList(%d, %d): an entry its shape does not own", kind, typeId);
        }
        if (shape->kind != kind || member.typeId != typeId || !IsBody(member.body) ||
            member.body->typeId != typeId || shape->body != member.body) {
          // IsBody guards the body fields, so a stray body pointer is reported as -1 rather than
          // followed.
          return Format("memberList(%d, %d): an entry of body %d, kind %d, type %d", kind, typeId,
                        IsBody(member.body) ? member.body->number : -1, shape->kind,
                        IsBody(member.body) ? member.body->typeId : -1);
        }
        if (member.body->activeBody == nullptr) {
          return Format("memberList(%d, %d): an entry of inactive body %d", kind, typeId,
                        member.body->number);
        }
        return std::string{};
      });
      if (!error.empty()) return error;
      total += count;
    }
  }
  if (total != activeShapes) {
    return Format("the membership lists hold %u entries, active bodies %u shapes", total,
                  activeShapes);
  }
  return {};
}

std::string Checker::Rules() {
  unsigned count = 0;
  std::string error = WalkList(world.ruleList, "ruleList", count, [&](const CollRule& rule) {
    rules.push_back(&rule);
    // All fields are tested in one expression, so the message names the rule's position but not
    // which field failed.
    const bool ok = rule.srcKind == kEllipsoid &&
                    (rule.dstKind == kEllipsoid || rule.dstKind == kMesh) && rule.srcType >= 0 &&
                    rule.srcType <= static_cast<int32_t>(kMaxTypeId) && rule.dstType >= 0 &&
                    rule.dstType <= static_cast<int32_t>(kMaxTypeId) && rule.response >= 1 &&
                    rule.response <= 5 && rule.dynResponse >= 1 && rule.dynResponse <= 3;
    return ok ? std::string{} : Format("ruleList: rule %u has a field out of range", count);
  });
  // Sorted even when a field is out of range, though IsRule is used only after a clean result.
  std::sort(rules.begin(), rules.end());
  return error;
}

std::string Checker::Passes(const CollBody& body, const List<CollPass>& list, bool currentRun) {
  const char* which = currentRun ? "passes" : "prevPasses";
  unsigned count = 0;
  return WalkList(list, which, count, [&](const CollPass& pass) {
    if (pass.body != &body) {
      return Format("body %d: %s record %u belongs to another body", body.number, which, count);
    }
    // Records in prevPasses are exempt: only current-run records other than the tail must have a
    // nearest contact.
    if (currentRun && pass.nearest == nullptr && &pass != list.tail) {
      return Format(
          "body %d: pass record %u (pass %d) is not the newest and has no nearest "
          "contact",
          body.number, count, pass.passNo);
    }
    // A record without a nearest contact passes this test trivially; otherwise its nearest must be
    // found among its own contacts.
    bool nearestSeen = pass.nearest == nullptr;
    unsigned hits = 0;
    std::string error = WalkList(pass.hits, "hits", hits, [&](const CollHit& hit) {
      if (&hit == pass.nearest) nearestSeen = true;
      if (hit.owner != &pass) {
        // count here belongs to the outer walk and gives the record's position, while hits counts
        // contacts.
        return Format("body %d: a contact of %s record %u names another owner", body.number, which,
                      count);
      }
      // A null other is allowed, since a contact's other is cleared when that body is destroyed; a
      // non-null one must still be a live body.
      if (hit.other != nullptr && !IsBody(hit.other)) {
        return Format("body %d: a contact of %s record %u names a body that no longer exists",
                      body.number, which, count);
      }
      if (hit.rule != nullptr && !IsRule(hit.rule)) {
        return Format("body %d: a contact of %s record %u names a rule that no longer exists",
                      body.number, which, count);
      }
      return std::string{};
    });
    if (!error.empty()) return error;
    if (!nearestSeen) {
      return Format("body %d: the nearest contact of %s record %u is not among its contacts",
                    body.number, which, count);
    }
    return std::string{};
  });
}

std::string Checker::Ray() {
  // RayHitBody gives null when there is no ray record, which passes.
  const CollBody* hitBody = RayHitBody(world);
  if (hitBody != nullptr && !IsBody(hitBody)) {
    return "the ray record's hitBody is a body that no longer exists";
  }
  return {};
}

}  // namespace

std::string CheckInvariants(const World& world) {
  // Both pointer vectors start empty and are filled by Bodies and Rules.
  Checker check{world, {}, {}};
  std::string error = check.Objects();
  if (error.empty()) error = check.Bodies();
  if (error.empty()) error = check.Activation();
  unsigned activeShapes = 0;
  if (error.empty()) error = check.Shapes(activeShapes);
  if (error.empty()) error = check.Members(activeShapes);
  if (error.empty()) error = check.Rules();
  // Bodies are visited in address order; each body's current-run records are checked before its
  // previous-run ones.
  for (const CollBody* body : check.bodies) {
    if (!error.empty()) break;
    error = check.Passes(*body, body->passes, true);
    if (error.empty()) error = check.Passes(*body, body->prevPasses, false);
  }
  if (error.empty()) error = check.Ray();
  return error;
}

}  // namespace ovoid
