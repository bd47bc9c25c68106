// A long motion along a curved wall: the run that once took 30 s. A sphere of radius 0.5 is
// sent 50,000 units along the inside of a round wall of K facets (two triangles each, facing
// in, 2,000 high), sliding from facet to facet, pass after pass. The mesh query must hand the
// per-triangle tests only the facets near each pass's motion, the earlier-pass skip must cost
// nothing per triangle, and the result must stay what it always was; and a run that would go
// on too long stops, with the bodies still moving left where their last pass began.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>

#include "core/frame.h"
#include "core/queries.h"
#include "core/registry.h"
#include "core/rules.h"
#include "core/run.h"
#include "ellipsoid/ellip_shape.h"
#include "mesh/mesh_shape.h"
#include "mesh/mesh_sweep.h"
#include "motion/update.h"
#include "test_world.h"

namespace ovoid {
namespace {

constexpr uint32_t kSphere = 1;
constexpr uint32_t kWall = 100;

// The round wall and the sphere just inside it, wanting to go 50,000 units along z.
OwnedWorld Arena(int facets, uint32_t concaveMode, bool indexes) {
  OwnedWorld world = NewWorld();
  World& w = *world;
  w.useIndexes = indexes;
  SetConcaveMode(w, concaveMode);
  SetCollisions(w, 1, 0, 2, 2, 1);
  NewCollObj(w, kWall, 0);
  AddObjShape(w, kWall, 2);
  const double pi = 3.14159265358979323846;
  const double radius = facets / (2 * pi), height = 1000;
  for (int k = 0; k < facets; ++k) {
    const double a0 = 2 * pi * k / facets, a1 = 2 * pi * (k + 1) / facets;
    auto at = [&](double a, double y) {
      return Vec3{static_cast<float>(radius * std::cos(a)), static_cast<float>(y),
                  static_cast<float>(radius * std::sin(a))};
    };
    AddMeshTri(w, kWall, at(a0, -height), at(a1, -height), at(a1, height));
    AddMeshTri(w, kWall, at(a0, -height), at(a1, height), at(a0, height));
  }
  UpdateObj(w, kWall, 0, 0, 0, 1);
  ActivateObj(w, kWall);
  NewCollObj(w, kSphere, 1);
  AddObjShape(w, kSphere, 1);
  SetObjRadius(w, kSphere, 0.5f, 0.5f, 0.5f);
  const auto x = static_cast<float>(radius * std::cos(pi / facets) - 0.51);
  UpdateObj(w, kSphere, x, 0, 0, 1);
  ActivateObj(w, kSphere);
  UpdateObj(w, kSphere, x, 0, 50000, 0);
  return world;
}

CollBody& Body(World& w) {
  return *w.objectTable[kSphere]->body;
}

// Where the sphere ended and every contact it reports, as bits.
struct Outcome {
  uint32_t x, y, z;
  int32_t contacts;
  uint64_t hash;
  bool operator==(const Outcome&) const = default;
};

Outcome Read(World& w) {
  const Vec3 at = PeekObjPosition(w, kSphere);
  Outcome out{std::bit_cast<uint32_t>(at.x), std::bit_cast<uint32_t>(at.y),
              std::bit_cast<uint32_t>(at.z), CountCollisions(w, kSphere), 1469598103934665603ull};
  auto mix = [&](uint32_t v) { out.hash = (out.hash ^ v) * 1099511628211ull; };
  for (int32_t i = 1; i <= out.contacts; ++i) {
    const auto index = static_cast<uint32_t>(i);
    for (uint32_t axis = 1; axis <= 3; ++axis) {
      mix(std::bit_cast<uint32_t>(CollisionHitPos(w, kSphere, index, axis)));
      mix(std::bit_cast<uint32_t>(CollisionHitNorm(w, kSphere, index, axis)));
    }
    mix(static_cast<uint32_t>(CollisionHitPoly(w, kSphere, index)));
  }
  return out;
}

TEST(LongMotion, TheRoundArenaEndsAsItAlwaysDidLookingOnlyAtNearbyFacets) {
  auto world = Arena(10000, 2, true);
  World& w = *world;
  // The most triangles one sweep hands to the per-triangle tests.
  struct Watch {
    uint64_t most = 0;
  } watch;
  w.sweepHookContext = &watch;
  w.sweepHook = [](void* context, World& ww, CollRule& rule, CollShape& src, CollShape& dst) {
    const uint64_t before = ww.counts.trianglesHanded;
    SweepEllipMesh(ww, rule, src, dst);
    auto& seen = static_cast<Watch*>(context)->most;
    if (ww.counts.trianglesHanded - before > seen) seen = ww.counts.trianglesHanded - before;
  };
  RunCollision(w);
  // The result of the plain walk over all 20,000 triangles and every earlier record (it took
  // 30 s to get), bit for bit, well short of the bound on passes.
  EXPECT_EQ(w.passNumber - 1, 1166);
  EXPECT_EQ(Read(w), (Outcome{0xc2fa619eu, 0x41e1ca9cu, 0xc4c5b6f0u, 1165, 0x7734bc5c9383ffafull}));
  EXPECT_LE(watch.most, 400u);
  EXPECT_LT(w.counts.trianglesHanded, 200u * w.counts.meshSweeps);
}

TEST(LongMotion, SmallArenasMatchThePlainWalkInEveryConcaveMode) {
  constexpr int kSmall = 500;
  int passes = 0;
  for (uint32_t mode = 1; mode <= 6; ++mode) {
    SCOPED_TRACE(mode);
    auto indexed = Arena(kSmall, mode, true);
    auto plain = Arena(kSmall, mode, false);
    RunCollision(*indexed);
    RunCollision(*plain);
    EXPECT_EQ(indexed->passNumber, plain->passNumber);
    EXPECT_EQ(Read(*indexed), Read(*plain));
    passes += indexed->passNumber - 1;
  }
  EXPECT_GT(passes, 500);  // the modes differ in how long the sphere slides
}

TEST(LongMotion, ARunStopsAtItsBoundWithTheMoversWhereTheirLastPassBegan) {
  auto world = Arena(1000, 2, true);
  World& w = *world;
  w.maxPasses = 40;
  RunCollision(w);
  EXPECT_EQ(w.passNumber - 1, 40);
  EXPECT_EQ(w.rerunFlag, 0);
  // The sphere was still sliding: its newest record starts where its 40th contact stopped it,
  // and it stays there, on ground its last pass swept.
  const CollPass& newest = *Body(w).passes.tail;
  ASSERT_NE(newest.link.prev, nullptr);
  const CollHit& last = *newest.link.prev->nearest;
  const Vec3 at = PeekObjPosition(w, kSphere);
  EXPECT_EQ(std::bit_cast<uint32_t>(at.x), std::bit_cast<uint32_t>(last.stopPos.x));
  EXPECT_EQ(std::bit_cast<uint32_t>(at.z), std::bit_cast<uint32_t>(last.stopPos.z));
  EXPECT_EQ(CountCollisions(w, kSphere), 40);
  EXPECT_LT(std::hypot(at.x, at.z), 1000 / (2 * 3.1416f));
  // The next frame runs as any other.
  UpdateObj(w, kSphere, at.x - 1, at.y, at.z, 0);
  RunCollision(w);
  EXPECT_LT(w.passNumber - 1, 40);
}

}  // namespace
}  // namespace ovoid
