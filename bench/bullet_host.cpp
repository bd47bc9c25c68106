// The Bullet side of the benchmark: a btCollisionWorld over a btDbvtBroadphase, the terrain
// as a btBvhTriangleMeshShape, unit btSphereShapes moved by collide-and-slide on
// convexSweepTest, and rays through rayTest. Only the frames (or the rays) are timed.
#include <btBulletCollisionCommon.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_host.h"

namespace ovoid_bench {
namespace {

constexpr int kMaxIters = 4;
constexpr btScalar kSkin = 0.01f;
constexpr btScalar kMinMove2 = 1e-12f;

// The world and what it points at, torn down in reverse order.
struct BulletWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  // Terrain: float copies of the vertices and the indices, referenced by the mesh interface.
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::unique_ptr<btBvhTriangleMeshShape> terrainShape;
  btCollisionObject terrain;
  btSphereShape sphere{1.0f};
  std::vector<std::unique_ptr<btCollisionObject>> spheres;

  ~BulletWorld() {
    for (auto& s : spheres) world.removeCollisionObject(s.get());
    if (terrainShape) world.removeCollisionObject(&terrain);
  }
};

struct SweepCounts {
  long sweeps = 0, contacts = 0, hitsAtT0 = 0;
};

// Closest hit of a sphere sweep, skipping the moving sphere's own object.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  const btCollisionObject* self;
  SweepCallback(const btVector3& from, const btVector3& to, const btCollisionObject* moving)
      : ClosestConvexResultCallback(from, to), self(moving) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (proxy->m_clientObject == self) return false;
    return ClosestConvexResultCallback::needsCollision(proxy);
  }
};

// Builds the terrain's tree (Bullet's search index) and adds it; returns the build in ms.
double AddTerrain(BulletWorld& w, const Terrain& terrain) {
  for (const Point& v : terrain.vertices) {
    for (float c : ToFloat(v)) w.vertices.push_back(c);
  }
  for (const auto& t : terrain.triangles) w.indices.insert(w.indices.end(), t.begin(), t.end());
  w.mesh = std::make_unique<btTriangleIndexVertexArray>(
      static_cast<int>(terrain.triangles.size()), w.indices.data(), 3 * sizeof(int),
      static_cast<int>(terrain.vertices.size()), w.vertices.data(), 3 * sizeof(btScalar));
  const Clock::time_point start = Clock::now();
  w.terrainShape = std::make_unique<btBvhTriangleMeshShape>(w.mesh.get(), true);
  const double buildMs = MillisecondsSince(start);
  w.terrain.setCollisionShape(w.terrainShape.get());
  w.terrain.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  w.world.addCollisionObject(&w.terrain);
  return buildMs;
}

// Moves pos by rem, stopping SKIN short of each contact (measured along the motion) and
// sliding what is left along the contact plane, at most kMaxIters times.
void CollideAndSlide(const BulletWorld& w, const btCollisionObject* self, btVector3& pos,
                     btVector3 rem, SweepCounts& counts) {
  btTransform from, to;
  from.setIdentity();
  to.setIdentity();
  for (int it = 0; it < kMaxIters; ++it) {
    if (rem.length2() < kMinMove2) break;
    from.setOrigin(pos);
    to.setOrigin(pos + rem);
    SweepCallback hit(pos, pos + rem, self);
    w.world.convexSweepTest(&w.sphere, from, to, hit);
    ++counts.sweeps;
    if (!hit.hasHit()) {
      pos += rem;
      break;
    }
    ++counts.contacts;
    const btScalar t = hit.m_closestHitFraction;
    if (t == 0) ++counts.hitsAtT0;
    const btScalar length = rem.length();
    const btScalar travel = t * length - kSkin;
    if (travel > 0) pos += rem * (travel / length);
    rem *= 1 - t;
    // The normal as the sweep returns it, from the obstacle towards the sphere.
    const btVector3& n = hit.m_hitNormalWorld;
    rem -= n * rem.dot(n);
  }
}

void SetCounts(const SweepCounts& counts, RunRow& row) {
  row.sweeps = counts.sweeps;
  row.contacts = counts.contacts;
  row.hitsAtT0 = counts.hitsAtT0;
}

std::vector<Point> Centres(const std::vector<btVector3>& positions) {
  std::vector<Point> centres;
  for (const btVector3& p : positions) centres.push_back({p.x(), p.y(), p.z()});
  return centres;
}

void RunFall(const SceneData& data, RunRow& row) {
  BulletWorld w;
  row.setupMs = AddTerrain(w, data.terrain);
  // The spheres ignore each other, so they stay out of the world: only the terrain is hit.
  std::vector<btVector3> positions, motions;
  for (const FallSphere& s : data.fall) {
    const std::array<float, 3> p = ToFloat(s.start);
    positions.emplace_back(p[0], p[1], p[2]);
    motions.emplace_back(static_cast<float>(s.vx), static_cast<float>(-kFallStep),
                         static_cast<float>(s.vz));
  }
  SweepCounts counts;
  const Clock::time_point start = Clock::now();
  for (int f = 0; f < kFallFrames; ++f) {
    for (std::size_t i = 0; i < positions.size(); ++i) {
      CollideAndSlide(w, nullptr, positions[i], motions[i], counts);
    }
  }
  row.unit = "ms/frame";
  row.count = kFallFrames;
  row.time = MillisecondsSince(start) / kFallFrames;
  SetCounts(counts, row);
  row.centres = Centres(positions);
}

void RunCrowd(const SceneData& data, RunRow& row) {
  BulletWorld w;
  const Clock::time_point setup = Clock::now();
  std::vector<btVector3> positions, motions;
  for (const CrowdSphere& s : data.crowd.spheres) {
    const std::array<float, 3> p = ToFloat(s.start);
    positions.emplace_back(p[0], p[1], p[2]);
    motions.emplace_back(static_cast<float>(s.vx), 0.0f, static_cast<float>(s.vz));
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(&w.sphere);
    object->getWorldTransform().setOrigin(positions.back());
    w.world.addCollisionObject(object.get());
    w.spheres.push_back(std::move(object));
  }
  row.setupMs = MillisecondsSince(setup);
  SweepCounts counts;
  const Clock::time_point start = Clock::now();
  for (int f = 0; f < kCrowdFrames; ++f) {
    for (std::size_t i = 0; i < positions.size(); ++i) {
      btCollisionObject* self = w.spheres[i].get();
      CollideAndSlide(w, self, positions[i], motions[i], counts);
      // The broadphase box follows the sphere at once, so the next sweeps see it moved.
      self->getWorldTransform().setOrigin(positions[i]);
      w.world.updateSingleAabb(self);
    }
  }
  row.unit = "ms/frame";
  row.count = kCrowdFrames;
  row.time = MillisecondsSince(start) / kCrowdFrames;
  SetCounts(counts, row);
  row.centres = Centres(positions);
}

void RunRays(const SceneData& data, RunRow& row) {
  BulletWorld w;
  row.setupMs = AddTerrain(w, data.terrain);
  std::vector<std::pair<btVector3, btVector3>> segments;
  for (const RaySegment& r : data.rays) {
    const std::array<float, 3> from = ToFloat(r.from), to = ToFloat(r.to);
    segments.emplace_back(btVector3(from[0], from[1], from[2]), btVector3(to[0], to[1], to[2]));
  }
  row.hasRays = true;
  const Clock::time_point start = Clock::now();
  for (const auto& [from, to] : segments) {
    // The default flags test both faces of every triangle.
    btCollisionWorld::ClosestRayResultCallback hit(from, to);
    w.world.rayTest(from, to, hit);
    if (hit.hasHit()) {
      ++row.rayHits;
      row.fractionSum += hit.m_closestHitFraction;
    }
  }
  row.unit = "us/ray";
  row.count = static_cast<int>(segments.size());
  row.time = 1000.0 * MillisecondsSince(start) / row.count;
}

// Bullet builds its tree when the mesh shape is made: that is its whole index build.
void RunIndex(const SceneData& data, RunRow& row) {
  BulletWorld w;
  const Clock::time_point start = Clock::now();
  row.time = AddTerrain(w, data.terrain);
  row.setupMs = MillisecondsSince(start);
  row.unit = "ms";
  row.count = 1;
}

bool RunBullet(const HostOptions&, const SceneRequest& request, const SceneData& data, RunRow& row,
               std::string&) {
  switch (request.kind) {
    case SceneKind::kFall:
      RunFall(data, row);
      break;
    case SceneKind::kCrowd:
      RunCrowd(data, row);
      break;
    case SceneKind::kRays:
      RunRays(data, row);
      break;
    case SceneKind::kIndex:
      RunIndex(data, row);
      break;
  }
  return true;
}

}  // namespace
}  // namespace ovoid_bench

int main(int argc, char** argv) {
  return ovoid_bench::HostMain(argc, argv, "bullet", ovoid_bench::RunBullet);
}
