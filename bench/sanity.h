// What a scene's end state says about a library's answers, computed in double by the host
// from the positions the library reports: how the falling spheres rest on the terrain, how
// close the crowd's spheres came to each other.
#pragma once

#include <vector>

#include "scene_gen.h"

namespace ovoid_bench {

/// The terrain as the libraries hold it: every vertex rounded to float, then read back in
/// double, so that heights and distances are measured against the very mesh they collide with.
struct StoredTerrain {
  int n = 0;
  std::vector<Point> vertices;
  std::vector<std::array<int32_t, 3>> triangles;
};

StoredTerrain StoreTerrain(const Terrain& terrain);

/// The point of triangle abc nearest to p (Real-Time Collision Detection 5.1.5).
Point ClosestPointOnTriangle(const Point& p, const Point& a, const Point& b, const Point& c);

/// Height of the terrain surface at (x, z), interpolated on the triangle under the point;
/// x and z must lie within [-128, 128].
double SurfaceHeight(const StoredTerrain& terrain, double x, double z);

/// Distance from p to the nearest terrain triangle, exact when it is below limit; otherwise
/// some value of at least limit (only triangles within limit in x and z are visited).
double DistanceToTerrain(const StoredTerrain& terrain, const Point& p, double limit);

struct FallSanity {
  int over = 0;        ///< spheres whose centre is still over the terrain (|x|, |z| <= 128)
  double restAvg = 0;  ///< centre y minus the surface height under it, over those
  double restMin = 0;
  double penMax = 0;  ///< largest 1 - distance to the mesh (0 when none is closer than 1)
  int penDeep = 0;    ///< spheres whose penetration exceeds 1e-3
  int below = 0;      ///< centres under the surface
  int fellOff = 0;    ///< spheres no longer over the terrain
};

FallSanity MeasureFall(const StoredTerrain& terrain, const std::vector<Point>& centres);

struct CrowdSanity {
  double closest = 0;   ///< smallest centre distance of any pair
  int overlapping = 0;  ///< pairs closer than 2 - 1e-3
};

CrowdSanity MeasureCrowd(const std::vector<Point>& centres);

}  // namespace ovoid_bench
