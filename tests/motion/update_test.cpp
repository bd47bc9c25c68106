/*
 * Exercises UpdateObj, PeekObj and CurrentPosition against a fresh world that has object 1
 * registered. UpdateObj takes a mode whose low eight bits choose the behaviour. Mode 0 subtracts
 * the object's gravity from y and raises world.rerunFlag. Mode 1 places the body outright and
 * drops the current run's records. Other modes only move it. The body's current position comes
 * from the newest pass record if there is one, else from the last target; PeekObj keeps reporting
 * that until RunCollision runs again.
 */
#include "motion/update.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/contacts.h"
#include "core/registry.h"
#include "core/run.h"
#include "expect_vec.h"
#include "scene_builders.h"
#include "test_world.h"

namespace ovoid {
namespace {

// Each test starts with object 1 registered and its body cached in body; a test that calls
// NewCollObj again must re-read body, as the mode table does.
class UpdateTest : public WorldTest {
 protected:
  UpdateTest() {
    NewCollObj(world, 1, 0);
    body = world.objectTable[1]->body;
  }

  // Reads the three axes through PeekObj, so it reports what a host would see, not body->target.
  Vec3 Peek(uint32_t number = 1) {
    return Vec3{PeekObj(world, number, 0), PeekObj(world, number, 1), PeekObj(world, number, 2)};
  }

  // Compares the sixteen floats with ==, so -0 and 0 match but a NaN element never matches.
  static void ExpectMatrix(const Matrix4& got, const Matrix4& want) {
    for (int i = 0; i < 16; ++i) EXPECT_EQ(got.m[i], want.m[i]) << "element " << i;
  }

  // A record of the current run holding a contact the response sent to nextTarget.
  void RecordWithContact(Vec3 nextTarget) {
    // NewPass adds a fresh record to body->passes, and the contact becomes that record's nearest,
    // so CurrentPosition will return nextTarget.
    NearestContact(*NewPass(world, *body), 1).nextTarget = nextTarget;
  }

  CollBody* body = nullptr;
};

TEST_F(UpdateTest, NewObjectStandsAtTheOrigin) {
  ExpectVecEq(Peek(), Vec3{0, 0, 0});
}

TEST_F(UpdateTest, ModesByTheirLowEightBits) {
  struct Case {
    const char* name;
    uint32_t mode;
    float gravity;
    Vec3 wantTarget;
    uint8_t wantFlag;
  };
  // Worked numbers: mode 0 with gravity 0.5 and y 10 gives target y 9.5, and gravity -2 gives 12.
  // Modes 256 and 257 keep only their low byte, so they act as 0 and 1.
  const Case cases[] = {
      {"mode 0 applies gravity and asks for a run", 0, 0.5f, {0, 9.5f, 0}, 1},
      {"mode 256 is mode 0", 256, 0.5f, {0, 9.5f, 0}, 1},
      {"mode 1 places without gravity", 1, 0.5f, {0, 10, 0}, 0},
      {"mode 257 is mode 1", 257, 0.5f, {0, 10, 0}, 0},
      {"mode 2 moves without gravity or run", 2, 0.5f, {0, 10, 0}, 0},
      {"mode 255 likewise", 255, 0.5f, {0, 10, 0}, 0},
      {"negative gravity lifts", 0, -2.0f, {0, 12, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewCollObj(world, 1, 0);
    body = world.objectTable[1]->body;
    world.rerunFlag = 0;
    SetObjGravity(world, 1, c.gravity);
    UpdateObj(world, 1, 0, 10, 0, c.mode);
    ExpectVecEq(body->target, c.wantTarget);
    EXPECT_EQ(world.rerunFlag, c.wantFlag);
    // Every mode here moved the body: both placement matrices go to the target.
    const Matrix4 placed = Matrix4Translation(c.wantTarget.x, c.wantTarget.y, c.wantTarget.z);
    ExpectMatrix(body->translationMatrix, placed);
    ExpectMatrix(body->worldMatrix, placed);
    // In placing mode the body's position jumps to the target and the motion matrix is identity.
    // Otherwise the position stays at the origin and the step from the origin equals the target's
    // translation.
    const bool placing = (c.mode & 0xFF) == 1;
    ExpectMatrix(body->motionMatrix, placing ? Matrix4Identity() : placed);
    ExpectVecEq(body->position, placing ? c.wantTarget : Vec3{0, 0, 0});
  }
}

// Gravity meeting a NaN or an infinity gives the same bits on every processor: the host's own
// NaN passed on (quietened, y's before gravity's), and the positive quiet NaN for inf - inf.
TEST_F(UpdateTest, GravityGivesTheSameNaNEverywhere) {
  const float inf = std::numeric_limits<float>::infinity();
  const float signalling = std::bit_cast<float>(0xFF800001u);
  struct Case {
    const char* name;
    float y, gravity;
    uint32_t want;
  };
  const Case cases[] = {
      {"inf - inf", inf, inf, 0x7FC00000u},
      {"-inf - -inf", -inf, -inf, 0x7FC00000u},
      {"y a signalling NaN", signalling, 1.0f, 0xFFC00001u},
      {"gravity a NaN", 3.0f, std::bit_cast<float>(0x7FC00123u), 0x7FC00123u},
      {"both NaNs: y's", std::bit_cast<float>(0x7FC00005u), signalling, 0x7FC00005u},
      {"no NaN", 10.0f, 0.5f, std::bit_cast<uint32_t>(9.5f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Mode 0 is the only mode that applies gravity, so each case sets gravity and updates in mode
    // 0.
    SetObjGravity(world, 1, c.gravity);
    UpdateObj(world, 1, 0, c.y, 0, 0);
    EXPECT_EQ(std::bit_cast<uint32_t>(body->target.y), c.want);
  }
}

// Places at (1,2,3), moves away and places back so that the translation matrix is rebuilt rather
// than merely left as it was.
TEST_F(UpdateTest, ModeZeroToTheCurrentPositionChangesNothing) {
  UpdateObj(world, 1, 1, 2, 3, 1);
  const Matrix4 placed = body->translationMatrix;
  UpdateObj(world, 1, 4, 5, 6, 2);  // moves the matrices away from (1, 2, 3)...
  UpdateObj(world, 1, 1, 2, 3, 1);  // ...and back
  world.rerunFlag = 0;
  // A stale motion matrix shows that a zero step still resets it to identity instead of leaving it
  // untouched.
  body->motionMatrix = Matrix4Translation(9, 9, 9);
  UpdateObj(world, 1, 1, 2, 3, 0);
  EXPECT_EQ(world.rerunFlag, 0);
  ExpectMatrix(body->translationMatrix, placed);
  ExpectMatrix(body->worldMatrix, placed);
  ExpectMatrix(body->motionMatrix, Matrix4Identity());
}

TEST_F(UpdateTest, OnlyExactEqualityIsNoMove) {
  struct Case {
    const char* name;
    Vec3 from;
    Vec3 to;
    uint8_t wantFlag;
  };
  const float nan = std::nanf("");
  // Axes are compared one by one. A NaN axis alone is not treated as a move, but a real difference
  // on any other axis still raises the flag.
  const Case cases[] = {
      {"last bit of z", {1, 2, 3}, {1, 2, std::nextafter(3.0f, 4.0f)}, 1},
      {"minus zero equals zero", {0, 0, 0}, {-0.0f, 0, 0}, 0},
      {"NaN counts as equal", {0, 0, 0}, {nan, 0, 0}, 0},
      {"NaN does not hide another axis", {0, 0, 0}, {nan, 1, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateObj(world, 1, c.from.x, c.from.y, c.from.z, 1);
    world.rerunFlag = 0;
    UpdateObj(world, 1, c.to.x, c.to.y, c.to.z, 0);
    EXPECT_EQ(world.rerunFlag, c.wantFlag);
  }
}

// From (1,2,3) to (4,4,4) the step is (3,2,1). The mode-2 update then starts from the last target
// (4,4,4), so moving to (5,4,4) gives (1,0,0).
TEST_F(UpdateTest, MotionMatrixIsTheStepFromTheCurrentPosition) {
  UpdateObj(world, 1, 1, 2, 3, 1);
  UpdateObj(world, 1, 4, 4, 4, 0);
  ExpectMatrix(body->motionMatrix, Matrix4Translation(3, 2, 1));
  ExpectVecEq(body->position, Vec3{1, 2, 3});
  // With no pass record at all, the current position is the last target.
  UpdateObj(world, 1, 5, 4, 4, 2);
  ExpectVecEq(body->position, Vec3{4, 4, 4});
  ExpectMatrix(body->motionMatrix, Matrix4Translation(1, 0, 0));
}

// The flag starts at 1 and is checked after updates in modes 1, 2 and 0: no update clears it.
TEST_F(UpdateTest, FlagIsNeverClearedByAnUpdate) {
  world.rerunFlag = 1;
  UpdateObj(world, 1, 7, 7, 7, 1);
  EXPECT_EQ(world.rerunFlag, 1);
  UpdateObj(world, 1, 8, 7, 7, 2);
  EXPECT_EQ(world.rerunFlag, 1);
  UpdateObj(world, 1, 8, 7, 7, 0);
  EXPECT_EQ(world.rerunFlag, 1);
}

TEST_F(UpdateTest, WorldMatrixFollowsTranslationMatrixInEveryMode) {
  const struct {
    Vec3 at;
    uint32_t mode;
  } steps[] = {{{1, 1, 1}, 0}, {{1, 1, 1}, 0}, {{2, 1, 1}, 2}, {{2, 1, 1}, 2},
               {{3, 0, 1}, 1}, {{3, 0, 1}, 1}, {{0, 0, 0}, 7}, {{5, 5, 5}, 256}};
  for (const auto& s : steps) {
    UpdateObj(world, 1, s.at.x, s.at.y, s.at.z, s.mode);
    ExpectMatrix(body->worldMatrix, body->translationMatrix);
  }
}

// Sets up an older record moved to prevPasses and two current records, one with a contact. Placing
// empties body->passes but keeps prevPasses.
TEST_F(UpdateTest, ModeOneFreesThisRunsRecordsOnly) {
  CollPass* old = NewPass(world, *body);
  body->prevPasses = body->passes;
  body->passes = {};
  RecordWithContact(Vec3{7, 7, 7});
  NewPass(world, *body);
  UpdateObj(world, 1, 1, 2, 3, 1);
  EXPECT_EQ(body->passes.head, nullptr);
  EXPECT_EQ(body->prevPasses.head, old);
  ExpectVecEq(Peek(), Vec3{1, 2, 3});
  ExpectVecEq(body->position, Vec3{1, 2, 3});
}

TEST_F(UpdateTest, CurrentPositionReadsTheNewestRecord) {
  body->target = Vec3{1, 1, 1};
  {
    SCOPED_TRACE("no record: the target");
    ExpectVecEq(CurrentPosition(*body), Vec3{1, 1, 1});
  }
  CollPass* pass = NewPass(world, *body);
  pass->end = Vec3{2, 2, 2};
  {
    SCOPED_TRACE("no contact: the record's end");
    ExpectVecEq(CurrentPosition(*body), Vec3{2, 2, 2});
  }
  // A contact's nextTarget takes precedence over the record's end.
  RecordWithContact(Vec3{3, 3, 3});
  {
    SCOPED_TRACE("the response's choice");
    ExpectVecEq(CurrentPosition(*body), Vec3{3, 3, 3});
  }
  NewPass(world, *body)->end = Vec3{4, 4, 4};
  {
    SCOPED_TRACE("only the newest counts");
    ExpectVecEq(CurrentPosition(*body), Vec3{4, 4, 4});
  }
}

// The contact left the body at x 3, so the update to x 5 starts there with a step of 2.
TEST_F(UpdateTest, UpdateStartsFromWhereTheLastRunLeftTheBody) {
  RecordWithContact(Vec3{3, 0, 0});
  UpdateObj(world, 1, 5, 0, 0, 0);
  ExpectVecEq(body->position, Vec3{3, 0, 0});
  ExpectMatrix(body->motionMatrix, Matrix4Translation(2, 0, 0));
  {
    SCOPED_TRACE("until the next run, the last run's result");
    ExpectVecEq(Peek(), Vec3{3, 0, 0});
  }
  // Only after a new run does PeekObj report the updated target.
  RunCollision(world);
  ExpectVecEq(Peek(), Vec3{5, 0, 0});
}

TEST_F(UpdateTest, BadNumbersChangeNothingAndPeekZero) {
  const std::string kRange = "Object number out of range for collision system: ";
  // Both 0 and 5001 are out of range, while 2 is in range but was never registered. Each call is
  // armed so that it reports into reports.
  for (uint32_t n : {0u, 5001u, 2u}) {
    SCOPED_TRACE(n);
    reports.clear();
    Arm();
    UpdateObj(world, n, 1, 1, 1, 0);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(world.rerunFlag, 0);
    Arm();
    // A rejected peek gives exactly zero bits, not merely a value equal to zero.
    EXPECT_EQ(std::bit_cast<uint32_t>(PeekObj(world, n, 0)), 0u);
  }
  EXPECT_EQ(reports.back(), "Object not defined in collision system: 2");
  ExpectVecEq(Peek(), Vec3{0, 0, 0});
}

}  // namespace
}  // namespace ovoid
