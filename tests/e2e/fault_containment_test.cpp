// A body fed values that are not finite, or a radius so small that the shared unit space of
// two ellipsoids overflows, must not carry its fault to any other body: every other body ends
// exactly where it would if the faulty one were not there, with the same contacts, all
// finite. (The faulty body's own position follows what it was handed.)
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "core/frame.h"
#include "core/queries.h"
#include "core/registry.h"
#include "core/rules.h"
#include "core/run.h"
#include "ellipsoid/ellip_shape.h"
#include "mesh/mesh_shape.h"
#include "motion/update.h"
#include "test_world.h"

namespace ovoid {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr uint32_t kFaulty = 1;

struct Fault {
  const char* name;
  std::function<void(World&)> setUp;  // once, after the bodies exist
  std::function<void(World&)> frame;  // each frame, after the other bodies' updates
};

// Bodies 2 and 3 run into each other, 4 slides along the floor far away, 5 stands beside the
// faulty body 1 and 6 walks into the place where body 1 stands; a floor lies under them all.
std::vector<uint32_t> Play(const Fault* fault) {
  OwnedWorld world = NewWorld();
  World& w = *world;
  SetEllipSizeMode(w, 0);
  SetCollisions(w, 1, 1, 1, 2, 1);
  SetCollisions(w, 1, 9, 2, 3, 1);
  NewCollObj(w, 50, 9);
  AddObjShape(w, 50, 2);
  AddMeshTri(w, 50, {-100, 0, -100}, {-100, 0, 100}, {100, 0, -100});
  AddMeshTri(w, 50, {100, 0, -100}, {-100, 0, 100}, {100, 0, 100});
  ActivateObj(w, 50);
  struct Body {
    uint32_t number;
    Vec3 at, velocity;
  };
  std::vector<Body> bodies = {{2, {-4, 1, 0}, {0.5f, -0.1f, 0}},
                              {3, {4, 1, 0}, {-0.5f, -0.1f, 0}},
                              {4, {60, 1, 60}, {0.3f, -0.2f, 0.1f}},
                              {5, {0, 1, 8}, {0, -0.1f, 0}},
                              {6, {-6, 1, 12}, {0.4f, -0.1f, 0}}};
  if (fault != nullptr) bodies.insert(bodies.begin(), Body{kFaulty, {0, 1, 12}, {0, 0, 0}});
  for (const Body& b : bodies) {
    NewCollObj(w, b.number, 1);
    AddObjShape(w, b.number, 1);
    UpdateObj(w, b.number, b.at.x, b.at.y, b.at.z, 1);
    ActivateObj(w, b.number);
  }
  if (fault != nullptr) fault->setUp(w);
  std::vector<uint32_t> seen;
  for (int frame = 0; frame < 30; ++frame) {
    for (const Body& b : bodies) {
      if (b.number == kFaulty) continue;
      const Vec3 p = PeekObjPosition(w, b.number);
      UpdateObj(w, b.number, p.x + b.velocity.x, p.y + b.velocity.y, p.z + b.velocity.z, 0);
    }
    if (fault != nullptr) fault->frame(w);
    RunCollision(w);
    for (uint32_t n = 2; n <= 6; ++n) {
      const Vec3 p = PeekObjPosition(w, n);
      EXPECT_TRUE(IsFinite(p)) << "body " << n << ", frame " << frame;
      for (float v : {p.x, p.y, p.z}) seen.push_back(std::bit_cast<uint32_t>(v));
      const int32_t contacts = CountCollisions(w, n);
      seen.push_back(static_cast<uint32_t>(contacts));
      for (int32_t i = 1; i <= contacts; ++i) {
        const auto index = static_cast<uint32_t>(i);
        seen.push_back(static_cast<uint32_t>(CollisionHitObj(w, n, index)));
        for (uint32_t axis = 1; axis <= 3; ++axis) {
          const float pos = CollisionHitPos(w, n, index, axis);
          const float normal = CollisionHitNorm(w, n, index, axis);
          EXPECT_TRUE(std::isfinite(pos) && std::isfinite(normal)) << "body " << n;
          seen.push_back(std::bit_cast<uint32_t>(pos));
          seen.push_back(std::bit_cast<uint32_t>(normal));
        }
      }
    }
  }
  return seen;
}

TEST(FaultContainment, AFaultyBodyLeavesEveryOtherBodyAsIfItWereNotThere) {
  auto still = [](World& w) {
    const Vec3 p = PeekObjPosition(w, kFaulty);
    UpdateObj(w, kFaulty, p.x, p.y, p.z, 0);
  };
  const Fault faults[] = {
      {"radius 1e-45", [](World& w) { SetObjRadius(w, kFaulty, 1e-45f, 1e-45f, 1e-45f); },
       [](World& w) { UpdateObj(w, kFaulty, 0.1f, 1, 12, 0); }},
      {"radius 1e-45, standing", [](World& w) { SetObjRadius(w, kFaulty, 1e-45f, 1e-45f, 1e-45f); },
       still},
      {"a NaN target", [](World&) {}, [](World& w) { UpdateObj(w, kFaulty, kNaN, 1, 12, 0); }},
      {"NaN once, then standing", [](World& w) { UpdateObj(w, kFaulty, 0, kNaN, 12, 0); }, still},
      {"an infinite target", [](World&) {},
       [](World& w) { UpdateObj(w, kFaulty, -kInf, 1, kInf, 0); }},
      {"gravity -FLT_MAX", [](World& w) { SetObjGravity(w, kFaulty, -FLT_MAX); }, still},
      {"a huge offset", [](World& w) { SetEllipOffset(w, kFaulty, 3e38f, 0, -3e38f); }, still},
  };
  const std::vector<uint32_t> without = Play(nullptr);
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    EXPECT_EQ(Play(&fault), without);
  }
}

}  // namespace
}  // namespace ovoid
