// The runner against the real library, loaded the way ovoid-run loads it: the step loop
// hands in position + velocity for moving objects, gravity is left to the library, and
// the record follows registration.
#include "scene_run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "library_loader.h"
#include "numbers.h"

namespace ovoid_run {
namespace {

class SceneRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    library = OpenLibrary(OVOID_LIBRARY_PATH, error);
    ASSERT_NE(library, nullptr) << error;
    std::string missing;
    ASSERT_TRUE(ResolveExports(library, ovoid, missing)) << missing;
  }
  void TearDown() override {
    if (library == nullptr) return;
    // The library is one per process: leave it empty for the next test.
    kExports[2].call(ovoid.exports[2], nullptr, nullptr);  // StopCollisionNUV
    CloseLibrary(library);
  }

  std::string Run(const std::string& text) {
    Scene scene;
    std::string error;
    EXPECT_TRUE(ParseScene(text, "run.scene", scene, error)) << error;
    std::ostringstream out;
    RunScene(scene, ovoid, record, out);
    return out.str();
  }

  void* library = nullptr;
  OvoidLibrary ovoid;
  RunRecord record;
};

TEST_F(SceneRunTest, StepMovesByVelocityAndTheLibraryAppliesGravity) {
  const std::string transcript =
      Run("NewCollObjNUV 1 0\nAddObjShapeNUV 1 1\nActivateObjNUV 1\n"
          "UpdateObjNUV 1 2 10 0 1\n"
          "SetObjGravityNUV 1 0.25\nvelocity 1 0.5 0 -1\n"
          "NewCollObjNUV 2 0\nAddObjShapeNUV 2 1\nActivateObjNUV 2\nSetObjGravityNUV 2 0.5\n"
          "NewCollObjNUV 3 0\nUpdateObjNUV 3 7 7 7 1\n"  // neither velocity nor gravity
          "step 2\nFreeObjNUV 2\nstep 1\nPeekObjYNUV 1\n");
  ASSERT_EQ(record.frames, 3u);
  struct Want {
    uint32_t frame, object;
    Point at;
  };
  const Want want[] = {{1, 1, {2.5f, 9.75f, -1}}, {1, 2, {0, -0.5f, 0}}, {1, 3, {7, 7, 7}},
                       {2, 1, {3, 9.5f, -2}},     {2, 2, {0, -1, 0}},    {2, 3, {7, 7, 7}},
                       {3, 1, {3.5f, 9.25f, -3}}, {3, 3, {7, 7, 7}}};
  ASSERT_EQ(record.rows.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_EQ(record.rows[i].frame, want[i].frame);
    EXPECT_EQ(record.rows[i].object, want[i].object);
    EXPECT_EQ(record.rows[i].position, want[i].at);
  }
  // The path starts where the object stood before its first frame.
  EXPECT_EQ(record.objects[1].path.front().position, (Point{2, 10, 0}));
  EXPECT_NE(transcript.find("frame 3 | 1: 3.5 9.25 -3 c=0 | 3: 7 7 7 c=0\n"), std::string::npos)
      << transcript;
  EXPECT_NE(transcript.find("16: PeekObjYNUV 1 -> 9.25 [0x41140000]\n"), std::string::npos)
      << transcript;

  std::ostringstream csv;
  WriteCsv(record, csv);
  EXPECT_TRUE(csv.str().starts_with("frame,object,x,y,z,contacts\n1,1,2.5,9.75,-1,0\n"))
      << csv.str();
}

TEST_F(SceneRunTest, ContactsAndRaysKeepTheirFrameNormalAndObject) {
  // A sphere dropped onto a floor of two triangles touches it from frame 2 on; a ray cast
  // after frame 3 hits the floor. The replay page shows each at its frame, with the normal
  // and the object touched as the query exports report them.
  Run("SetCollisionsNUV 1 10 2 3 1\n"
      "NewCollObjNUV 100 10\nAddObjShapeNUV 100 2\n"
      "AddMeshTri 100 -5 0 -5 -5 0 5 5 0 5\nAddMeshTri 100 -5 0 -5 5 0 5 5 0 -5\n"
      "ActivateObjNUV 100\n"
      "NewCollObjNUV 1 1\nAddObjShapeNUV 1 1\nSetObjRadiusNUV 1 0.5 0.5 0.5\n"
      "UpdateObjNUV 1 0 1 0 1\nSetObjGravityNUV 1 0.3\nActivateObjNUV 1\n"
      "step 3\nRayIntersectTypeNUV 10 2 1 5 1 1 -5 1\nRayIntersectTypeNUV 10 2 9 5 9 9 -5 9\n");
  const ObjectTrack& ball = record.objects[1];
  ASSERT_FALSE(ball.contacts.empty());
  EXPECT_EQ(ball.contacts.front().frame, 2u) << "the first frame that reaches the floor";
  for (const ContactPoint& c : ball.contacts) {
    EXPECT_EQ(c.object, 100u);
    EXPECT_EQ(c.normal, (Point{0, 1, 0}));
  }
  ASSERT_EQ(record.rays.size(), 2u);
  const RayTrack& hit = record.rays[0];
  EXPECT_EQ(hit.frame, 3u);
  EXPECT_TRUE(hit.hit);
  EXPECT_EQ(hit.hitObject, 100u);
  EXPECT_EQ(hit.hitPosition, (Point{1, 0, 1}));
  EXPECT_EQ(hit.hitNormal, (Point{0, 1, 0}));
  const RayTrack& miss = record.rays[1];  // beside the floor
  EXPECT_FALSE(miss.hit);
  EXPECT_EQ(miss.hitObject, 0u);
}

TEST_F(SceneRunTest, RejectedCallsLeaveNoObjectToStep) {
  // Type 101 is refused by the library, so object 4 is never registered; after a stop no
  // object is left at all.
  Run("NewCollObjNUV 4 101\nvelocity 4 1 0 0\nNewCollObjNUV 5 0\nstep 1\n"
      "StopCollisionNUV\nstep 1\n");
  ASSERT_EQ(record.rows.size(), 1u);
  EXPECT_EQ(record.rows[0].object, 5u);
  EXPECT_FALSE(record.objects[4].registered);
}

}  // namespace
}  // namespace ovoid_run
