// The search indexes (the mesh grid, the pair index of ellipsoid rules, the earlier-pass skip
// list) must not change a single result. Random scenes are played twice, call for call, in a
// world that uses them and in one that runs the plain walks, and every field of every pass
// record and contact, every position and every ray result must agree bit for bit after every
// frame. The ellipsoid pairs that pass the sweep's box test must also reach it in the same
// order: the index may leave out only pairs that test would reject.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/frame.h"
#include "core/invariants.h"
#include "core/registry.h"
#include "core/rules.h"
#include "core/run.h"
#include "ellipsoid/ellip_shape.h"
#include "ellipsoid/ellip_sweep.h"
#include "mesh/mesh_shape.h"
#include "mesh/mesh_sweep.h"
#include "motion/ray.h"
#include "motion/update.h"
#include "sweep_visit.h"
#include "test_random.h"
#include "test_world.h"
#include "world_fingerprint.h"

namespace ovoid {
namespace {

struct Side {
  OwnedWorld world = NewWorld();
  // The pairs that reached a sweep and got past its box test (ellipsoid pairs), or reached it
  // at all (mesh pairs, which the pair index does not touch).
  std::vector<Visit> met;
  uint64_t pairsSwept = 0;

  explicit Side(bool indexes) {
    world->useIndexes = indexes;
    world->sweepHookContext = this;
    world->sweepHook = [](void* context, World& w, CollRule& rule, CollShape& src, CollShape& dst) {
      auto& self = *static_cast<Side*>(context);
      const Visit met = VisitOf(w, rule, src, dst);
      if (dst.kind == kMesh) {
        SweepEllipMesh(w, rule, src, dst);
        self.met.push_back(met);
        return;
      }
      ++self.pairsSwept;
      const uint64_t passed = w.counts.pairsBoxPassed;
      SweepEllipEllip(w, rule, src, dst);
      if (w.counts.pairsBoxPassed != passed) self.met.push_back(met);
    };
  }
};

// A scene played into both worlds at once.
class Scene {
 public:
  explicit Scene(uint32_t seed) : rng_{seed} {}

  void Do(const std::function<void(World&)>& call) {
    call(*indexed.world);
    call(*plain.world);
  }

  void Build() {
    const uint32_t concave = 1 + rng_.Below(6);
    const uint32_t sizeMode = rng_.Below(2);
    const uint32_t optimise = rng_.Below(2);
    Do([&](World& w) {
      SetConcaveMode(w, concave);
      SetEllipSizeMode(w, sizeMode);
      SetEllipOptimize(w, optimise);
    });
    // Rules among ellipsoid types 1..3 (a type against itself too) and against meshes of 9.
    for (int k = 0, rules = 2 + static_cast<int>(rng_.Below(4)); k < rules; ++k) {
      const uint32_t src = 1 + rng_.Below(3), dst = rng_.Chance(75) ? 1 + rng_.Below(3) : 9;
      const uint32_t response = 1 + rng_.Below(5), dyn = 1 + rng_.Below(3);
      Do([&](World& w) { SetCollisions(w, src, dst, dst == 9 ? 2 : 1, response, dyn); });
    }
    // A bumpy ground of a few hundred triangles, which the mesh grid takes on, and a small
    // platform that moves every frame.
    Do([&](World& w) {
      NewCollObj(w, 900, 9);
      AddObjShape(w, 900, 2);
    });
    const int n = 12;
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        auto v = [&](int a, int b) {
          return Vec3{-24.0f + 4.0f * a, rng_.Uniform(-1.5f, 0.5f), -24.0f + 4.0f * b};
        };
        const Vec3 p00 = v(i, j), p01 = v(i, j + 1), p11 = v(i + 1, j + 1), p10 = v(i + 1, j);
        Do([&](World& w) {
          AddMeshTri(w, 900, p00, p01, p11);
          AddMeshTri(w, 900, p00, p11, p10);
        });
      }
    }
    Do([&](World& w) {
      ActivateObj(w, 900);
      UpdateObj(w, 900, 0, -2, 0, 1);
      NewCollObj(w, 901, 9);
      AddObjShape(w, 901, 2);
      AddMeshTri(w, 901, {-3, 0, -3}, {-3, 0, 3}, {3, 0, -3});
      AddMeshTri(w, 901, {3, 0, -3}, {-3, 0, 3}, {3, 0, 3});
      ActivateObj(w, 901);
      UpdateObj(w, 901, 5, 0.5f, 5, 1);
    });
    for (uint32_t number = 1; number <= kBodies; ++number) AddBody(number);
  }

  void AddBody(uint32_t number) {
    const uint32_t type = 1 + rng_.Below(3);
    const uint32_t shapes = rng_.Chance(20) ? 2 : 1;
    const float r = rng_.Uniform(0.4f, 1.6f);
    const Vec3 radius = rng_.Chance(70)
                            ? Vec3{r, r, r}
                            : Vec3{r, rng_.Uniform(0.4f, 1.6f), rng_.Uniform(0.4f, 1.6f)};
    const Vec3 offset = rng_.Chance(70) ? Vec3{}
                                        : Vec3{rng_.Uniform(-0.5f, 0.5f), rng_.Uniform(0, 1),
                                               rng_.Uniform(-0.5f, 0.5f)};
    const Vec3 at{rng_.Uniform(-12, 12), rng_.Uniform(0.5f, 6), rng_.Uniform(-12, 12)};
    const float gravity = rng_.Chance(50) ? rng_.Uniform(0.05f, 0.3f) : 0.0f;
    // Toward the middle, so that the crowd closes in and its members overlap.
    velocity_[number] =
        Vec3{-at.x * rng_.Uniform(0.02f, 0.12f), 0, -at.z * rng_.Uniform(0.02f, 0.12f)};
    Do([&](World& w) {
      NewCollObj(w, number, type);
      for (uint32_t k = 0; k < shapes; ++k) AddObjShape(w, number, 1);
      SetObjRadius(w, number, radius.x, radius.y, radius.z);
      SetEllipOffset(w, number, offset.x, offset.y, offset.z);
      SetObjGravity(w, number, gravity);
      UpdateObj(w, number, at.x, at.y, at.z, 1);
      ActivateObj(w, number);
    });
  }

  void Frame(int frame) {
    // Now and then a body goes and another comes, or one sits a frame out.
    if (rng_.Chance(30)) {
      const uint32_t number = 1 + rng_.Below(kBodies);
      if (rng_.Chance(50)) {
        Do([&](World& w) { FreeObj(w, number); });
        AddBody(number);
      } else {
        Do([&](World& w) { DeActivateObj(w, number); });
        reactivate_ = number;
      }
    } else if (reactivate_ != 0) {
      Do([&](World& w) { ActivateObj(w, reactivate_); });
      reactivate_ = 0;
    }
    const float platform = std::sin(0.3f * static_cast<float>(frame));
    Do([&](World& w) {
      for (uint32_t number = 1; number <= kBodies; ++number) {
        const Vec3 p = PeekObjPosition(w, number);
        const Vec3 v = velocity_[number];
        UpdateObj(w, number, p.x + v.x, p.y + v.y, p.z + v.z, frame % 7 == 3 ? 2 : 0);
      }
      UpdateObj(w, 901, 5 + platform, 0.5f, 5, 0);
      RunCollision(w);
    });
  }

  // Rays at types and at objects, read back from both worlds.
  std::vector<uint32_t> Rays() {
    fingerprint::WordList out[2];
    for (int k = 0; k < 6; ++k) {
      const Vec3 from{rng_.Uniform(-15, 15), rng_.Uniform(0, 10), rng_.Uniform(-15, 15)};
      const Vec3 to{rng_.Uniform(-15, 15), rng_.Uniform(-3, 3), rng_.Uniform(-15, 15)};
      const uint32_t kind = 1 + rng_.Below(2), type = rng_.Chance(50) ? 9 : 1 + rng_.Below(3);
      int side = 0;
      for (World* w : {indexed.world.get(), plain.world.get()}) {
        const int32_t hit = k % 2 == 0 ? RayIntersectType(*w, type, kind, from, to)
                                       : RayIntersectObject(*w, 900, 2, from, to);
        out[side].Add(hit);
        if (const RayCast* ray = RayResult(*w)) {
          out[side].Add(ray->hitDist);
          out[side].Add(ray->hitPos);
          out[side].Add(ray->hitNormal);
          out[side].Add(ray->hitObject);
        }
        ++side;
      }
    }
    EXPECT_EQ(out[0].words, out[1].words);
    return out[0].words;
  }

  static constexpr uint32_t kBodies = 48;
  Side indexed{true};
  Side plain{false};

 private:
  TestRandom rng_;
  Vec3 velocity_[kBodies + 1];
  uint32_t reactivate_ = 0;
};

TEST(IndexEquivalence, RandomScenesGiveThePlainWalksResultsBitForBit) {
  uint64_t contacts = 0, swept[2] = {0, 0}, met = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    Scene scene(seed * 2654435761u);
    scene.Build();
    for (int frame = 0; frame < 40; ++frame) {
      SCOPED_TRACE(frame);
      scene.Frame(frame);
      ASSERT_EQ(WorldWords(*scene.indexed.world), WorldWords(*scene.plain.world));
      ASSERT_EQ(scene.indexed.met, scene.plain.met);
      met += scene.indexed.met.size();
      scene.indexed.met.clear();
      scene.plain.met.clear();
      ASSERT_EQ(CheckInvariants(*scene.indexed.world), "");
      for (const CollBody* b = scene.plain.world->bodyList.head; b != nullptr; b = b->link.next) {
        for (const CollPass* p = b->passes.head; p != nullptr; p = p->link.next) {
          contacts += p->nearest != nullptr;
        }
      }
    }
    scene.Rays();
    swept[0] += scene.indexed.pairsSwept;
    swept[1] += scene.plain.pairsSwept;
  }
  // Worth something only if the scenes made plenty of contacts, and the index a search.
  EXPECT_GT(contacts, 10000u);
  EXPECT_GT(met, 5000u);
  EXPECT_LT(swept[0] * 3, swept[1]);
}

}  // namespace
}  // namespace ovoid
