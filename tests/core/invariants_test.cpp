/*
 * Tests CheckInvariants, which returns empty text for a consistent world and otherwise a message
 * naming the broken invariant. The fixture fills every structure the check walks by using only
 * library operations. These are the object and body lists, the active and active-body lists, the
 * per-type membership lists, the pass records and contacts left by a run, and a ray result. One
 * test breaks each structure in turn, expects its message and restores it. Another replays
 * operations that free, replace or reshuffle records and checks the world after each one.
 */
#include "core/invariants.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/contacts.h"
#include "core/frame.h"
#include "core/registry.h"
#include "core/rules.h"
#include "core/run.h"
#include "mesh/mesh_shape.h"
#include "motion/ray.h"
#include "motion/update.h"
#include "test_world.h"

namespace ovoid {
namespace {

// Objects 1 and 2 (type 1, ellipsoids, active): 1 runs into 2 and keeps a contact. Object 3
// (type 2, a one-triangle mesh) is active, object 4 (type 1, an ellipsoid) is not. A ray hit 2.
class InvariantsTest : public WorldTest {
 protected:
  InvariantsTest() {
    SetCollisions(world, 1, 1, 1, 2, 1);
    SetCollisions(world, 1, 2, 2, 2, 1);
    for (uint32_t n : {1u, 2u, 4u}) {
      NewCollObj(world, n, 1);
      AddObjShape(world, n, kEllipsoid);
    }
    NewCollObj(world, 3, 2);
    AddObjShape(world, 3, kMesh);
    AddMeshTri(world, 3, Vec3{-50, -5, -50}, Vec3{-50, -5, 50}, Vec3{50, -5, 0});
    for (uint32_t n : {1u, 2u, 3u}) ActivateObj(world, n);
    // Object 2 is placed with mode 1, without sweeping, and object 1 then moves with mode 0 from
    // the origin to x = 10, across object 2, so the run leaves a contact in its records.
    UpdateObj(world, 2, 5, 0, 0, 1);
    UpdateObj(world, 1, 10, 0, 0, 0);
    RunCollision(world);
    // The ray runs straight down through object 2 at x = 5, so rayRecord holds a hit body that a
    // case can corrupt.
    RayIntersectObject(world, 2, kEllipsoid, Vec3{5, 10, 0}, Vec3{5, -10, 0});
  }

  // Every object here has exactly one shape, so the head of the shape list is that shape.
  CollShape& Shape(uint32_t number) { return *Body(number).shapes.head; }
};

TEST_F(InvariantsTest, TheSceneHoldsEveryInvariant) {
  // These are preconditions for the corruption cases that reach into the contact and the ray
  // result.
  ASSERT_NE(Body(1).passes.head->nearest, nullptr) << "the scene needs a contact";
  ASSERT_NE(world.rayRecord->hitBody, nullptr) << "the scene needs a ray hit";
  EXPECT_EQ(CheckInvariants(world), "");
}

// Each case breaks one invariant, expects the text that names it, and puts the world back
// so that the stop at the end frees it cleanly.
struct Corruption {
  const char* name;
  // The undo captures whatever it needs to put back, because every case runs against the same
  // fixture world and the final check needs it restored.
  std::function<std::function<void()>(World&, InvariantsTest&)> apply;  // returns the undo
  const char* expected;
};

TEST_F(InvariantsTest, EachCorruptionIsNamed) {
  // A static body is a valid address that appears on no list, so the check must treat a pointer to
  // it like a pointer to a freed body.
  static CollBody gone;       // stands for a freed body
  static ActiveLink nowhere;  // a link on no list
  auto body = [this](uint32_t n) -> CollBody& { return Body(n); };
  auto shape = [this](uint32_t n) -> CollShape& { return Shape(n); };
  // Each case breaks exactly one invariant, so the message the check returns is the one for that
  // invariant.
  const Corruption cases[] = {
      {"object missing from its table slot",
       [&](World& w, InvariantsTest&) {
         CollObj* obj = w.objectTable[2];
         w.objectTable[2] = nullptr;
         return std::function<void()>([&w, obj] { w.objectTable[2] = obj; });
       },
       "objectList: object 2 is not objectTable[2]"},
      {"object list tail not at the end",
       [&](World& w, InvariantsTest&) {
         CollObj* tail = w.objectList.tail;
         w.objectList.tail = w.objectList.head;
         return std::function<void()>([&w, tail] { w.objectList.tail = tail; });
       },
       "objectList: the walk ends at record 4, which is not the tail"},
      {"broken back link",
       [&](World& w, InvariantsTest&) {
         CollBody* second = w.bodyList.head->link.next;
         second->link.prev = nullptr;
         return std::function<void()>([&w, second] { second->link.prev = w.bodyList.head; });
       },
       "bodyList: record 1's successor does not point back to it"},
      {"stray body",
       [&](World& w, InvariantsTest&) {
         // Number 7 matches no object, so this body is on bodyList with no object owning it.
         static CollBody stray;
         stray.number = 7;
         ListAppend(&stray, w.bodyList);
         return std::function<void()>([&w] { ListRemove(&stray, w.bodyList); });
       },
       "bodyList: body 7 is no object's body (stray)"},
      {"active body off the collision stack",
       [&](World& w, InvariantsTest&) {
         // Object 1 is left out of both activeList and activeTable while its body still counts as
         // active.
         ActiveLink* link = w.activeTable[1];
         ListRemove(link, w.activeList);
         w.activeTable[1] = nullptr;
         return std::function<void()>([&w, link] {
           ListAppend(link, w.activeList);
           w.activeTable[1] = link;
         });
       },
       "object 1 is off the collision stack but its body is active"},
      {"stack cursor on no list",
       [&](World& w, InvariantsTest&) {
         // A null cursor is valid, so the undo resets it to null instead of to any saved value.
         w.stackCursor = &nowhere;
         return std::function<void()>([&w] { w.stackCursor = nullptr; });
       },
       "stackCursor is neither null nor a link of activeList"},
      {"active body missing from activeBodyList",
       [&](World& w, InvariantsTest&) {
         // Bodies 1, 2 and 3 are active, so with body 2's link gone the list is one short.
         ActiveBodyLink* link = body(2).activeBody;
         ListRemove(link, w.activeBodyList);
         return std::function<void()>([&w, link] { ListAppend(link, w.activeBodyList); });
       },
       "activeBodyList holds 2 links, 3 bodies are active"},
      {"membership entry unlinked",
       [&](World& w, InvariantsTest&) {
         // Object 3's mesh shape is the only entry in the kMesh list of type 2; unlinking it
         // leaves the lists one entry short of the shapes of active bodies.
         TypeMember* member = shape(3).member;
         ListRemove(member, MemberList(w, kMesh, 2));
         return std::function<void()>(
             [&w, member] { ListAppend(member, MemberList(w, kMesh, 2)); });
       },
       "the membership lists hold 2 entries, active bodies 3 shapes"},
      {"membership entry in another type's list",
       [&](World& w, InvariantsTest&) {
         // The entry still records type 1, so the message names both the list it sits in, (1, 3),
         // and the entry's own kind and type.
         TypeMember* member = shape(1).member;
         ListRemove(member, MemberList(w, kEllipsoid, 1));
         ListAppend(member, MemberList(w, kEllipsoid, 3));
         return std::function<void()>([&w, member] {
           ListRemove(member, MemberList(w, kEllipsoid, 3));
           ListAppend(member, MemberList(w, kEllipsoid, 1));
         });
       },
       "memberList(1, 3): an entry of body 1, kind 1, type 1"},
      {"inactive body with a membership entry",
       [&](World& w, InvariantsTest&) {
         // Object 4 was never activated. A static entry is made to claim its shape and linked into
         // type 1's list, and the undo also clears the shape's back pointer.
         static TypeMember member;
         member.shape = &shape(4);
         member.body = &body(4);
         member.typeId = 1;
         shape(4).member = &member;
         ListAppend(&member, MemberList(w, kEllipsoid, 1));
         return std::function<void()>([&w, this] {
           ListRemove(&member, MemberList(w, kEllipsoid, 1));
           Shape(4).member = nullptr;
         });
       },
       "inactive body 4: a shape with a membership entry"},
      {"pass record of another body",
       [&](World&, InvariantsTest&) {
         CollPass* pass = body(1).passes.head;
         pass->body = &body(2);
         return std::function<void()>([pass, this] { pass->body = &Body(1); });
       },
       "body 1: passes record 1 belongs to another body"},
      {"earlier record without a nearest contact",
       [&](World&, InvariantsTest&) {
         // The run left object 1's head record as an earlier record holding its contact, and any
         // record but the newest must have a nearest contact.
         CollPass* pass = body(1).passes.head;
         CollHit* nearest = pass->nearest;
         pass->nearest = nullptr;
         return std::function<void()>([pass, nearest] { pass->nearest = nearest; });
       },
       "body 1: pass record 1 (pass 1) is not the newest and has no nearest contact"},
      {"contact owned by another record",
       [&](World&, InvariantsTest&) {
         CollHit* hit = body(1).passes.head->nearest;
         // The tail is object 1's newest record, a different record from the head that holds the
         // contact.
         hit->owner = body(1).passes.tail;
         return std::function<void()>([hit, this] { hit->owner = Body(1).passes.head; });
       },
       "body 1: a contact of passes record 1 names another owner"},
      {"contact names a freed body",
       [&](World&, InvariantsTest&) {
         CollHit* hit = body(1).passes.head->nearest;
         CollBody* other = hit->other;
         hit->other = &gone;
         return std::function<void()>([hit, other] { hit->other = other; });
       },
       "body 1: a contact of passes record 1 names a body that no longer exists"},
      {"ray result names a freed body",
       [&](World& w, InvariantsTest&) {
         CollBody* hitBody = w.rayRecord->hitBody;
         w.rayRecord->hitBody = &gone;
         return std::function<void()>([&w, hitBody] { w.rayRecord->hitBody = hitBody; });
       },
       "the ray record's hitBody is a body that no longer exists"},
  };
  for (const Corruption& c : cases) {
    SCOPED_TRACE(c.name);
    const std::function<void()> undo = c.apply(world, *this);
    EXPECT_EQ(CheckInvariants(world), c.expected);
    undo();
    ASSERT_EQ(CheckInvariants(world), "") << "the undo left the world broken";
  }
}

// The library's own operations, including the ones that let go of records, keep them.
TEST_F(InvariantsTest, OperationsThatLetGoKeepEveryInvariant) {
  // The steps run in order on the one world, each starting from what the previous one left, and
  // the comma operator runs both calls of a step before it is checked. The last check confirms
  // that stopping leaves the world consistent.
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"stack walk", [&] { ResetCollisionStack(world), PeekCollisionStack(world); }},
      {"free the cursor's object", [&] { FreeObj(world, 2); }},
      {"deactivate the mover", [&] { DeActivateObj(world, 1); }},
      {"reactivate", [&] { ActivateObj(world, 1), ActivateObj(world, 4); }},
      {"replace an active object", [&] { NewCollObj(world, 3, 1); }},
      {"place without collision", [&] { UpdateObj(world, 1, 0, 0, 0, 1); }},
      {"run again", [&] { UpdateObj(world, 1, -3, 0, 0, 0), RunCollision(world); }},
      {"stop", [&] { StopCollision(world); }},
  };
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    step();
    EXPECT_EQ(CheckInvariants(world), "");
  }
}

}  // namespace
}  // namespace ovoid
