// The mesh search grid must not change a single result: sweeps and rays through the grid
// are compared bit for bit with the plain walk over every triangle, on random meshes with
// large offsets, slivers, degenerate and non-finite triangles, moved bodies and ellipsoids
// of many sizes. The query itself is checked to hand over, in list order, every triangle
// within reach of its segment, measured exactly, and few of those its box test would pass.
#include "mesh/tri_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "mesh/mesh_fixture.h"
#include "mesh/tri_tests.h"
#include "motion/ray.h"
#include "test_random.h"
#include "world_fingerprint.h"

namespace ovoid {
namespace {

struct MeshCase {
  const char* name;
  uint32_t seed;
  Vec3 centre;     // where the triangles lie, local
  float span;      // half size of the region they fill
  float triSize;   // typical triangle size
  Vec3 placement;  // the mesh body's translation
  bool terrain;    // a jittered heightfield rather than a soup
};

const MeshCase kMeshes[] = {
    {"soup at the origin", 11, {0, 0, 0}, 20, 2, {0, 0, 0}, false},
    {"soup offset 1e4, body moved back", 12, {1e4f, -1e4f, 1e4f}, 30, 3, {-1e4f, 0, -1e4f}, false},
    {"fine soup, body moved", 13, {0, 0, 0}, 5, 0.2f, {3.5f, -2.25f, 100}, false},
    {"terrain at the origin", 14, {0, 0, 0}, 24, 1.5f, {0, 0, 0}, true},
    {"terrain offset 1e4", 15, {-1e4f, 50, 1e4f}, 40, 2.5f, {0, 0, 0}, true},
    {"terrain on a moved body", 16, {0, 0, 0}, 16, 1, {1e4f, 7.5f, -3e3f}, true},
};

// Fills the mesh with about 600 triangles: mostly ordinary ones, with slivers, degenerate
// ones, a few that span the whole region, and one with a corner that is not finite.
template <class AddTri>
void BuildMesh(const MeshCase& c, TestRandom& rng, AddTri add) {
  const Vec3 lo{c.centre.x - c.span, c.centre.y - c.span, c.centre.z - c.span};
  const Vec3 hi{c.centre.x + c.span, c.centre.y + c.span, c.centre.z + c.span};
  if (c.terrain) {
    const int n = 17;
    auto v = [&](int i, int j) {
      const float x = c.centre.x - c.span + 2 * c.span * i / n + rng.Uniform(-0.1f, 0.1f);
      const float z = c.centre.z - c.span + 2 * c.span * j / n + rng.Uniform(-0.1f, 0.1f);
      return Vec3{x, c.centre.y + rng.Uniform(-2, 2), z};
    };
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        const Vec3 v00 = v(i, j), v01 = v(i, j + 1), v11 = v(i + 1, j + 1), v10 = v(i + 1, j);
        add(v00, v01, v11);
        add(v00, v11, v10);
      }
    }
  }
  const int soup = c.terrain ? 40 : 600;
  for (int k = 0; k < soup; ++k) {
    const Vec3 a = rng.Point(lo, hi);
    const float s = c.triSize;
    Vec3 b = Vec3Add(a, rng.Point({-s, -s, -s}, {s, s, s}));
    Vec3 d = Vec3Add(a, rng.Point({-s, -s, -s}, {s, s, s}));
    const uint32_t kind = rng.Next() % 20;
    if (kind == 0) d = b;                                                     // two corners meet
    if (kind == 1) d = Vec3Add(a, Vec3Scale(0.5f, Vec3Sub(b, a)));            // collinear
    if (kind == 2) d = Vec3Add(b, Vec3{s * 1e-6f, 0, 0});                     // sliver
    if (kind == 3) b = rng.Point(lo, hi), d = rng.Point(lo, hi);              // spans the region
    if (kind == 4) b = Vec3{a.x + s, a.y, a.z}, d = Vec3{a.x, a.y, a.z + s};  // axis-aligned
    add(a, b, d);
  }
  add(c.centre, Vec3{std::numeric_limits<float>::infinity(), 0, 0}, c.centre);
}

class TriGridTest : public MeshFixture {
 protected:
  // Three passes of one mover, each starting where the last stopped (or ended) and heading
  // off again, so that the earlier-pass skip comes into play.
  std::vector<uint32_t> Chain(Vec3 start, const Vec3 moves[3], bool useIndexes) {
    world.useIndexes = useIndexes;
    FreePassList(Mover().passes);
    Vec3 from = start;
    for (int k = 0; k < 3; ++k) {
      world.passNumber = k + 1;
      const Vec3 to = Vec3Add(from, moves[k]);
      CollPass& pass = Open(from, to);
      SweepEllipMesh(world, *rule, Ellip(), Mesh());
      from = pass.nearest != nullptr ? pass.nearest->stopPos : to;
    }
    fingerprint::WordList bits;  // every field of every contact, and which is nearest
    fingerprint::AddPasses(bits, world, Mover().passes);
    FreePassList(Mover().passes);
    return bits.words;
  }

  static std::vector<uint32_t> RayBits(const RayCast& ray) {
    fingerprint::WordList out;
    out.Add(static_cast<uint32_t>(ray.hit));
    out.Add(ray.hitDist);
    out.Add(ray.hitPos);
    out.Add(ray.hitNormal);
    return out.words;
  }
};

TEST_F(TriGridTest, SweepsAndRaysMatchThePlainWalkBitForBit) {
  int contacts = 0;
  int rayHits = 0;
  for (const MeshCase& c : kMeshes) {
    SCOPED_TRACE(c.name);
    MeshFreeTriangles(Mesh());
    TestRandom rng{c.seed};
    BuildMesh(c, rng, [&](Vec3 a, Vec3 b, Vec3 d) { Tri(a, b, d); });
    MeshBody().worldMatrix = Matrix4Translation(c.placement.x, c.placement.y, c.placement.z);
    const Vec3 mid = Vec3Add(c.centre, c.placement);
    const float reach = c.span + 3;
    const Vec3 lo{mid.x - reach, mid.y - reach, mid.z - reach};
    const Vec3 hi{mid.x + reach, mid.y + reach, mid.z + reach};

    for (int k = 0; k < 150; ++k) {
      SCOPED_TRACE(k);
      const float size = std::exp(rng.Uniform(std::log(0.1f), std::log(5.0f)));
      Ellip().radius = rng.Chance(50) ? Vec3{size, size, size}
                                      : Vec3{size, rng.Uniform(0.1f, 5), rng.Uniform(0.1f, 5)};
      Ellip().offset = rng.Chance(70) ? Vec3{} : rng.Point({-1, -1, -1}, {1, 1, 1});
      world.concaveMode = rng.Chance(50) ? 1 : 3;
      const float stride = rng.Chance(30) ? 0.5f : c.span;
      Vec3 moves[3];
      for (Vec3& m : moves) m = rng.Point({-stride, -stride, -stride}, {stride, stride, stride});
      if (rng.Chance(10)) moves[0] = Vec3{};  // standing still
      const Vec3 start = rng.Point(lo, hi);
      const std::vector<uint32_t> plain = Chain(start, moves, false);
      const std::vector<uint32_t> grid = Chain(start, moves, true);
      ASSERT_EQ(plain, grid);
      contacts += static_cast<int>(plain.size() > 3 * 7);

      RayCast* ray = SetupRay(world, start, Vec3Add(start, Vec3Scale(3, moves[0])));
      ASSERT_NE(ray, nullptr);
      if (!RayHasDirection(*ray)) continue;
      RayVsMesh(*ray, Mesh(), MeshBody(), false);
      const std::vector<uint32_t> plainRay = RayBits(*ray);
      SetupRay(world, ray->from, ray->to);
      RayVsMesh(*ray, Mesh(), MeshBody(), true);
      ASSERT_EQ(plainRay, RayBits(*ray));
      rayHits += ray->hit;
    }
    // The grid was built and used, not bypassed.
    EXPECT_NE(Mesh().grid, nullptr);
  }
  // The comparison is worth something only if many sweeps and rays touched the meshes.
  EXPECT_GT(contacts, 200);
  EXPECT_GT(rayHits, 100);
}

// Distances in double, in the query's space, for checking what the query hands over.
struct DVec {
  double x, y, z;
};
DVec Sub(DVec a, DVec b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
DVec Add(DVec a, DVec b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
DVec Mul(double s, DVec a) {
  return {s * a.x, s * a.y, s * a.z};
}
double Dot(DVec a, DVec b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
DVec Cross(DVec a, DVec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The point of triangle abc nearest to p (Real-Time Collision Detection 5.1.5).
DVec ClosestOnTriangle(DVec p, DVec a, DVec b, DVec c) {
  const DVec ab = Sub(b, a), ac = Sub(c, a), ap = Sub(p, a);
  const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const DVec bp = Sub(p, b);
  const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return Add(a, Mul(d1 / (d1 - d3), ab));
  const DVec cp = Sub(p, c);
  const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return Add(a, Mul(d2 / (d2 - d6), ac));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
    return Add(b, Mul((d4 - d3) / ((d4 - d3) + (d5 - d6)), Sub(c, b)));
  }
  const double denom = 1.0 / (va + vb + vc);
  return Add(a, Add(Mul(vb * denom, ab), Mul(vc * denom, ac)));
}

// Squared distance between segments p0-p1 and q0-q1 (Real-Time Collision Detection 5.1.9).
double SegmentSegmentSq(DVec p0, DVec p1, DVec q0, DVec q1) {
  const DVec d1 = Sub(p1, p0), d2 = Sub(q1, q0), r = Sub(p0, q0);
  const double a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
  double s = 0, t = 0;
  if (a <= 1e-300 && e <= 1e-300) return Dot(r, r);
  if (a <= 1e-300) {
    t = std::clamp(f / e, 0.0, 1.0);
  } else {
    const double c = Dot(d1, r);
    if (e <= 1e-300) {
      s = std::clamp(-c / a, 0.0, 1.0);
    } else {
      const double b = Dot(d1, d2), denom = a * e - b * b;
      s = denom != 0 ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
      t = (b * s + f) / e;
      if (t < 0) t = 0, s = std::clamp(-c / a, 0.0, 1.0);
      if (t > 1) t = 1, s = std::clamp((b - c) / a, 0.0, 1.0);
    }
  }
  const DVec gap = Sub(Add(p0, Mul(s, d1)), Add(q0, Mul(t, d2)));
  return Dot(gap, gap);
}

// Distance between segment p0-p1 and triangle abc: zero where the segment crosses it, else
// the least of its ends to the triangle and of it to the triangle's edges.
double SegmentTriangleDistance(DVec p0, DVec p1, DVec a, DVec b, DVec c) {
  const DVec n = Cross(Sub(b, a), Sub(c, a));
  const double h0 = Dot(n, Sub(p0, a)), h1 = Dot(n, Sub(p1, a));
  if ((h0 <= 0 && h1 >= 0) || (h0 >= 0 && h1 <= 0)) {
    if (h0 != h1) {
      const DVec x = Add(p0, Mul(h0 / (h0 - h1), Sub(p1, p0)));
      const DVec in = ClosestOnTriangle(x, a, b, c);
      if (Dot(Sub(in, x), Sub(in, x)) < 1e-24 * (1 + Dot(x, x))) return 0.0;
    }
  }
  double best = std::numeric_limits<double>::infinity();
  for (DVec p : {p0, p1}) {
    const DVec q = Sub(ClosestOnTriangle(p, a, b, c), p);
    best = std::min(best, Dot(q, q));
  }
  best = std::min({best, SegmentSegmentSq(p0, p1, a, b), SegmentSegmentSq(p0, p1, b, c),
                   SegmentSegmentSq(p0, p1, c, a)});
  return std::sqrt(best);
}

DVec UnitSpace(Vec3 local, Vec3 placement, Vec3 r) {
  return {(double(local.x) + placement.x) / r.x, (double(local.y) + placement.y) / r.y,
          (double(local.z) + placement.z) / r.z};
}

// Every triangle within reach of the segment (the unit sphere's reach for a sweep, nothing
// for a ray), measured exactly, is handed over, once, in list order: the per-triangle code can
// find something only on those. And it is a search: long segments over a mesh are handed far
// fewer triangles than their box test would pass.
TEST_F(TriGridTest, QueryHandsOverEveryTriangleWithinReachOfTheSegment) {
  uint64_t handed = 0;
  uint64_t boxPassed = 0;
  uint64_t within = 0;
  for (const MeshCase& c : kMeshes) {
    SCOPED_TRACE(c.name);
    MeshFreeTriangles(Mesh());
    TestRandom rng{c.seed ^ 0x5bd1e995u};
    std::vector<MeshTri> tris;
    BuildMesh(c, rng, [&](Vec3 a, Vec3 b, Vec3 d) {
      Tri(a, b, d);
      tris.push_back(MeshTri{{}, a, b, d});
    });
    const Matrix4 place = Matrix4Translation(c.placement.x, c.placement.y, c.placement.z);
    for (int k = 0; k < 400; ++k) {
      const bool ray = rng.Chance(30);
      const float size = ray ? 1.0f : std::exp(rng.Uniform(std::log(0.1f), std::log(5.0f)));
      const Vec3 r =
          ray ? Vec3{1, 1, 1} : Vec3{size, rng.Chance(50) ? size : rng.Uniform(0.1f, 5), size};
      const float reach = ray ? 0.0f : 1.0f;
      // From near a random triangle, a short step, or a long one across the mesh.
      const MeshTri& t = tris[rng.Next() % (tris.size() - 1)];
      const Vec3 at = Vec3Div(Vec3TransformCoord(t.corner1, place), r);
      const Vec3 s = Vec3Add(at, rng.Point({-2, -2, -2}, {2, 2, 2}));
      const float stride = rng.Chance(50) ? 2.0f : 4 * c.span / size;
      const Vec3 e = Vec3Add(s, rng.Point({-stride, -stride, -stride}, {stride, stride, stride}));

      TriCandidates near;
      ASSERT_TRUE(TriGridQuery(Mesh(), s, e, reach, place, r, near));
      std::vector<bool> given(tris.size(), false);
      for (uint32_t n = 0; n < near.count; ++n) {
        const uint32_t number = near.entries[near.at[n]].number;
        if (n > 0) {
          ASSERT_LT(near.entries[near.at[n - 1]].number, number);
        }
        ASSERT_LT(number, tris.size());
        given[number] = true;
        // The grid's copy of the corners carries the triangle's own bits.
        for (int k = 0; k < 3; ++k) {
          const Vec3 want = k == 0   ? tris[number].corner1
                            : k == 1 ? tris[number].corner2
                                     : tris[number].corner3;
          const Vec3 got = near.entries[near.at[n]].corner[k];
          ExpectVecBits(got, want);
          if (HasFailure()) return;
        }
      }
      const DVec ds{s.x, s.y, s.z}, de{e.x, e.y, e.z};
      for (size_t i = 0; i + 1 < tris.size(); ++i) {  // the last one is not finite
        const double gap = SegmentTriangleDistance(
            ds, de, UnitSpace(tris[i].corner1, c.placement, r),
            UnitSpace(tris[i].corner2, c.placement, r), UnitSpace(tris[i].corner3, c.placement, r));
        if (gap <= reach * (1 + 1e-6)) {
          ASSERT_TRUE(given[i]) << "triangle " << i << " at " << gap;
          ++within;
        }
        const Vec3 ta = Vec3Div(Vec3TransformCoord(tris[i].corner1, place), r);
        const Vec3 tb = Vec3Div(Vec3TransformCoord(tris[i].corner2, place), r);
        const Vec3 tc = Vec3Div(Vec3TransformCoord(tris[i].corner3, place), r);
        boxPassed += SegmentTriBoxOverlap(s, e, ta, tb, tc);
      }
      ASSERT_TRUE(given.back()) << "a triangle that is not finite is always handed over";
      handed += near.count;
    }
  }
  EXPECT_GT(within, 1000u);
  EXPECT_LT(handed * 2, boxPassed);
}

TEST_F(TriGridTest, AddingATriangleRebuildsTheGrid) {
  for (int i = 0; i < 100; ++i) {
    const auto x = static_cast<float>(i);
    Tri({x, 0, 0}, {x, 0, 1}, {x + 1, 0, 0});
  }
  const Matrix4 place;
  TriCandidates near;
  ASSERT_TRUE(TriGridQuery(Mesh(), {50.5f, 5, 0}, {50.5f, 5, 0}, 1, place, {1, 1, 1}, near));
  EXPECT_EQ(near.count, 0u);
  Tri({50, 5, 0}, {50, 5, 1}, {51, 5, 0});
  ASSERT_TRUE(TriGridQuery(Mesh(), {50.5f, 5, 0}, {50.5f, 5, 0}, 1, place, {1, 1, 1}, near));
  ASSERT_EQ(near.count, 1u);
  EXPECT_EQ(near.entries[near.at[0]].number, 100u);
  EXPECT_EQ(near.entries[near.at[0]].corner[1].y, Mesh().tris.tail->corner2.y);
}

TEST_F(TriGridTest, FallsBackToTheWalkWhereItCannotAnswer) {
  const Vec3 s{5, 1, 0};
  TriCandidates near;
  for (int i = 0; i < 10; ++i) {
    const auto x = static_cast<float>(i);
    Tri({x, 0, 0}, {x, 0, 1}, {x + 1, 0, 0});
  }
  EXPECT_FALSE(TriGridQuery(Mesh(), s, s, 1, Matrix4{}, {1, 1, 1}, near)) << "small mesh";
  for (int i = 10; i < 100; ++i) {
    const auto x = static_cast<float>(i);
    Tri({x, 0, 0}, {x, 0, 1}, {x + 1, 0, 0});
  }
  EXPECT_TRUE(TriGridQuery(Mesh(), s, s, 1, Matrix4{}, {1, 1, 1}, near));
  Matrix4 scaled;
  scaled.at(1, 1) = 2;
  EXPECT_FALSE(TriGridQuery(Mesh(), s, s, 1, scaled, {1, 1, 1}, near)) << "not a translation";
  EXPECT_FALSE(TriGridQuery(Mesh(), s, s, 1, Matrix4{}, {0, 1, 1}, near)) << "zero scale";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(TriGridQuery(Mesh(), s, {nan, 0, 0}, 1, Matrix4{}, {1, 1, 1}, near)) << "NaN end";
}

}  // namespace
}  // namespace ovoid
