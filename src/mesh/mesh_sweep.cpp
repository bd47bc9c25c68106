#include "mesh/mesh_sweep.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/contacts.h"
#include "ellipsoid/ellip_shape.h"
#include "mesh/edge_corner.h"
#include "mesh/mesh_shape.h"
#include "mesh/tri_grid.h"
#include "mesh/tri_tests.h"

namespace ovoid {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Whether the source's previous run ended on this body, standing on it: some record of that
// run stopped at a contact with it whose normal leans upward by more than 0.3.
bool RodeOn(const CollBody& source, const CollBody* destination) {
  for (const CollPass* pass = source.prevPasses.head; pass != nullptr; pass = pass->link.next) {
    const CollHit* hit = pass->nearest;
    if (hit != nullptr && hit->other == destination &&
        static_cast<double>(hit->hitNormal.y) > 0.3) {
      return true;
    }
  }
  return false;
}

// Calls visit(number) for each triangle of the destination body that was the source's
// nearest contact in an earlier pass of this run (under concave mode 1, only the pass just
// before), until visit returns false; then false. The triangle is known by its body and
// number, not by its mesh shape.
template <class Visit>
bool ForEachEarlierHit(const MeshSweep& sweep, Visit visit) {
  for (const CollPass* pass = sweep.pass->link.prev; pass != nullptr; pass = pass->link.prev) {
    const CollHit* hit = pass->nearest;
    if (hit != nullptr && hit->other == sweep.dstBody && hit->rule != nullptr &&
        IsEllipMeshRule(*hit->rule) && !visit(hit->triIndex)) {
      return false;
    }
    if (sweep.world->concaveMode == 1) break;
  }
  return true;
}

// Whether the triangle under test was the source's nearest contact in an earlier pass, so
// that it does not stop the source twice.
bool HitInEarlierPass(const MeshSweep& sweep) {
  return !ForEachEarlierHit(sweep, [&](int32_t number) { return number != sweep.triIndex; });
}

// The triangle numbers HitInEarlierPass would find, gathered once per sweep and sorted, so
// that a candidate (they come in ascending number) costs a step of a cursor instead of a
// walk over every earlier record. False when there was no memory for them.
bool GatherEarlierHits(const MeshSweep& sweep, Scratch<int32_t>& out) {
  out.Clear();
  if (!ForEachEarlierHit(sweep, [&](int32_t number) { return out.Push(number); })) return false;
  std::sort(out.data, out.data + out.size);
  return true;
}

// Lower bounds on the fraction of the motion at which any stage can record a touch on
// triangle abc (unit space), or -infinity. The unit sphere touches nothing of the triangle
// before its centre has come within 1 of it: at least the start's distance from the triangle
// less 1 along the motion; and a start more than 1 from the triangle also rules out the
// touches at or before the start. The slack covers the float roundings of the stages (a few
// 2^-24 of the magnitudes involved) many times over, and is taken off once more, so that a
// bound above a fraction f leaves even a triangle whose edge stage rounds a little below its
// face stage unable to come within rounding of f.
struct TouchBound {
  const MeshSweep& sweep;
  double startMagnitude;

  explicit TouchBound(const MeshSweep& s)
      : sweep(s), startMagnitude(std::max(Magnitude(s.start), Magnitude(s.end))) {}

  static double Magnitude(Vec3 v) {
    return std::max(std::max(std::fabs(v.x), std::fabs(v.y)), std::fabs(v.z));
  }
  double Slack(Vec3 a, Vec3 b, Vec3 c) const {
    const double m =
        std::max(std::max(startMagnitude, Magnitude(a)), std::max(Magnitude(b), Magnitude(c)));
    return 1e-5 * (m + 1.0);
  }
  double FromDistance(double distance, double slack) const {
    const double travel = distance - 1.0 - 2.0 * slack;
    if (!(travel > 0.0)) return -kInfinity;
    const double earliest = travel / sweep.length * (1.0 - 1e-6) - 1e-7;
    return earliest >= 0.0 ? earliest : -kInfinity;
  }
  // From the distance to the triangle's box, which holds it: cheap, and lower.
  double Rough(Vec3 a, Vec3 b, Vec3 c) const {
    double gap2 = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
      const double s = (&sweep.start.x)[axis];
      const double lo = std::min(std::min((&a.x)[axis], (&b.x)[axis]), (&c.x)[axis]);
      const double hi = std::max(std::max((&a.x)[axis], (&b.x)[axis]), (&c.x)[axis]);
      const double out = s < lo ? lo - s : s > hi ? s - hi : 0.0;
      gap2 += out * out;
    }
    return FromDistance(std::sqrt(gap2), Slack(a, b, c));
  }
  // From the distance to the triangle itself.
  double Exact(Vec3 a, Vec3 b, Vec3 c) const {
    return FromDistance(PointTriangleDistance(sweep.start, a, b, c), Slack(a, b, c));
  }
};

// The unit sphere against the plane of triangle abc (unit space); edges and corners when
// the touch on the plane falls outside the triangle.
void SweepMeshFace(MeshSweep& sweep, Vec3 a, Vec3 b, Vec3 c) {
  const Vec3 n = Vec3Normalize(Vec3Cross(Vec3Sub(b, a), Vec3Sub(c, a)));
  // Only a start strictly in front of the plane and within reach of it counts; a
  // degenerate triangle has n = 0 and so never gets further.
  const float dist = Vec3Dot(n, Vec3Sub(sweep.start, a));
  if (!(dist > 0.0f)) return;
  if (!(dist - 1.0f < sweep.length)) return;
  // A stationary source has no numeric direction: nd is not a number and passes.
  const float nd = Vec3Dot(n, sweep.dir);
  if (nd >= 0.0f) return;
  float f;
  Vec3 p;
  if (dist < 1.0f) {
    // Already cutting the plane: pushed out along n, no motion before the touch.
    f = 0.0f;
    p = Vec3Add(sweep.start, Vec3Scale(1.0f - dist, n));
  } else {
    const float travel = std::fabs((dist - 1.0f) / nd);
    if (travel > sweep.length) return;
    f = travel / sweep.length;
    p = Vec3Add(sweep.start, Vec3Scale(travel, sweep.dir));
  }
  // Equal times go on; the insertion keeps the earlier contact.
  if (TouchLater(sweep, f)) return;
  const Vec3 q = Vec3Sub(p, n);
  if (PointInTriangle(q, n, a, b, c)) {
    RecordMeshHit(sweep, p, q, f, 0);
    return;
  }
  SweepMeshEdge(sweep, a, b);
  SweepMeshEdge(sweep, b, c);
  SweepMeshEdge(sweep, c, a);
  SweepMeshCorner(sweep, a);
  SweepMeshCorner(sweep, b);
  SweepMeshCorner(sweep, c);
}

}  // namespace

bool TouchLater(const MeshSweep& sweep, float f) {
  if (sweep.trial) return static_cast<double>(f) > sweep.trialBest;
  const CollHit* nearest = sweep.pass->nearest;
  return nearest != nullptr && static_cast<double>(f) > nearest->toi;
}

bool TouchNotEarlier(const MeshSweep& sweep, float f) {
  if (sweep.trial) return !(static_cast<double>(f) < sweep.trialBest);
  const CollHit* nearest = sweep.pass->nearest;
  return nearest != nullptr && !(static_cast<double>(f) < nearest->toi);
}

namespace {

// A candidate triangle, placed and scaled once: its number, its corners in the world and in
// the unit space, and the earliest fraction at which a stage could touch it.
struct Placed {
  int32_t number;
  Vec3 world[3];
  Vec3 unit[3];
  double earliest;
};

// Candidates a sweep places ahead of testing; with more, it tests them as they come.
constexpr uint32_t kPlacedAhead = 64;

}  // namespace

void SweepEllipMesh(World& world, CollRule& rule, CollShape& source, CollShape& destination) {
  if (rule.srcKind != 1 || rule.dstKind != 2) return;
  if (source.kind != kEllipsoid || destination.kind != kMesh) return;
  if (source.body == nullptr || destination.body == nullptr) return;
  CollPass* pass = source.body->passes.tail;
  if (pass == nullptr) return;

  MeshSweep sweep;
  sweep.world = &world;
  sweep.rule = &rule;
  sweep.srcBody = source.body;
  sweep.dstBody = destination.body;
  sweep.ellip = &AsEllip(source);
  sweep.mesh = &AsMesh(destination);
  sweep.pass = pass;
  const Vec3 radius = sweep.ellip->radius;
  const CollBody& dst = *sweep.dstBody;

  Vec3 s = Vec3Add(pass->start, sweep.ellip->offset);
  Vec3 e = Vec3Add(pass->end, sweep.ellip->offset);
  // A moving mesh carries the source's start by its own motion of the last update, and,
  // under dynamic response 3, the end too for a source that stood on it.
  if (world.passNumber == 1 && rule.dynResponse > 1) {
    s = Vec3TransformCoord(s, dst.motionMatrix);
    if (rule.dynResponse == 3 && RodeOn(*sweep.srcBody, sweep.dstBody)) {
      e = Vec3TransformCoord(e, dst.motionMatrix);
    }
  }
  sweep.start = Vec3Div(s, radius);
  sweep.end = Vec3Div(e, radius);
  if (!SegmentMeshBoxOverlap(*sweep.mesh, sweep.start, sweep.end, dst.worldMatrix, radius)) {
    return;
  }

  sweep.triIndex = 0;
  sweep.motion = Vec3Sub(sweep.end, sweep.start);
  sweep.length = std::sqrt(Vec3LengthSq(sweep.motion));
  // For L = 0 this is 0 · (1 / 0): not a number, on purpose (see the face stage).
  sweep.dir = Vec3Scale(1.0f / sweep.length, sweep.motion);
  ++world.counts.meshSweeps;

  // The plain walk: every triangle and every earlier record, as the reference.
  if (!world.useIndexes) {
    int32_t number = 0;
    for (const MeshTri* tri = sweep.mesh->tris.head; tri != nullptr; tri = tri->link.next) {
      ++world.counts.trianglesHanded;
      sweep.triIndex = ++number;
      if (HitInEarlierPass(sweep)) continue;
      sweep.worldCorner1 = Vec3TransformCoord(tri->corner1, dst.worldMatrix);
      sweep.worldCorner2 = Vec3TransformCoord(tri->corner2, dst.worldMatrix);
      sweep.worldCorner3 = Vec3TransformCoord(tri->corner3, dst.worldMatrix);
      const Vec3 a = Vec3Div(sweep.worldCorner1, radius);
      const Vec3 b = Vec3Div(sweep.worldCorner2, radius);
      const Vec3 c = Vec3Div(sweep.worldCorner3, radius);
      if (!SegmentTriBoxOverlap(sweep.start, sweep.end, a, b, c)) continue;
      ++world.counts.trianglesBoxPassed;
      SweepMeshFace(sweep, a, b, c);
    }
    return;
  }

  // The earlier-pass skip from a sorted list. A pass-through contact recorded during this
  // sweep puts a record before the current one; the list is then gathered again.
  Scratch<int32_t>& earlier = world.earlierHits;
  bool skipList = GatherEarlierHits(sweep, earlier);
  const CollPass* gatheredAfter = pass->link.prev;
  uint32_t cursor = 0;
  auto hitInEarlierPass = [&](int32_t number) {
    sweep.triIndex = number;
    if (!skipList) return HitInEarlierPass(sweep);
    if (pass->link.prev != gatheredAfter) {
      gatheredAfter = pass->link.prev;
      cursor = 0;
      skipList = GatherEarlierHits(sweep, earlier);
      if (!skipList) return HitInEarlierPass(sweep);
    }
    while (cursor < earlier.size && earlier.data[cursor] < number) ++cursor;
    return cursor < earlier.size && earlier.data[cursor] == number;
  };
  // Placing a corner by a pure translation and dividing by radii of exactly 1 take shortcuts
  // that give the same bits.
  const bool translation = IsPureTranslation(dst.worldMatrix);
  const bool unitRadius = radius.x == 1.0f && radius.y == 1.0f && radius.z == 1.0f;
  // A candidate that may be tested: not the contact of an earlier pass (asked of every
  // candidate, in ascending number), placed, and within the box test of the motion.
  auto admit = [&](int32_t number, const Vec3* corners, Placed& tri) {
    if (hitInEarlierPass(number)) return false;
    tri.number = number;
    for (int k = 0; k < 3; ++k) {
      tri.world[k] = Vec3Place(corners[k], dst.worldMatrix, translation);
      tri.unit[k] = unitRadius ? tri.world[k] : Vec3Div(tri.world[k], radius);
    }
    if (!SegmentTriBoxOverlap(sweep.start, sweep.end, tri.unit[0], tri.unit[1], tri.unit[2])) {
      return false;
    }
    ++world.counts.trianglesBoxPassed;
    return true;
  };
  auto test = [&](const Placed& tri) {
    sweep.triIndex = tri.number;
    sweep.worldCorner1 = tri.world[0];
    sweep.worldCorner2 = tri.world[1];
    sweep.worldCorner3 = tri.world[2];
    SweepMeshFace(sweep, tri.unit[0], tri.unit[1], tri.unit[2]);
  };

  // Only the triangles within one radius of the motion are looked at, in list order and
  // under their own numbers; nothing farther can be touched by the unit sphere.
  TriCandidates near;
  if (!TriGridQuery(*sweep.mesh, sweep.start, sweep.end, 1.0f, dst.worldMatrix, radius, near)) {
    int32_t number = 0;
    for (const MeshTri* tri = sweep.mesh->tris.head; tri != nullptr; tri = tri->link.next) {
      ++world.counts.trianglesHanded;
      const Vec3 corners[3] = {tri->corner1, tri->corner2, tri->corner3};
      Placed placed{};
      if (admit(++number, corners, placed)) test(placed);
    }
    return;
  }
  world.counts.trianglesHanded += near.count;

  // Many candidates (a long motion), or a pass-through rule whose every touch is kept: each
  // is tested as it comes, but for one that cannot come before the nearest contact so far.
  const TouchBound earliest(sweep);
  auto cannotBeat = [&](const Placed& tri, double fraction) {
    return earliest.Rough(tri.unit[0], tri.unit[1], tri.unit[2]) >= fraction ||
           earliest.Exact(tri.unit[0], tri.unit[1], tri.unit[2]) >= fraction;
  };
  if (near.count > kPlacedAhead || IsPassThroughRule(rule)) {
    for (uint32_t k = 0; k < near.count; ++k) {
      const TriEntry& entry = near.entries[near.at[k]];
      Placed placed{};
      if (!admit(static_cast<int32_t>(entry.number) + 1, entry.corner, placed)) continue;
      if (pass->nearest != nullptr && cannotBeat(placed, pass->nearest->toi)) continue;
      test(placed);
    }
    return;
  }

  // A few candidates: placed ahead, each with a rough bound on the earliest fraction it could
  // be touched at. The one that could come first is tried alone: it gives an upper bound on
  // the fraction the sweep will end with. The record keeps only the earliest touch (ties to
  // the first in list order), so a triangle that cannot come near that bound can change
  // nothing, whenever it would be tested, and is passed over. The others are tested in list
  // order as always.
  Placed placed[kPlacedAhead];
  uint32_t count = 0;
  int32_t mostPromising = -1;
  for (uint32_t k = 0; k < near.count; ++k) {
    const TriEntry& entry = near.entries[near.at[k]];
    Placed& tri = placed[count];
    if (!admit(static_cast<int32_t>(entry.number) + 1, entry.corner, tri)) continue;
    tri.earliest = earliest.Rough(tri.unit[0], tri.unit[1], tri.unit[2]);
    if (mostPromising < 0 || tri.earliest < placed[mostPromising].earliest) {
      mostPromising = static_cast<int32_t>(count);
    }
    ++count;
  }
  double bound = pass->nearest != nullptr ? pass->nearest->toi : kInfinity;
  if (mostPromising >= 0) {
    sweep.trial = true;
    sweep.trialBest = kInfinity;
    test(placed[mostPromising]);
    sweep.trial = false;
    bound = std::min(bound, sweep.trialBest);
  }
  for (uint32_t k = 0; k < count; ++k) {
    const Placed& tri = placed[k];
    if (tri.earliest > bound) continue;
    const CollHit* nearest = pass->nearest;
    const double beat = nearest != nullptr ? std::min(bound, nearest->toi) : bound;
    if (beat < kInfinity && earliest.Exact(tri.unit[0], tri.unit[1], tri.unit[2]) >= beat) {
      continue;
    }
    test(tri);
  }
}

void RecordMeshHit(MeshSweep& sweep, Vec3 p, Vec3 q, float f, uint8_t edge) {
  const Vec3 radius = sweep.ellip->radius;
  const Vec3 endWorld = Vec3Mul(sweep.end, radius);
  const Vec3 centre = Vec3Mul(p, radius);
  const Vec3 point = Vec3Mul(q, radius);
  // From the contact point to the centre in world units: for an ellipsoid that is not a
  // sphere this is not the plane's normal.
  const Vec3 normal = Vec3Normalize(Vec3Sub(centre, point));
  if (sweep.trial) {
    // What the insertion would keep: a finite touch, earlier, not a repeat of an earlier pass.
    CollHit probe{};
    probe.kind = kMesh;
    probe.corner1 = sweep.worldCorner1;
    probe.corner2 = sweep.worldCorner2;
    probe.corner3 = sweep.worldCorner3;
    InitHit(*sweep.world, probe, sweep.rule, sweep.dstBody, endWorld, centre, point, normal,
            sweep.ellip->offset, f);
    if (HitIsFinite(probe) && probe.toi < sweep.trialBest &&
        !RepeatsEarlierContact(*sweep.pass, probe.hitPos)) {
      sweep.trialBest = probe.toi;
    }
    return;
  }
  CollHit* hit = NewHit(*sweep.pass->body, kMesh);
  if (hit == nullptr) {
    sweep.pass->lostContact = 1;  // the body must not move past what this pass swept
    return;
  }
  hit->triIndex = sweep.triIndex;
  hit->corner1 = sweep.worldCorner1;
  hit->corner2 = sweep.worldCorner2;
  hit->corner3 = sweep.worldCorner3;
  hit->edgeContact = edge;
  InitHit(*sweep.world, *hit, sweep.rule, sweep.dstBody, endWorld, centre, point, normal,
          sweep.ellip->offset, f);
  InsertHit(*sweep.world, *sweep.pass, hit);
}

}  // namespace ovoid
