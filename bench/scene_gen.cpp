/*
 * Builds the benchmark scenes deterministically, so that the same call gives the same doubles on
 * every host. Each random scene starts its own xorshift32 generator from a fixed seed and draws
 * values in a fixed order. The terrain uses no random numbers. The crowd places all its spheres by
 * rejection sampling before drawing any directions.
 */
#include "scene_gen.h"

#include <cmath>
#include <cstddef>

namespace ovoid_bench {

uint32_t Xorshift32::Next() {
  // A state of 0 maps to 0 and stays there, which is why the seed must be non-zero.
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

double Xorshift32::Unit() {
  // Divides by 2^32, so an output of 2^31 gives 0.5 and the largest, 2^32 - 1, gives just under 1.
  return Next() * (1.0 / 4294967296.0);
}

double Xorshift32::Uniform(double a, double b) {
  return a + (b - a) * Unit();
}

Terrain GenerateTerrain(int n) {
  Terrain terrain;
  terrain.n = n;
  const int side = n + 1;
  terrain.vertices.reserve(static_cast<std::size_t>(side) * side);
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      // The grid step is 256 / n, so n must be at least 1; with n = 32, i = 1 gives x = -120.
      const double x = -128.0 + (256.0 * i) / n;
      const double z = -128.0 + (256.0 * j) / n;
      const double y = 4.0 * std::sin(0.05 * x) * std::cos(0.07 * z);
      terrain.vertices.push_back({x, y, z});
    }
  }
  terrain.triangles.reserve(2 * static_cast<std::size_t>(n) * n);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const int32_t v00 = j * side + i, v10 = v00 + 1, v01 = v00 + side, v11 = v01 + 1;
      // (B - A) x (C - A) has y = h^2 > 0 for both: the fronts face up.
      terrain.triangles.push_back({v00, v01, v11});
      terrain.triangles.push_back({v00, v11, v10});
    }
  }
  return terrain;
}

std::vector<FallSphere> GenerateFall(int m) {
  Xorshift32 rng{kFallSeed};
  std::vector<FallSphere> spheres;
  spheres.reserve(m);
  for (int i = 0; i < m; ++i) {
    // Five draws per sphere, so sphere i uses draws 5i to 5i + 4 and GenerateFall(100) equals the
    // first 100 spheres of GenerateFall(1000).
    FallSphere s;
    // One statement per draw: the order of the draws is part of the scene.
    const double x = rng.Uniform(-100, 100);
    const double y = rng.Uniform(10, 30);
    const double z = rng.Uniform(-100, 100);
    s.start = {x, y, z};
    s.vx = rng.Uniform(-0.3, 0.3);
    s.vz = rng.Uniform(-0.3, 0.3);
    spheres.push_back(s);
  }
  return spheres;
}

double CrowdHalfWidth(int m) {
  // Keeps the density close: 2000 / 120^2 and 5000 / 190^2 are both about 0.139 spheres per unit
  // of area.
  return m > 2000 ? 95.0 : 60.0;
}

Crowd GenerateCrowd(int m) {
  constexpr double kMinGap = 2.1;
  Crowd crowd;
  crowd.halfWidth = CrowdHalfWidth(m);
  const double w = crowd.halfWidth;
  Xorshift32 rng{kCrowdSeed};

  // Accepted spheres bucketed in cells as wide as the minimum gap, so a candidate is compared
  // only with the 3 x 3 cells around it; every sphere farther away passes the test anyway.
  const int cells = static_cast<int>(std::ceil(2.0 * w / kMinGap)) + 1;
  // With w = 60 the grid has ceil(120 / 2.1) + 1 = 58 + 1 = 59 cells per side.
  std::vector<std::vector<int>> buckets(static_cast<std::size_t>(cells) * cells);
  auto cellOf = [&](double v) {
    const int c = static_cast<int>(std::floor((v + w) / kMinGap));
    return c < 0 ? 0 : (c >= cells ? cells - 1 : c);
  };

  while (static_cast<int>(crowd.spheres.size()) < m) {
    const double x = rng.Uniform(-w, w);
    const double z = rng.Uniform(-w, w);
    // Counted for every candidate, accepted or rejected; each candidate costs two draws.
    ++crowd.draws;
    const int ci = cellOf(x), cj = cellOf(z);
    bool clear = true;
    for (int j = cj - 1; j <= cj + 1 && clear; ++j) {
      for (int i = ci - 1; i <= ci + 1 && clear; ++i) {
        if (i < 0 || j < 0 || i >= cells || j >= cells) continue;
        for (int k : buckets[static_cast<std::size_t>(j) * cells + i]) {
          const Point& p = crowd.spheres[k].start;
          if ((x - p[0]) * (x - p[0]) + (z - p[2]) * (z - p[2]) < kMinGap * kMinGap) {
            clear = false;
            break;
          }
        }
      }
    }
    if (!clear) continue;
    buckets[static_cast<std::size_t>(cj) * cells + ci].push_back(
        static_cast<int>(crowd.spheres.size()));
    CrowdSphere s{};
    s.start = {x, 0.0, z};
    crowd.spheres.push_back(s);
  }
  // Directions are drawn only after every placement, so the placement sequence depends on the seed
  // and the half-width alone.
  for (CrowdSphere& s : crowd.spheres) {
    s.angle = 2 * M_PI * rng.Unit();
    s.vx = 0.2 * std::cos(s.angle);
    s.vz = 0.2 * std::sin(s.angle);
  }
  return crowd;
}

std::vector<RaySegment> GenerateRays(int k) {
  Xorshift32 rng{kRaysSeed};
  std::vector<RaySegment> rays;
  rays.reserve(k);
  for (int r = 0; r < k; ++r) {
    // Four draws per ray in a fixed order: start x, start z, then the x and z offsets.
    const double x = rng.Uniform(-120, 120);
    const double z = rng.Uniform(-120, 120);
    const double dx = rng.Uniform(-10, 10);
    const double dz = rng.Uniform(-10, 10);
    rays.push_back({{x, 50.0, z}, {x + dx, -50.0, z + dz}});
  }
  return rays;
}

}  // namespace ovoid_bench
