/*
 * Tests the contact bookkeeping of a moving body, calling the functions directly instead of
 * through a run. NewHit makes a zeroed contact and InitHit fills it and derives its stop and slide
 * points. InsertHit keeps only a strictly nearer contact, one per phase, gives each pass-through
 * contact a record of its own and drops a solid contact that repeats an earlier record's.
 * RemoveHit re-elects the nearest, and FreePass and FreePassList hand records and contacts back to
 * the body for reuse. InsertHit reads the world's pass number and phase, so the fixture and
 * several tests set both by hand.
 */
#include "core/contacts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/poison.h"
#include "core/registry.h"
#include "core/rules.h"
#include "test_world.h"

namespace ovoid {
namespace {

// A mover (object 1) and an obstacle (object 2) under a solid ellipsoid rule, a
// pass-through ellipsoid rule and a solid mesh rule.
class ContactsTest : public WorldTest {
 protected:
  ContactsTest() {
    SetCollisions(world, 1, 2, 1, 1, 1);
    SetCollisions(world, 1, 2, 1, 5, 1);
    SetCollisions(world, 1, 2, 2, 2, 1);
    // The three rules are taken from ruleList in the order the calls above made them: solid,
    // pass-through, then mesh.
    solid = world.ruleList.head;
    passThrough = solid->link.next;
    meshRule = passThrough->link.next;
    NewCollObj(world, 1, 1);
    NewCollObj(world, 2, 2);
    mover = world.objectTable[1]->body;
    other = world.objectTable[2]->body;
    // NewPass stamps records with this pass number, and InitHit copies this phase into each
    // contact, so every Hit() contact is phase 2 unless a test changes world.phase first.
    world.passNumber = 1;
    world.phase = 2;
  }

  // Only the rule, the time and the hit position vary between tests; the normal points up and the
  // other vectors stay zero.
  CollHit* Hit(CollRule* rule, float toi, Vec3 at = {}) {
    CollHit* hit = NewHit(*mover, rule->dstKind);
    InitHit(world, *hit, rule, other, Vec3{}, Vec3{}, at, Vec3{0, 1, 0}, Vec3{}, toi);
    return hit;
  }

  // An earlier record of this run whose nearest contact lies at `at`.
  CollPass* EarlierRecord(CollRule* rule, Vec3 at) {
    // Later NewPass calls append after this record, so it stops being the newest, which is what
    // the duplicate check looks at.
    CollPass* pass = NewPass(world, *mover);
    InsertHit(world, *pass, Hit(rule, 0.5f, at));
    return pass;
  }

  // Hits and Passes flatten the intrusive lists in link order, so tests can compare both
  // membership and order.
  static std::vector<CollHit*> Hits(const CollPass& pass) {
    std::vector<CollHit*> hits;
    for (CollHit* h = pass.hits.head; h != nullptr; h = h->link.next) hits.push_back(h);
    return hits;
  }

  std::vector<CollPass*> Passes() {
    std::vector<CollPass*> passes;
    for (CollPass* p = mover->passes.head; p != nullptr; p = p->link.next) passes.push_back(p);
    return passes;
  }

  CollRule* solid = nullptr;
  CollRule* passThrough = nullptr;
  CollRule* meshRule = nullptr;
  CollBody* mover = nullptr;
  CollBody* other = nullptr;
};

// Until it is inserted, a new contact belongs to the caller, so the test deletes it itself.
TEST_F(ContactsTest, NewHitIsZeroedExceptKind) {
  for (int16_t kind : {int16_t{1}, int16_t{2}}) {
    CollHit* hit = NewHit(*mover, kind);
    EXPECT_EQ(hit->kind, kind);
    EXPECT_EQ(hit->phase, 0);
    EXPECT_EQ(hit->rule, nullptr);
    EXPECT_EQ(hit->other, nullptr);
    EXPECT_EQ(hit->owner, nullptr);
    EXPECT_EQ(hit->toi, 0.0);
    EXPECT_EQ(hit->triIndex, 0);
    EXPECT_EQ(hit->hitPos.x, 0.0f);
    EXPECT_EQ(hit->link.next, nullptr);
    delete hit;
  }
}

// Worked slide point: (hitPos - centre) = (0, -1, 0), plus motionEnd (10, 0, 4), gives (10, -1,
// 4). Phase, rule, other, normal, offset and time are copied as given.
TEST_F(ContactsTest, InitHitDerivesStopPositionAndSlidePoint) {
  world.phase = 1;
  CollHit* hit = NewHit(*mover, 2);
  InitHit(world, *hit, meshRule, other, /*motionEnd=*/Vec3{10, 0, 4}, /*centre=*/Vec3{2, 3, 4},
          /*hitPos=*/Vec3{2, 2, 4}, /*hitNormal=*/Vec3{0, 1, 0}, /*shapeOffset=*/Vec3{0, 1, 0},
          0.1f);
  EXPECT_EQ(hit->phase, 1);
  EXPECT_EQ(hit->rule, meshRule);
  EXPECT_EQ(hit->other, other);
  EXPECT_EQ(hit->kind, 2);
  EXPECT_EQ(hit->stopPos.y, 2.0f);
  EXPECT_EQ(hit->stopPos.x, 2.0f);
  // (hitPos - centre) + motionEnd
  EXPECT_EQ(hit->slidePoint.x, 10.0f);
  EXPECT_EQ(hit->slidePoint.y, -1.0f);
  EXPECT_EQ(hit->slidePoint.z, 4.0f);
  EXPECT_EQ(hit->shapeOffset.y, 1.0f);
  EXPECT_EQ(hit->hitNormal.y, 1.0f);
  // The float 0.1f widened to double differs from the double 0.1, so this checks that no decimal
  // round trip happens.
  EXPECT_EQ(hit->toi, static_cast<double>(0.1f)) << "widened, not re-rounded";
  delete hit;
}

TEST_F(ContactsTest, SlidePointIsFormedFromTheDifferenceFirst) {
  // (hitPos - centre) + motionEnd and hitPos + (motionEnd - centre) round differently here.
  CollHit* hit = NewHit(*mover, 1);
  // Traced in float: 1e8+8 - 1e8 is exactly 8, plus 1 gives 9. The other order gives 1 - 1e8,
  // which rounds to -1e8 at a float spacing of 8, and then 8.
  InitHit(world, *hit, solid, other, Vec3{1.0f, 0, 0}, Vec3{1e8f, 0, 0}, Vec3{1e8f + 8, 0, 0},
          Vec3{}, Vec3{}, 0.0f);
  EXPECT_EQ(hit->slidePoint.x, 9.0f);
  delete hit;
}

// Into an empty record the first solid contact is both the only entry and the nearest, and its
// owner is set to that record.
TEST_F(ContactsTest, FirstContactBecomesTheNearest) {
  CollPass* pass = NewPass(world, *mover);
  CollHit* hit = Hit(solid, 0.5f);
  InsertHit(world, *pass, hit);
  EXPECT_EQ(pass->nearest, hit);
  EXPECT_EQ(hit->owner, pass);
  EXPECT_EQ(Hits(*pass), std::vector<CollHit*>{hit});
}

// A contact has to be strictly nearer than the record's current nearest, whatever its phase. The
// equal-time pass-through contact is not nearer, so no record is made for it, as the final check
// on Passes shows.
TEST_F(ContactsTest, ContactsNotStrictlyNearerAreDropped) {
  CollPass* pass = NewPass(world, *mover);
  CollHit* first = Hit(solid, 0.5f);
  InsertHit(world, *pass, first);
  InsertHit(world, *pass, Hit(solid, 0.5f));        // equal time loses
  InsertHit(world, *pass, Hit(solid, 0.75f));       // later loses
  InsertHit(world, *pass, Hit(passThrough, 0.5f));  // so does a pass-through contact
  world.phase = 1;
  InsertHit(world, *pass, Hit(meshRule, 0.5f));  // and one of the other phase
  EXPECT_EQ(pass->nearest, first);
  EXPECT_EQ(Hits(*pass), std::vector<CollHit*>{first});
  EXPECT_EQ(Passes(), std::vector<CollPass*>{pass});
}

TEST_F(ContactsTest, NearerContactReplacesItsOwnPhaseOnly) {
  CollPass* pass = NewPass(world, *mover);
  world.phase = 1;
  CollHit* mesh = Hit(meshRule, 0.5f);
  InsertHit(world, *pass, mesh);
  world.phase = 2;
  CollHit* ellip = Hit(solid, 0.4f);
  InsertHit(world, *pass, ellip);
  EXPECT_EQ(pass->nearest, ellip);
  EXPECT_EQ(Hits(*pass), (std::vector<CollHit*>{mesh, ellip})) << "phase 1 contact stays";

  CollHit* nearerEllip = Hit(solid, 0.3f);
  InsertHit(world, *pass, nearerEllip);
  EXPECT_EQ(pass->nearest, nearerEllip);
  EXPECT_EQ(Hits(*pass), (std::vector<CollHit*>{mesh, nearerEllip}));

  world.phase = 1;
  CollHit* nearerMesh = Hit(meshRule, 0.2f);
  InsertHit(world, *pass, nearerMesh);
  EXPECT_EQ(pass->nearest, nearerMesh);
  EXPECT_EQ(Hits(*pass), (std::vector<CollHit*>{nearerEllip, nearerMesh}));
}

// A pass-through contact never competes with the mover's own contacts. It gets a new record,
// stamped with the current pass and body, linked just before the newest, so the newest stays the
// list's tail.
TEST_F(ContactsTest, PassThroughContactGetsARecordJustBeforeTheNewest) {
  CollPass* earlier = EarlierRecord(solid, Vec3{50, 0, 0});
  world.passNumber = 2;
  CollPass* pass = NewPass(world, *mover);
  CollHit* wall = Hit(solid, 0.5f);
  InsertHit(world, *pass, wall);

  CollHit* trigger = Hit(passThrough, 0.3f);
  InsertHit(world, *pass, trigger);
  std::vector<CollPass*> passes = Passes();
  ASSERT_EQ(passes.size(), 3u);
  EXPECT_EQ(passes[0], earlier);
  EXPECT_EQ(passes[2], pass);
  CollPass* record = passes[1];
  EXPECT_EQ(record->nearest, trigger);
  EXPECT_EQ(Hits(*record), std::vector<CollHit*>{trigger});
  EXPECT_EQ(trigger->owner, record);
  EXPECT_EQ(record->passNo, 2);
  EXPECT_EQ(record->body, mover);
  EXPECT_EQ(pass->nearest, wall) << "the mover is not stopped by the trigger";
  EXPECT_EQ(Hits(*pass), std::vector<CollHit*>{wall});

  // A second one goes just before the newest too, after the first.
  CollHit* trigger2 = Hit(passThrough, 0.1f);
  InsertHit(world, *pass, trigger2);
  passes = Passes();
  ASSERT_EQ(passes.size(), 4u);
  EXPECT_EQ(passes[1], record);
  EXPECT_EQ(passes[2]->nearest, trigger2);
  EXPECT_EQ(mover->passes.tail, pass);
}

// Even when the newest record is empty the pass-through record goes before it, and the newest
// stays empty with no nearest.
TEST_F(ContactsTest, PassThroughIntoAnEmptyRecord) {
  CollPass* pass = NewPass(world, *mover);
  InsertHit(world, *pass, Hit(passThrough, 0.9f));
  ASSERT_EQ(Passes().size(), 2u);
  EXPECT_EQ(pass->nearest, nullptr);
  EXPECT_EQ(mover->passes.tail, pass);
  EXPECT_NE(mover->passes.head->nearest, nullptr);
}

// The smallest float x whose square, formed in double, is not below 0.1.
float SmallestKeptDistance() {
  // Start near sqrt(0.1), step down until the double square falls below 0.1, then step up until it
  // does not, which gives the boundary float.
  float x = static_cast<float>(std::sqrt(0.1));
  while (static_cast<double>(x) * x >= 0.1) x = std::nextafter(x, 0.0f);
  while (static_cast<double>(x) * x < 0.1) x = std::nextafter(x, 1.0f);
  return x;
}

// A solid contact is dropped when its squared distance to an earlier record's nearest contact,
// summed in double, is below 0.1. The earlier contact sits at the origin, so `kept` marks the
// exact edge.
TEST_F(ContactsTest, DuplicateOfAnEarlierSolidContactIsDropped) {
  const float kept = SmallestKeptDistance();
  struct Case {
    const char* name;
    Vec3 at;
    bool keptWanted;
  };
  const Case cases[] = {
      {"same point", {0, 0, 0}, false},
      {"squared distance 0.099", {static_cast<float>(std::sqrt(0.099)), 0, 0}, false},
      {"just below 0.1", {std::nextafter(kept, 0.0f), 0, 0}, false},
      {"at 0.1", {kept, 0, 0}, true},
      // Just below 0.1 in double; summed in float it would round up to 0.1 and be kept.
      {"just below 0.1 over two axes", {0.316227734f, 0.000136999995f, 0}, false},
      {"0.1 over three axes", {0.1f, 0.3f, 0.0f}, true},
      {"far", {0, -3, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty pass list: an earlier record at the origin, then a fresh
    // newest record.
    FreePassList(mover->passes);
    EarlierRecord(solid, Vec3{0, 0, 0});
    CollPass* pass = NewPass(world, *mover);
    InsertHit(world, *pass, Hit(solid, 0.5f, c.at));
    EXPECT_EQ(pass->nearest != nullptr, c.keptWanted);
  }
}

// The match at (5, 5, 5.2) is squared distance 0.04 from the head record, two records back, so
// every earlier record is searched. Contacts in the newest record are not compared: `same`
// replaces `first` only because its time is smaller.
TEST_F(ContactsTest, DuplicateTestWalksEveryEarlierRecordButNotTheNewest) {
  EarlierRecord(solid, Vec3{5, 5, 5});
  EarlierRecord(solid, Vec3{0, 0, 0});
  CollPass* pass = NewPass(world, *mover);
  InsertHit(world, *pass, Hit(solid, 0.5f, Vec3{5, 5, 5.2f}));
  EXPECT_EQ(pass->nearest, nullptr) << "matched the head record, two back";

  CollHit* first = Hit(solid, 0.5f, Vec3{9, 9, 9});
  InsertHit(world, *pass, first);
  CollHit* same = Hit(solid, 0.25f, Vec3{9, 9, 9});
  InsertHit(world, *pass, same);
  EXPECT_EQ(pass->nearest, same) << "the newest record's own contact is no duplicate";
}

TEST_F(ContactsTest, SolidContactNextToAPassThroughContactIsKept) {
  // A trigger volume just in front of a wall: the trigger's record must not hide the wall.
  CollPass* pass = NewPass(world, *mover);
  // The trigger's contact is 0.1 from the wall's, a squared distance of 0.01, which would count as
  // a duplicate if pass-through records were searched.
  InsertHit(world, *pass, Hit(passThrough, 0.4f, Vec3{1, 0, 0}));
  ASSERT_EQ(Passes().size(), 2u);
  CollHit* wall = Hit(solid, 0.5f, Vec3{1.1f, 0, 0});
  InsertHit(world, *pass, wall);
  EXPECT_EQ(pass->nearest, wall);

  // A solid earlier contact at the same place still counts.
  world.passNumber = 2;
  CollPass* next = NewPass(world, *mover);
  InsertHit(world, *next, Hit(solid, 0.5f, Vec3{1.1f, 0, 0}));
  EXPECT_EQ(next->nearest, nullptr);
}

TEST_F(ContactsTest, RemoveHitElectsTheNearestRemaining) {
  CollPass* pass = NewPass(world, *mover);
  // Appending directly skips InsertHit's one-per-phase filtering, so several contacts of one phase
  // can sit in one record for RemoveHit to choose from.
  auto add = [&](float toi) {
    CollHit* h = Hit(solid, toi);
    ListAppend(h, pass->hits);
    h->owner = pass;
    return h;
  };
  CollHit* a = add(0.5f);
  CollHit* b = add(0.1f);
  CollHit* c = add(0.3f);
  CollHit* d = add(0.3f);
  CollHit* e = add(0.7f);
  pass->nearest = b;

  // Only removing the nearest makes RemoveHit rescan. It picks the smallest time and, on a tie,
  // the first in list order; when nothing is left, nearest is null.
  RemoveHit(*pass, e);  // not the nearest: the nearest stays
  EXPECT_EQ(pass->nearest, b);
  RemoveHit(*pass, b);
  EXPECT_EQ(pass->nearest, c) << "first of the equal minima";
  EXPECT_EQ(Hits(*pass), (std::vector<CollHit*>{a, c, d}));
  RemoveHit(*pass, c);
  EXPECT_EQ(pass->nearest, d);
  RemoveHit(*pass, d);
  EXPECT_EQ(pass->nearest, a);
  RemoveHit(*pass, a);
  EXPECT_EQ(pass->nearest, nullptr);
  EXPECT_EQ(pass->hits.head, nullptr);
}

TEST_F(ContactsTest, NewPassAndFreePass) {
  world.passNumber = 7;
  CollPass* first = NewPass(world, *mover);
  CollPass* second = NewPass(world, *mover);
  EXPECT_EQ(first->passNo, 7);
  EXPECT_EQ(first->body, mover);
  EXPECT_EQ(first->nearest, nullptr);
  EXPECT_EQ(mover->passes.tail, second);
  InsertHit(world, *first, Hit(solid, 0.5f));
  // This second contact was never inserted, yet FreePass frees it along with the record's other
  // contacts.
  ListAppend(Hit(solid, 0.9f), first->hits);

  FreePass(mover->passes, first);  // frees its two contacts with it
  EXPECT_EQ(Passes(), std::vector<CollPass*>{second});
  EXPECT_EQ(second->link.prev, nullptr);

  mover->prevPasses = mover->passes;
  mover->passes = {};
  InsertHit(world, *second, Hit(solid, 0.5f));
  // FreePass unlinks from whichever list it is given, here prevPasses, and clears that list's head
  // and tail when the last record leaves.
  FreePass(mover->prevPasses, second);
  EXPECT_EQ(mover->prevPasses.head, nullptr);
  EXPECT_EQ(mover->prevPasses.tail, nullptr);
}

// Freed records and contacts go to the body's spare lists and are poisoned under ASan. The next
// NewHit or NewPass takes them back zeroed.
TEST_F(ContactsTest, FreedRecordsAndContactsAreKeptForTheBodyAFewAtMost) {
  CollPass* record = NewPass(world, *mover);
  CollHit* hit = Hit(solid, 0.5f);
  InsertHit(world, *record, hit);
  FreePass(mover->passes, record);
#ifdef OVOID_ASAN
  // Kept, but as unusable as freed memory to a stale pointer.
  EXPECT_TRUE(__asan_address_is_poisoned(&hit->toi));
  EXPECT_TRUE(__asan_address_is_poisoned(&record->passNo));
#endif
  // Taken again, and zeroed as new ones are.
  EXPECT_EQ(NewHit(*mover, 2), hit);
  EXPECT_EQ(hit->kind, 2);
  EXPECT_EQ(hit->toi, 0.0);
  EXPECT_EQ(hit->owner, nullptr);
  EXPECT_EQ(NewPass(world, *mover), record);
  EXPECT_EQ(record->hits.head, nullptr);
  EXPECT_EQ(record->nearest, nullptr);
  // The contact is linked back into the record by hand, so FreePassList below returns it to the
  // spares as well.
  ListAppend(hit, record->hits);
  hit->owner = record;

  // A long run's records do not stay with the body beyond a few.
  for (int i = 0; i < 100; ++i) NewPass(world, *mover);
  FreePassList(mover->passes);
  // After 101 records are freed, at most 16 spares stay with the body. spareCount covers both
  // kinds: here the kept records plus the single contact.
  EXPECT_LE(mover->spareCount, 16u);
  uint32_t kept = 0;
  for (CollPass* p = mover->sparePasses; p != nullptr;) {
    // Spare records stay poisoned, so each is unpoisoned just long enough to read its next link.
    OVOID_UNPOISON(p, sizeof(CollPass));
    CollPass* next = p->link.next;
    OVOID_POISON(p, sizeof(CollPass));
    ++kept;
    p = next;
  }
  EXPECT_EQ(kept + (mover->spareHits != nullptr ? 1u : 0u), mover->spareCount);
}

}  // namespace
}  // namespace ovoid
