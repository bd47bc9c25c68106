// The Ovoid side of the benchmark: loads libovoid.so at run time and drives each scene
// through the exports alone, as a game does. Terrain: one object of type 2 with one mesh
// filled from a mesh block. Spheres: objects 1..M of type 1 with one unit ellipsoid each.
// Every frame hands in each sphere's peeked position plus its displacement (mode 0), then
// runs the solver once; only the frames (or the rays) are timed.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_host.h"
#include "library_loader.h"
#include "obj_mesh.h"
#include "ovoid/ovoid.h"

namespace ovoid_bench {
namespace {

#define OVOID_BENCH_EXPORTS(X)                                                                 \
  X(StopCollisionNUV)                                                                          \
  X(SetCollisionsNUV)                                                                          \
  X(NewCollObjNUV)                                                                             \
  X(AddObjShapeNUV) X(SetObjRadiusNUV) X(ActivateObjNUV) X(AddMeshNUV) X(UpdateObjNUV)         \
      X(RunCollisionNUV) X(PeekObjXNUV) X(PeekObjYNUV) X(PeekObjZNUV) X(RayIntersectObjectNUV) \
          X(RayHitDist)

// The exports this host calls, typed by the public header's prototypes.
struct OvoidApi {
#define OVOID_BENCH_FIELD(name) decltype(&::name) name = nullptr;
  OVOID_BENCH_EXPORTS(OVOID_BENCH_FIELD)
#undef OVOID_BENCH_FIELD
};

constexpr uint32_t kTerrainObject = 5000;
constexpr uint32_t kSphereType = 1;
constexpr uint32_t kTerrainType = 2;
constexpr uint32_t kEllipsoid = 1;
constexpr uint32_t kMesh = 2;
constexpr uint32_t kMove = 0;
constexpr uint32_t kPlace = 1;

uint32_t Bits(float value) {
  return OvoidFloatBits(value);
}
uint32_t Bits(double value) {
  return OvoidFloatBits(static_cast<float>(value));
}

bool LoadApi(const HostOptions& options, OvoidApi& api, std::string& error) {
  std::string path = options.library;
  if (path.empty() && std::getenv("OVOID_LIBRARY") != nullptr) path = std::getenv("OVOID_LIBRARY");
  if (path.empty()) {
    error = "no library: pass --lib PATH or set OVOID_LIBRARY";
    return false;
  }
  // Kept open for the life of the process: the library frees its objects when unloaded.
  void* library = ovoid_run::OpenLibrary(path, error);
  if (library == nullptr) return false;
#define OVOID_BENCH_RESOLVE(name)                              \
  if (void* address = ovoid_run::FindSymbol(library, #name)) { \
    api.name = reinterpret_cast<decltype(api.name)>(address);  \
  } else {                                                     \
    error = path + " does not export " #name;                  \
    return false;                                              \
  }
  OVOID_BENCH_EXPORTS(OVOID_BENCH_RESOLVE)
#undef OVOID_BENCH_RESOLVE
  return true;
}

// The terrain as one mesh object placed at the origin; returns the set-up time in ms.
double AddTerrain(const OvoidApi& api, const Terrain& terrain) {
  ovoid_run::ObjModel model;
  model.vertices.reserve(terrain.vertices.size());
  for (const Point& v : terrain.vertices) model.vertices.push_back(ToFloat(v));
  model.triangles = terrain.triangles;
  const std::vector<uint32_t> block = ovoid_run::BuildMeshBlock(model);

  const Clock::time_point start = Clock::now();
  api.NewCollObjNUV(kTerrainObject, kTerrainType);
  api.AddObjShapeNUV(kTerrainObject, kMesh);
  api.AddMeshNUV(kTerrainObject, block.data());
  api.ActivateObjNUV(kTerrainObject);
  api.UpdateObjNUV(kTerrainObject, Bits(0.0f), Bits(0.0f), Bits(0.0f), kPlace);
  return MillisecondsSince(start);
}

void AddSphere(const OvoidApi& api, uint32_t number, const Point& start) {
  api.NewCollObjNUV(number, kSphereType);
  api.AddObjShapeNUV(number, kEllipsoid);
  api.SetObjRadiusNUV(number, Bits(1.0f), Bits(1.0f), Bits(1.0f));
  api.ActivateObjNUV(number);
  api.UpdateObjNUV(number, Bits(start[0]), Bits(start[1]), Bits(start[2]), kPlace);
}

// Casts one segment at the terrain; true with the hit's fraction of the segment on a hit.
bool CastRay(const OvoidApi& api, const RaySegment& ray, double& fraction) {
  const std::array<float, 3> from = ToFloat(ray.from), to = ToFloat(ray.to);
  const int32_t hit =
      api.RayIntersectObjectNUV(kTerrainObject, kMesh, Bits(from[0]), Bits(from[1]), Bits(from[2]),
                                Bits(to[0]), Bits(to[1]), Bits(to[2]));
  if (hit != 1) return false;
  const double dx = double{to[0]} - from[0], dy = double{to[1]} - from[1],
               dz = double{to[2]} - from[2];
  fraction = OvoidBitsFloat(api.RayHitDist()) / std::sqrt(dx * dx + dy * dy + dz * dz);
  return true;
}

struct Motion {
  float dx, dy, dz;
};

// frames x (every sphere: peek + displacement in mode 0; one run); returns ms per frame.
double RunFrames(const OvoidApi& api, const std::vector<Motion>& motions, int frames) {
  const uint32_t count = static_cast<uint32_t>(motions.size());
  const Clock::time_point start = Clock::now();
  for (int f = 0; f < frames; ++f) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t number = i + 1;
      const float x = OvoidBitsFloat(api.PeekObjXNUV(number));
      const float y = OvoidBitsFloat(api.PeekObjYNUV(number));
      const float z = OvoidBitsFloat(api.PeekObjZNUV(number));
      const Motion& m = motions[i];
      api.UpdateObjNUV(number, Bits(x + m.dx), Bits(y + m.dy), Bits(z + m.dz), kMove);
    }
    api.RunCollisionNUV();
  }
  return MillisecondsSince(start) / frames;
}

std::vector<Point> Positions(const OvoidApi& api, std::size_t count) {
  std::vector<Point> centres;
  for (uint32_t number = 1; number <= count; ++number) {
    centres.push_back({OvoidBitsFloat(api.PeekObjXNUV(number)),
                       OvoidBitsFloat(api.PeekObjYNUV(number)),
                       OvoidBitsFloat(api.PeekObjZNUV(number))});
  }
  return centres;
}

void RunFall(const OvoidApi& api, const SceneData& data, RunRow& row) {
  row.setupMs = AddTerrain(api, data.terrain);
  // Any search structure the library builds on first use is built here, at "level load",
  // as the peer builds its tree with the mesh.
  double fraction = 0;
  CastRay(api, RaySegment{{0, 50, 0}, {0, -50, 0}}, fraction);
  api.SetCollisionsNUV(kSphereType, kTerrainType, kMesh, 2, 1);
  std::vector<Motion> motions;
  for (std::size_t i = 0; i < data.fall.size(); ++i) {
    AddSphere(api, static_cast<uint32_t>(i + 1), data.fall[i].start);
    motions.push_back({static_cast<float>(data.fall[i].vx), static_cast<float>(-kFallStep),
                       static_cast<float>(data.fall[i].vz)});
  }
  row.unit = "ms/frame";
  row.count = kFallFrames;
  row.time = RunFrames(api, motions, kFallFrames);
  row.centres = Positions(api, motions.size());
}

void RunCrowd(const OvoidApi& api, const SceneData& data, RunRow& row) {
  const Clock::time_point start = Clock::now();
  api.SetCollisionsNUV(kSphereType, kSphereType, kEllipsoid, 2, 1);
  std::vector<Motion> motions;
  for (std::size_t i = 0; i < data.crowd.spheres.size(); ++i) {
    const CrowdSphere& s = data.crowd.spheres[i];
    AddSphere(api, static_cast<uint32_t>(i + 1), s.start);
    motions.push_back({static_cast<float>(s.vx), 0.0f, static_cast<float>(s.vz)});
  }
  row.setupMs = MillisecondsSince(start);
  row.unit = "ms/frame";
  row.count = kCrowdFrames;
  row.time = RunFrames(api, motions, kCrowdFrames);
  row.centres = Positions(api, motions.size());
}

void RunRays(const OvoidApi& api, const SceneData& data, RunRow& row) {
  row.setupMs = AddTerrain(api, data.terrain);
  double fraction = 0;
  CastRay(api, data.rays[0], fraction);  // first use, untimed (see RunFall)
  row.hasRays = true;
  const Clock::time_point start = Clock::now();
  for (const RaySegment& ray : data.rays) {
    if (CastRay(api, ray, fraction)) {
      ++row.rayHits;
      row.fractionSum += fraction;
    }
  }
  row.unit = "us/ray";
  row.count = static_cast<int>(data.rays.size());
  row.time = 1000.0 * MillisecondsSince(start) / row.count;
}

// The first query on a fresh terrain pays for building the mesh's search index; its extra
// time over the average of the next queries is that build.
void RunIndex(const OvoidApi& api, const SceneData& data, RunRow& row) {
  constexpr int kFollowing = 1000;
  row.setupMs = AddTerrain(api, data.terrain);
  double fraction = 0;
  Clock::time_point start = Clock::now();
  CastRay(api, data.rays[0], fraction);
  const double first = MillisecondsSince(start);
  start = Clock::now();
  for (int k = 1; k <= kFollowing; ++k) CastRay(api, data.rays[k], fraction);
  const double following = MillisecondsSince(start) / kFollowing;
  row.unit = "ms";
  row.count = 1;
  row.time = first - following;
}

bool RunOvoid(const HostOptions& options, const SceneRequest& request, const SceneData& data,
              RunRow& row, std::string& error) {
  OvoidApi api;
  if (!LoadApi(options, api, error)) return false;
  switch (request.kind) {
    case SceneKind::kFall:
      RunFall(api, data, row);
      break;
    case SceneKind::kCrowd:
      RunCrowd(api, data, row);
      break;
    case SceneKind::kRays:
      RunRays(api, data, row);
      break;
    case SceneKind::kIndex:
      RunIndex(api, data, row);
      break;
  }
  api.StopCollisionNUV();
  return true;
}

}  // namespace
}  // namespace ovoid_bench

int main(int argc, char** argv) {
  return ovoid_bench::HostMain(argc, argv, "ovoid", ovoid_bench::RunOvoid);
}
