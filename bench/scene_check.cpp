/*
 * Compares scenes built by the generator against fixed reference sums and sample coordinates,
 * appending one readable line to errors for each mismatch. It stops early only where a size is
 * wrong. Each Check function sums coordinates, and velocities where there are any, over a set or a
 * prefix of it, and looks up the row for that size in a constant table. Expect compares each sum
 * while allowing for the rounding of the reference, and ExpectCount compares counts, which must
 * match exactly. A size with no table row gets only the checks that do not depend on a row.
 */
#include "scene_check.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ovoid_bench {
namespace {

// The references are rounded to a number of decimals; a value passes when it rounds to the
// same (within half a unit of the last decimal, with a little slack for the sums' order).
void Expect(std::vector<std::string>& errors, const std::string& what, double got, double want,
            int decimals) {
  // Half a unit of the last decimal, plus a relative slack for large sums: with 6 decimals and
  // want = 204264.996799 the tolerance is 0.5001e-6 + 2.04e-7, about 7.0e-7.
  const double tolerance = 0.5001 * std::pow(10.0, -decimals) + 1e-12 * std::fabs(want);
  if (std::fabs(got - want) <= tolerance) return;
  char line[256];
  // The got value is printed with three more decimals than the reference, so a near miss still
  // shows how far off it is; snprintf cuts any line longer than 255 characters.
  std::snprintf(line, sizeof line, "%s: got %.*f, want %.*f", what.c_str(), decimals + 3, got,
                decimals, want);
  errors.push_back(line);
}

// Exact comparison for sizes and draw counts, with no tolerance.
void ExpectCount(std::vector<std::string>& errors, const std::string& what, long got, long want) {
  if (got != want) {
    errors.push_back(what + ": got " + std::to_string(got) + ", want " + std::to_string(want));
  }
}

struct TerrainReference {
  int n;
  double sumAbsY, sumXY;
};
// One row per terrain resolution; CheckTerrain compares sums only for a terrain whose n matches a
// row.
constexpr TerrainReference kTerrainReferences[] = {
    {32, 1666.549993, -1596.673116},
    {128, 25751.948834, -54523.178088},
    {362, 204264.996799, -484889.835697},
};

struct FallReference {
  int m;
  double sumX, sumY, sumZ, sumVx, sumVz;
};
// Rows for the first 100 and the first 1000 spheres of one set, since a smaller fall set is a
// prefix of a larger one.
constexpr FallReference kFallReferences[] = {
    {100, -73.341448, 2058.213066, 114.829077, -1.554610, 3.168113},
    {1000, 1195.188296, 20205.010376, -2650.578017, -1.779113, 2.002579},
};

struct CrowdReference {
  int m;
  long draws;
  double sumX, sumZ, sumVx, sumVz;
};
// draws is the exact number of rejection-sampling candidates, so a change in the random sequence
// or in the gap test shows up here as well as in the sums.
constexpr CrowdReference kCrowdReferences[] = {
    {500, 645, 212.996326, 38.534998, -2.722681, 1.768146},
    {2000, 36650, 53.522040, 281.905289, -0.926660, -9.172131},
    {5000, 108089, -431.009587, -1097.743730, 21.959919, -1.574645},
};

void CheckFallPrefix(const std::vector<FallSphere>& fall, const FallReference& ref,
                     std::vector<std::string>& errors) {
  double sx = 0, sy = 0, sz = 0, svx = 0, svz = 0;
  // Reads fall[0] through fall[ref.m - 1], so fall must hold at least ref.m spheres; CheckFall
  // calls this only after confirming there are 1000.
  for (int i = 0; i < ref.m; ++i) {
    sx += fall[i].start[0];
    sy += fall[i].start[1];
    sz += fall[i].start[2];
    svx += fall[i].vx;
    svz += fall[i].vz;
  }
  const std::string name = "fall(" + std::to_string(ref.m) + ") ";
  Expect(errors, name + "sum x", sx, ref.sumX, 6);
  Expect(errors, name + "sum y", sy, ref.sumY, 6);
  Expect(errors, name + "sum z", sz, ref.sumZ, 6);
  Expect(errors, name + "sum vx", svx, ref.sumVx, 6);
  Expect(errors, name + "sum vz", svz, ref.sumVz, 6);
}

}  // namespace

void CheckTerrain(const Terrain& terrain, std::vector<std::string>& errors) {
  const std::string name = "terrain(" + std::to_string(terrain.n) + ") ";
  // Vertices per row: for n = 32 the terrain must have 33 * 33 = 1089 vertices and 2 * 32 * 32 =
  // 2048 triangles.
  const long side = terrain.n + 1;
  ExpectCount(errors, name + "vertices", static_cast<long>(terrain.vertices.size()), side * side);
  ExpectCount(errors, name + "triangles", static_cast<long>(terrain.triangles.size()),
              2L * terrain.n * terrain.n);
  double sumAbsY = 0, sumXY = 0;
  for (const Point& v : terrain.vertices) {
    sumAbsY += std::fabs(v[1]);
    sumXY += v[0] * v[1];
  }
  for (const TerrainReference& ref : kTerrainReferences) {
    if (ref.n != terrain.n) continue;
    Expect(errors, name + "sum |y|", sumAbsY, ref.sumAbsY, 6);
    Expect(errors, name + "sum x*y", sumXY, ref.sumXY, 6);
  }
  // Only the finest grid gets a single-vertex check: index side + 1 is grid point (1, 1), whose x
  // is -128 + 256/362, about -127.2928, compared to 12 decimals.
  if (terrain.n == 362) {
    const Point& v11 = terrain.vertices[side + 1];
    Expect(errors, name + "x_1", v11[0], -127.292817679558, 12);
    Expect(errors, name + "y(x_1, z_1)", v11[1], 0.283362543063, 12);
  }
}

void CheckFall(const std::vector<FallSphere>& fall, std::vector<std::string>& errors) {
  // A wrong size ends the check here, because the sample at index 0 and the prefix sums need
  // exactly 1000 spheres.
  if (fall.size() != 1000) {
    ExpectCount(errors, "fall spheres", static_cast<long>(fall.size()), 1000);
    return;
  }
  const FallSphere& s = fall[0];
  Expect(errors, "fall sphere 0 x", s.start[0], -36.681293277, 9);
  Expect(errors, "fall sphere 0 y", s.start[1], 27.514139703, 9);
  Expect(errors, "fall sphere 0 z", s.start[2], -3.339967411, 9);
  Expect(errors, "fall sphere 0 vx", s.vx, -0.296450876, 9);
  Expect(errors, "fall sphere 0 vz", s.vz, 0.239533321, 9);
  for (const FallReference& ref : kFallReferences) CheckFallPrefix(fall, ref, errors);
}

void CheckCrowd(const Crowd& crowd, std::vector<std::string>& errors) {
  // The size comes from the crowd itself, so only a crowd of 500, 2000 or 5000 spheres meets a
  // reference row; other sizes are not compared at all.
  const int m = static_cast<int>(crowd.spheres.size());
  const std::string name = "crowd(" + std::to_string(m) + ") ";
  double sx = 0, sz = 0, svx = 0, svz = 0;
  for (const CrowdSphere& s : crowd.spheres) {
    sx += s.start[0];
    sz += s.start[2];
    svx += s.vx;
    svz += s.vz;
  }
  for (const CrowdReference& ref : kCrowdReferences) {
    if (ref.m != m) continue;
    ExpectCount(errors, name + "draws", crowd.draws, ref.draws);
    Expect(errors, name + "sum x", sx, ref.sumX, 6);
    Expect(errors, name + "sum z", sz, ref.sumZ, 6);
    Expect(errors, name + "sum vx", svx, ref.sumVx, 6);
    Expect(errors, name + "sum vz", svz, ref.sumVz, 6);
  }
  // crowd(2000) places its first 500 spheres exactly as crowd(500) does; the directions,
  // drawn after the placement, differ.
  if (m == 500 || m == 2000) {
    Expect(errors, name + "sphere 0 x", crowd.spheres[0].start[0], -11.022353992, 9);
    Expect(errors, name + "sphere 0 z", crowd.spheres[0].start[2], 15.702013364, 9);
    Expect(errors, name + "sphere 499 x", crowd.spheres[499].start[0], 29.760263516, 9);
    Expect(errors, name + "sphere 499 z", crowd.spheres[499].start[2], 27.758122561, 9);
  }
  if (m == 500) {
    const CrowdSphere& first = crowd.spheres[0];
    Expect(errors, name + "direction 0 a", first.angle, 3.996886385, 9);
    Expect(errors, name + "direction 0 vx", first.vx, -0.131199368, 9);
    Expect(errors, name + "direction 0 vz", first.vz, -0.150952727, 9);
  }
  if (m == 5000) {
    Expect(errors, name + "sphere 0 x", crowd.spheres[0].start[0], -17.452060487, 9);
    Expect(errors, name + "sphere 0 z", crowd.spheres[0].start[2], 24.861521160, 9);
    Expect(errors, name + "sphere 4999 x", crowd.spheres[4999].start[0], 7.041972748, 9);
    Expect(errors, name + "sphere 4999 z", crowd.spheres[4999].start[2], 71.925871023, 9);
  }
}

void CheckRays(const std::vector<RaySegment>& rays, std::vector<std::string>& errors) {
  // As in CheckFall, the samples and sums are only meaningful for the full set, so a wrong count
  // is the only thing reported.
  if (rays.size() != 100000) {
    ExpectCount(errors, "rays", static_cast<long>(rays.size()), 100000);
    return;
  }
  // Only x and z are compared: every ray starts at y = 50 and ends at y = -50.
  Expect(errors, "ray 0 from x", rays[0].from[0], -5.636151787, 9);
  Expect(errors, "ray 0 from z", rays[0].from[2], -111.219674852, 9);
  Expect(errors, "ray 0 to x", rays[0].to[0], 2.303045085, 9);
  Expect(errors, "ray 0 to z", rays[0].to[2], -119.387623626, 9);
  double sx = 0, sz = 0, sdx = 0, sdz = 0;
  for (const RaySegment& r : rays) {
    sx += r.from[0];
    sz += r.from[2];
    // to - from gives back each offset to within a few ulps of 120, far below the
    // reference's last decimal even summed 100 000 times.
    sdx += r.to[0] - r.from[0];
    sdz += r.to[2] - r.from[2];
  }
  // The sums cover both start points and offsets, so the position draws and the slant draws are
  // each checked.
  Expect(errors, "rays sum x", sx, 23081.172566, 6);
  Expect(errors, "rays sum z", sz, -20253.511085, 6);
  Expect(errors, "rays sum dx", sdx, -1220.560601, 6);
  Expect(errors, "rays sum dz", sdz, 286.903277, 6);
}

}  // namespace ovoid_bench
