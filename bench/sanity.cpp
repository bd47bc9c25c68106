#include "sanity.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace ovoid_bench {
namespace {

constexpr double kRadius = 1.0;
constexpr double kDeep = 1e-3;

Point Sub(const Point& a, const Point& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double Dot(const Point& a, const Point& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Point AddScaled(const Point& a, const Point& d, double s) {
  return {a[0] + d[0] * s, a[1] + d[1] * s, a[2] + d[2] * s};
}
double Distance(const Point& a, const Point& b) {
  const Point d = Sub(a, b);
  return std::sqrt(Dot(d, d));
}

// The grid column holding x (or z), clamped to the terrain's n columns.
int Column(const StoredTerrain& terrain, double v) {
  const int c = static_cast<int>(std::floor((v + kTerrainHalf) * terrain.n / (2 * kTerrainHalf)));
  return std::clamp(c, 0, terrain.n - 1);
}

}  // namespace

StoredTerrain StoreTerrain(const Terrain& terrain) {
  StoredTerrain stored;
  stored.n = terrain.n;
  stored.triangles = terrain.triangles;
  stored.vertices.reserve(terrain.vertices.size());
  for (const Point& v : terrain.vertices) {
    const std::array<float, 3> f = ToFloat(v);
    stored.vertices.push_back({f[0], f[1], f[2]});
  }
  return stored;
}

Point ClosestPointOnTriangle(const Point& p, const Point& a, const Point& b, const Point& c) {
  const Point ab = Sub(b, a), ac = Sub(c, a), ap = Sub(p, a);
  const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;  // vertex region a
  const Point bp = Sub(p, b);
  const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;  // vertex region b
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return AddScaled(a, ab, d1 / (d1 - d3));  // edge ab
  const Point cp = Sub(p, c);
  const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;  // vertex region c
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return AddScaled(a, ac, d2 / (d2 - d6));  // edge ac
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {  // edge bc
    return AddScaled(b, Sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6)));
  }
  // Inside the face: barycentric (u, v, w) = (va, vb, vc) / (va + vb + vc).
  const double denom = 1.0 / (va + vb + vc);
  const double v = vb * denom, w = vc * denom;
  return {a[0] + ab[0] * v + ac[0] * w, a[1] + ab[1] * v + ac[1] * w, a[2] + ab[2] * v + ac[2] * w};
}

double SurfaceHeight(const StoredTerrain& terrain, double x, double z) {
  const int i = Column(terrain, x), j = Column(terrain, z);
  const std::size_t first = 2 * (static_cast<std::size_t>(j) * terrain.n + i);
  // The quad's two triangles meet on the diagonal from (i, j) to (i+1, j+1); the point lies
  // in the one for which all three barycentric weights in the xz plane are non-negative
  // (on the diagonal both give the same height).
  double best = 0, bestWorst = -std::numeric_limits<double>::infinity();
  for (std::size_t t = first; t < first + 2; ++t) {
    const Point& a = terrain.vertices[terrain.triangles[t][0]];
    const Point& b = terrain.vertices[terrain.triangles[t][1]];
    const Point& c = terrain.vertices[terrain.triangles[t][2]];
    // Weights of b and c from the 2 x 2 system in (x, z).
    const double e1x = b[0] - a[0], e1z = b[2] - a[2], e2x = c[0] - a[0], e2z = c[2] - a[2];
    const double px = x - a[0], pz = z - a[2];
    const double det = e1x * e2z - e2x * e1z;
    const double wb = (px * e2z - e2x * pz) / det;
    const double wc = (e1x * pz - px * e1z) / det;
    const double wa = 1.0 - wb - wc;
    const double worst = std::min({wa, wb, wc});
    if (worst > bestWorst) {
      bestWorst = worst;
      best = a[1] + wb * (b[1] - a[1]) + wc * (c[1] - a[1]);
    }
  }
  return best;
}

double DistanceToTerrain(const StoredTerrain& terrain, const Point& p, double limit) {
  // A triangle lies inside its grid square in x and z, so only the squares that meet the
  // box p +- limit can hold a triangle nearer than limit.
  const int i0 = Column(terrain, p[0] - limit), i1 = Column(terrain, p[0] + limit);
  const int j0 = Column(terrain, p[2] - limit), j1 = Column(terrain, p[2] + limit);
  double nearest = std::numeric_limits<double>::infinity();
  for (int j = j0; j <= j1; ++j) {
    for (int i = i0; i <= i1; ++i) {
      const std::size_t first = 2 * (static_cast<std::size_t>(j) * terrain.n + i);
      for (std::size_t t = first; t < first + 2; ++t) {
        const Point& a = terrain.vertices[terrain.triangles[t][0]];
        const Point& b = terrain.vertices[terrain.triangles[t][1]];
        const Point& c = terrain.vertices[terrain.triangles[t][2]];
        nearest = std::min(nearest, Distance(p, ClosestPointOnTriangle(p, a, b, c)));
      }
    }
  }
  return nearest;
}

FallSanity MeasureFall(const StoredTerrain& terrain, const std::vector<Point>& centres) {
  FallSanity s;
  double restSum = 0;
  s.restMin = std::numeric_limits<double>::infinity();
  for (const Point& c : centres) {
    if (!(std::fabs(c[0]) <= kTerrainHalf && std::fabs(c[2]) <= kTerrainHalf)) {
      ++s.fellOff;
      continue;
    }
    ++s.over;
    const double rest = c[1] - SurfaceHeight(terrain, c[0], c[2]);
    restSum += rest;
    s.restMin = std::min(s.restMin, rest);
    if (rest < 0) ++s.below;
    const double pen = kRadius - DistanceToTerrain(terrain, c, kRadius);
    if (pen > 0) s.penMax = std::max(s.penMax, pen);
    if (pen > kDeep) ++s.penDeep;
  }
  if (s.over > 0) {
    s.restAvg = restSum / s.over;
  } else {
    s.restMin = 0;
  }
  return s;
}

CrowdSanity MeasureCrowd(const std::vector<Point>& centres) {
  constexpr double kCell = 4.0;
  constexpr double kTouch = 2 * kRadius - kDeep;
  CrowdSanity s;
  s.closest = std::numeric_limits<double>::infinity();
  if (centres.size() < 2) return s;
  // Pairs closer than a cell lie in neighbouring cells of an x-z grid; the closest pair of a
  // crowd this dense is nearer than that, and a full scan covers the rare sparse case.
  double minX = centres[0][0], minZ = centres[0][2], maxX = minX, maxZ = minZ;
  for (const Point& c : centres) {
    minX = std::min(minX, c[0]);
    maxX = std::max(maxX, c[0]);
    minZ = std::min(minZ, c[2]);
    maxZ = std::max(maxZ, c[2]);
  }
  const int nx = static_cast<int>((maxX - minX) / kCell) + 1;
  const int nz = static_cast<int>((maxZ - minZ) / kCell) + 1;
  std::vector<std::vector<int>> cells(static_cast<std::size_t>(nx) * nz);
  auto cellX = [&](double x) { return std::min(nx - 1, static_cast<int>((x - minX) / kCell)); };
  auto cellZ = [&](double z) { return std::min(nz - 1, static_cast<int>((z - minZ) / kCell)); };
  for (std::size_t k = 0; k < centres.size(); ++k) {
    cells[static_cast<std::size_t>(cellZ(centres[k][2])) * nx + cellX(centres[k][0])].push_back(
        static_cast<int>(k));
  }
  for (std::size_t k = 0; k < centres.size(); ++k) {
    const int ci = cellX(centres[k][0]), cj = cellZ(centres[k][2]);
    for (int j = std::max(0, cj - 1); j <= std::min(nz - 1, cj + 1); ++j) {
      for (int i = std::max(0, ci - 1); i <= std::min(nx - 1, ci + 1); ++i) {
        for (int other : cells[static_cast<std::size_t>(j) * nx + i]) {
          if (other <= static_cast<int>(k)) continue;  // each pair once
          const double d = Distance(centres[k], centres[other]);
          s.closest = std::min(s.closest, d);
          if (d < kTouch) ++s.overlapping;
        }
      }
    }
  }
  if (s.closest >= kCell) {
    for (std::size_t k = 0; k < centres.size(); ++k) {
      for (std::size_t other = k + 1; other < centres.size(); ++other) {
        s.closest = std::min(s.closest, Distance(centres[k], centres[other]));
      }
    }
  }
  return s;
}

}  // namespace ovoid_bench
