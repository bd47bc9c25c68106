#include "sanity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace ovoid_bench {
namespace {

double Dist(const Point& a, const Point& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// The nearest of many points spread over the triangle: an upper bound on the true distance,
// and close to it.
double SampledDistance(const Point& p, const Point& a, const Point& b, const Point& c) {
  constexpr int kSteps = 200;
  double best = std::numeric_limits<double>::infinity();
  for (int i = 0; i <= kSteps; ++i) {
    for (int j = 0; i + j <= kSteps; ++j) {
      const double u = double(i) / kSteps, v = double(j) / kSteps;
      const Point q{a[0] + (b[0] - a[0]) * u + (c[0] - a[0]) * v,
                    a[1] + (b[1] - a[1]) * u + (c[1] - a[1]) * v,
                    a[2] + (b[2] - a[2]) * u + (c[2] - a[2]) * v};
      best = std::min(best, Dist(p, q));
    }
  }
  return best;
}

TEST(ClosestPointOnTriangle, EveryRegionMatchesSampling) {
  const Point a{0, 0, 0}, b{4, 0, 0}, c{1, 0, 3};
  struct Case {
    const char* name;
    Point p;
    Point want;
  };
  const Case cases[] = {
      {"face, above", {1.5, 2, 1}, {1.5, 0, 1}},
      {"face, below", {1.5, -2, 1}, {1.5, 0, 1}},
      {"vertex a", {-1, 1, -1}, a},
      {"vertex b", {6, 0.5, -1}, b},
      {"vertex c", {1, 1, 5}, c},
      {"edge ab", {2, 1, -3}, {2, 0, 0}},
      {"edge ac", {-2, 0, 1}, {0.1, 0, 0.3}},
      {"edge bc", {4, 0, 3}, {2.5, 0, 1.5}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Point got = ClosestPointOnTriangle(k.p, a, b, c);
    EXPECT_NEAR(Dist(got, k.want), 0.0, 1e-12);
    EXPECT_NEAR(Dist(k.p, got), SampledDistance(k.p, a, b, c), 0.02);
  }
}

TEST(ClosestPointOnTriangle, RandomPointsNeverBeatenBySampling) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> coord(-3, 3);
  for (int trial = 0; trial < 200; ++trial) {
    const Point a{coord(rng), coord(rng), coord(rng)}, b{coord(rng), coord(rng), coord(rng)},
        c{coord(rng), coord(rng), coord(rng)}, p{coord(rng), coord(rng), coord(rng)};
    const double exact = Dist(p, ClosestPointOnTriangle(p, a, b, c));
    const double sampled = SampledDistance(p, a, b, c);
    // Sampling can only find points farther away, and not by more than its step.
    EXPECT_LE(exact, sampled + 1e-9) << "trial " << trial;
    EXPECT_GE(exact, sampled - 0.15) << "trial " << trial;
  }
}

TEST(SurfaceHeight, MatchesVerticesAndBothTrianglesOfASquare) {
  const StoredTerrain terrain = StoreTerrain(GenerateTerrain(32));
  // At every vertex of a row the surface is the vertex itself.
  for (int i = 0; i <= 32; i += 4) {
    const Point& v = terrain.vertices[5 * 33 + i];
    EXPECT_NEAR(SurfaceHeight(terrain, v[0], v[2]), v[1], 1e-9);
  }
  // Inside square (3, 7): the half on the z side of the diagonal is the plane of v00, v01,
  // v11; the other half that of v00, v11, v10.
  const Point v00 = terrain.vertices[7 * 33 + 3], v10 = terrain.vertices[7 * 33 + 4],
              v01 = terrain.vertices[8 * 33 + 3], v11 = terrain.vertices[8 * 33 + 4];
  const double h = v10[0] - v00[0];
  const double uZ = 0.2, wZ = 0.7;  // z side: w > u
  EXPECT_NEAR(SurfaceHeight(terrain, v00[0] + uZ * h, v00[2] + wZ * h),
              v00[1] + wZ * (v01[1] - v00[1]) + uZ * (v11[1] - v01[1]), 1e-9);
  const double uX = 0.8, wX = 0.1;  // x side: u > w
  EXPECT_NEAR(SurfaceHeight(terrain, v00[0] + uX * h, v00[2] + wX * h),
              v00[1] + uX * (v10[1] - v00[1]) + wX * (v11[1] - v10[1]), 1e-9);
}

TEST(DistanceToTerrain, EqualsTheNearestOfAllTriangles) {
  const StoredTerrain terrain = StoreTerrain(GenerateTerrain(32));
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> xz(-127, 127), dy(-1.5, 1.5);
  for (int trial = 0; trial < 100; ++trial) {
    const double x = xz(rng), z = xz(rng);
    const Point p{x, SurfaceHeight(terrain, x, z) + dy(rng), z};
    double all = std::numeric_limits<double>::infinity();
    for (const auto& t : terrain.triangles) {
      const Point& a = terrain.vertices[t[0]];
      all = std::min(all, Dist(p, ClosestPointOnTriangle(p, a, terrain.vertices[t[1]],
                                                         terrain.vertices[t[2]])));
    }
    const double near = DistanceToTerrain(terrain, p, 1.0);
    if (all < 1.0) {
      EXPECT_DOUBLE_EQ(near, all) << "trial " << trial;
    } else {
      EXPECT_GE(near, 1.0) << "trial " << trial;
    }
  }
}

TEST(MeasureFall, CountsRestingSinkingAndFallenSpheres) {
  const StoredTerrain terrain = StoreTerrain(GenerateTerrain(32));
  const auto at = [&](double x, double z, double above) {
    return Point{x, SurfaceHeight(terrain, x, z) + above, z};
  };
  // On the crest at x = 10 pi the surface is level along x, so 1.0 above touches it.
  const std::vector<Point> centres = {
      at(31.4159, 0, 1.02), at(31.4159, 0, 0.5), at(-50, 20, -0.25), {130, -40, 0}, {0, -40, -129}};
  const FallSanity s = MeasureFall(terrain, centres);
  EXPECT_EQ(s.over, 3);
  EXPECT_EQ(s.fellOff, 2);
  EXPECT_EQ(s.below, 1);
  EXPECT_EQ(s.penDeep, 2);
  EXPECT_NEAR(s.restMin, -0.25, 1e-9);
  EXPECT_NEAR(s.restAvg, (1.02 + 0.5 - 0.25) / 3, 1e-9);
  // The sunken sphere: its centre lies 0.25 under a gentle slope, a little less than that
  // from the mesh, and the distance does not tell above from below.
  EXPECT_GT(s.penMax, 0.75);
  EXPECT_LT(s.penMax, 0.76);
}

TEST(MeasureCrowd, ClosestPairAndOverlapsMatchBruteForce) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> xz(-20, 20);
  std::vector<Point> centres;
  for (int k = 0; k < 300; ++k) centres.push_back({xz(rng), 0, xz(rng)});
  double closest = std::numeric_limits<double>::infinity();
  int overlapping = 0;
  for (std::size_t i = 0; i < centres.size(); ++i) {
    for (std::size_t j = i + 1; j < centres.size(); ++j) {
      const double d = Dist(centres[i], centres[j]);
      closest = std::min(closest, d);
      if (d < 2 - 1e-3) ++overlapping;
    }
  }
  const CrowdSanity s = MeasureCrowd(centres);
  EXPECT_DOUBLE_EQ(s.closest, closest);
  EXPECT_EQ(s.overlapping, overlapping);
  // Two spheres far apart: the closest pair lies beyond the grid's reach.
  const CrowdSanity sparse = MeasureCrowd({{0, 0, 0}, {30, 0, 40}});
  EXPECT_DOUBLE_EQ(sparse.closest, 50.0);
  EXPECT_EQ(sparse.overlapping, 0);
}

}  // namespace
}  // namespace ovoid_bench
