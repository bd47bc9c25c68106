// Running out of memory: every operation but the run either completes or changes nothing a
// host can see, and the run stops a body that cannot get a pass record or a contact where
// that pass started. A representative scene is replayed once for every allocation that each
// of its steps makes, with that one allocation refused; the world must then hold together,
// and the library must go on working.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/frame.h"
#include "core/invariants.h"
#include "core/queries.h"
#include "core/registry.h"
#include "core/rules.h"
#include "core/run.h"
#include "ellipsoid/ellip_shape.h"
#include "mesh/mesh_shape.h"
#include "motion/ray.h"
#include "motion/update.h"
#include "test_world.h"
#include "world_fingerprint.h"

namespace {

// The library allocates only through the nothrow forms; these count them and refuse the one
// asked for. Unarmed they only count, so every other test of the binary runs as before.
int64_t allocations = 0;
int64_t refuseAt = -1;

bool RefuseThis() {
  return allocations++ == refuseAt;
}

}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (RefuseThis()) return nullptr;
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (RefuseThis()) return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

namespace ovoid {
namespace {

// A mesh block of two faces, as a host lays it out: header, vertices, face records.
std::vector<uint32_t> TwoFaceBlock() {
  std::vector<uint32_t> block(6 + 4 * 3 + 2 * 7, 0xDEADBEEFu);
  block[1] = 24;               // vertex offset
  block[4] = 2;                // faces
  block[5] = (6 + 4 * 3) * 4;  // face offset
  const float corners[4][3] = {{20, 0, -2}, {20, 0, 2}, {24, 0, -2}, {24, 0, 2}};
  for (int v = 0; v < 4; ++v) std::memcpy(&block[6 + 3 * v], corners[v], 12);
  const uint32_t faces[2][3] = {{0, 1, 2}, {2, 1, 3}};
  for (int f = 0; f < 2; ++f) {
    for (int k = 0; k < 3; ++k) block[6 + 12 + 7 * f + 1 + 2 * k] = faces[f][k];
  }
  return block;
}

struct Step {
  const char* name;
  bool run;  // a collision run, which may end bodies early instead of changing nothing
  std::function<void(World&)> act;
};

// One call a step, so that a refused allocation belongs to exactly one call.
std::vector<Step> Scene(const std::vector<uint32_t>& block) {
  std::vector<Step> steps;
  auto call = [&](const char* name, std::function<void(World&)> act) {
    steps.push_back(Step{name, false, std::move(act)});
  };
  call("rule on meshes", [](World& w) { SetCollisions(w, 1, 9, 2, 3, 1); });
  call("rule on ellipsoids", [](World& w) { SetCollisions(w, 1, 1, 1, 2, 1); });
  call("pass-through rule", [](World& w) { SetCollisions(w, 1, 8, 2, 5, 1); });
  call("floor object", [](World& w) { NewCollObj(w, 100, 9); });
  call("floor mesh", [](World& w) { AddObjShape(w, 100, 2); });
  call("second floor mesh", [](World& w) { AddObjShape(w, 100, 2); });
  for (int i = 0; i < 40; ++i) {
    const float x = -20.0f + static_cast<float>(i);
    call("floor triangle", [x](World& w) {
      AddMeshTri(w, 100, {x, 0, -20}, {x, 0, 20}, {x + 1, 0, -20});
    });
    call("floor triangle", [x](World& w) {
      AddMeshTri(w, 100, {x + 1, 0, -20}, {x, 0, 20}, {x + 1, 0, 20});
    });
  }
  call("mesh block", [&block](World& w) { AddMeshBlock(w, 100, block.data()); });
  call("activate floor", [](World& w) { ActivateObj(w, 100); });
  call("place floor", [](World& w) { UpdateObj(w, 100, 0, 0, 0, 1); });
  call("trigger object", [](World& w) { NewCollObj(w, 200, 8); });
  call("activate trigger", [](World& w) { ActivateObj(w, 200); });
  call("trigger mesh on an active object", [](World& w) { AddObjShape(w, 200, 2); });
  call("trigger triangle", [](World& w) {
    AddMeshTri(w, 200, {-5, 1.5f, -5}, {-5, 1.5f, 5}, {5, 1.5f, -5});
  });
  for (uint32_t n : {1u, 2u, 3u}) {
    call("sphere", [n](World& w) { NewCollObj(w, n, 1); });
    call("sphere's ellipsoid", [n](World& w) { AddObjShape(w, n, 1); });
    call("place sphere", [n](World& w) { UpdateObj(w, n, 1.5f * static_cast<float>(n), 3, 0, 1); });
    call("activate sphere", [n](World& w) { ActivateObj(w, n); });
  }
  call("ellipsoid on an active object", [](World& w) { AddObjShape(w, 3, 1); });
  call("activate again", [](World& w) { ActivateObj(w, 1); });
  auto frame = [&](const char* name) {
    for (uint32_t n : {1u, 2u, 3u}) {
      call("move sphere", [n](World& w) {
        const Vec3 at = PeekObjPosition(w, n);
        UpdateObj(w, n, at.x + 0.3f, at.y - 0.8f, at.z, 0);
      });
    }
    steps.push_back(Step{name, true, [](World& w) { RunCollision(w); }});
  };
  frame("frame 1");
  frame("frame 2");
  call("ray at a type", [](World& w) {
    RayIntersectType(w, 9, 2, {0.5f, 5, 0.25f}, {0.75f, -5, 0.5f});
  });
  call("ray at an object", [](World& w) { RayIntersectObject(w, 2, 1, {-5, 1, 0}, {10, 1, 0}); });
  call("deactivate", [](World& w) { DeActivateObj(w, 2); });
  call("activate", [](World& w) { ActivateObj(w, 2); });
  frame("frame 3");
  call("replace", [](World& w) { NewCollObj(w, 3, 1); });
  call("its ellipsoid", [](World& w) { AddObjShape(w, 3, 1); });
  call("place it", [](World& w) { UpdateObj(w, 3, -4, 2, 1, 1); });
  call("activate it", [](World& w) { ActivateObj(w, 3); });
  call("free", [](World& w) { FreeObj(w, 200); });
  frame("frame 4");
  return steps;
}

class AllocFailureTest : public ::testing::Test {
 protected:
  OwnedWorld Fresh() {
    OwnedWorld world = NewWorld();
    world->errorSink = [](void*, const char*) {};
    return world;
  }
  void TearDown() override { refuseAt = -1; }
};

TEST_F(AllocFailureTest, EveryCallIsAllOrNothingAndTheRunStopsBodiesWhereTheyWereChecked) {
  const std::vector<uint32_t> block = TwoFaceBlock();
  const std::vector<Step> steps = Scene(block);
  // What each step allocates, and the world after it, when nothing is refused.
  std::vector<int64_t> made;
  std::vector<uint64_t> after;
  {
    auto world = Fresh();
    for (const Step& step : steps) {
      const int64_t before = allocations;
      step.act(*world);
      made.push_back(allocations - before);
      after.push_back(WorldFingerprint(*world));
    }
  }
  int refused = 0;
  for (size_t k = 0; k < steps.size(); ++k) {
    for (int64_t n = 0; n < made[k]; ++n) {
      SCOPED_TRACE(std::string(steps[k].name) + ", allocation " + std::to_string(n + 1));
      auto world = Fresh();
      for (size_t j = 0; j < k; ++j) steps[j].act(*world);
      const uint64_t before = WorldFingerprint(*world);
      refuseAt = allocations + n;
      steps[k].act(*world);
      refused += refuseAt < allocations;
      refuseAt = -1;
      ASSERT_EQ(CheckInvariants(*world), "");
      if (!steps[k].run) {
        // Nothing at all, or (a cache that could not be built) all of it.
        const uint64_t now = WorldFingerprint(*world);
        EXPECT_TRUE(now == before || now == after[k]);
        if (now == before) steps[k].act(*world);
        EXPECT_EQ(WorldFingerprint(*world), after[k]) << "the same call again does it all";
      } else {
        // No sphere went through the floor: every one stands where a pass left it.
        for (uint32_t n2 : {1u, 2u, 3u}) {
          EXPECT_GE(PeekObjPosition(*world, n2).y, 1.0f - 1e-4f) << "sphere " << n2;
        }
      }
      // And the library goes on working.
      for (size_t j = k + 1; j < steps.size(); ++j) {
        steps[j].act(*world);
        ASSERT_EQ(CheckInvariants(*world), "") << steps[j].name;
      }
      if (!steps[k].run) {
        EXPECT_EQ(WorldFingerprint(*world), after.back());
      }
    }
  }
  EXPECT_GT(refused, 150);
}

}  // namespace
}  // namespace ovoid
