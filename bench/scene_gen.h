// The benchmark scenes, generated in double from fixed seeds so that every host builds the
// same spheres, meshes and rays: a heightfield terrain, spheres falling onto it, a crowd of
// spheres walking through each other, and segments cast down at the terrain.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ovoid_bench {

/// Marsaglia's xorshift32 (shifts 13, 17, 5); the state must never be 0.
struct Xorshift32 {
  uint32_t state;
  uint32_t Next();
  /// Uniform in [0, 1).
  double Unit();
  /// Uniform in [a, b).
  double Uniform(double a, double b);
};

constexpr uint32_t kFallSeed = 0x9E3779B9u;
constexpr uint32_t kCrowdSeed = 0x85EBCA6Bu;
constexpr uint32_t kRaysSeed = 0xC2B2AE35u;

constexpr int kFallFrames = 120;
constexpr int kCrowdFrames = 60;
/// The wanted downward step of a falling sphere per frame.
constexpr double kFallStep = 0.5;
/// Half the terrain's side: it spans [-128, 128] in x and z.
constexpr double kTerrainHalf = 128.0;

using Point = std::array<double, 3>;

/// A heightfield of (n+1)^2 vertices over [-128, 128]^2, two triangles per grid square with
/// the diagonal from (i, j) to (i+1, j+1), every front face pointing up.
struct Terrain {
  int n = 0;
  std::vector<Point> vertices;                    ///< index j*(n+1) + i
  std::vector<std::array<int32_t, 3>> triangles;  ///< 2 n^2, in emission order
};

Terrain GenerateTerrain(int n);

struct FallSphere {
  Point start;
  double vx, vz;  ///< the wanted displacement per frame is (vx, -0.5, vz)
};

/// The first m spheres of the falling set; a smaller set is a prefix of a larger one.
std::vector<FallSphere> GenerateFall(int m);

struct CrowdSphere {
  Point start;    ///< y is 0
  double angle;   ///< direction of walk, radians
  double vx, vz;  ///< the wanted displacement per frame, (0.2 cos a, 0, 0.2 sin a)
};

struct Crowd {
  double halfWidth = 0;
  long draws = 0;  ///< (x, z) candidates drawn by the rejection sampling
  std::vector<CrowdSphere> spheres;
};

/// Half-width of the square the crowd of m spheres is placed in (about the same density for
/// 2000 and 5000 spheres).
double CrowdHalfWidth(int m);

Crowd GenerateCrowd(int m);

struct RaySegment {
  Point from, to;
};

/// k segments from y = 50 down to y = -50, each slanted by up to 10 in x and z.
std::vector<RaySegment> GenerateRays(int k);

/// The float the libraries store for a generated double.
inline std::array<float, 3> ToFloat(const Point& p) {
  return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

}  // namespace ovoid_bench
