#include "ellipsoid/pair_index.h"

#include <algorithm>
#include <cmath>

#include "core/dispatch.h"
#include "core/rules.h"
#include "core/run.h"
#include "ellipsoid/ellip_shape.h"

namespace ovoid {
namespace {

// A member whose box spans more cells than this is held to its box by every query instead.
constexpr int64_t kMaxCellsPerMember = 64;
// A source whose box spans more cells than this meets every destination the plain way.
constexpr int64_t kMaxCellsPerQuery = 1024;
// Cell coordinates beyond this leave a member to the plain way.
constexpr double kMaxCell = 1 << 30;

// What the index knows of a destination member.
enum MemberState : uint8_t {
  kBoxed = 0,     // in the grid, or among the oversized, with the box of the build
  kUnboxed = 1,   // every query takes it: its contact time is not a number, or its box is not
  kExtended = 2,  // every query tests its box, which grew during the pass
  kInGrid = 3,    // while the grid is built: goes into the cells of its box
};

struct CellRange {
  int64_t lo[3];
  int64_t hi[3];
  int64_t Cells() const { return (hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1); }
};

bool Overlap(const double* a, const double* b) {
  return a[3] >= b[0] && a[0] <= b[3] && a[4] >= b[1] && a[1] <= b[4] && a[5] >= b[2] &&
         a[2] <= b[5];
}

// The time of the body's nearest contact in its newest record, 0 without one. Contact times
// are not clamped: a pair that already overlaps gets a negative one, and the sweep's segments
// of any pair then reach back to the lower of the two bodies' times.
double NearestTime(const CollBody& body) {
  const CollPass* pass = body.passes.tail;
  const CollHit* hit = pass != nullptr ? pass->nearest : nullptr;
  return hit != nullptr ? hit->toi : 0.0;
}

// The index of one rule's pass. Each destination member gets the box its ellipsoid sweeps in
// its body's newest record over the pass times low..high (with low at most -1 and twice the
// earliest contact time so far, so that the segments of nearly every pair lie within it),
// widened so that two widened boxes meet wherever the sweep's box test could pass: the test
// allows two pair radii between the centres, which is at most one of each ellipsoid's own
// radii under size mode 0 and two under size mode 1, and a slack covers the float roundings
// of the sweep's arithmetic.
//
// A body whose contact time falls below low during the pass gets a box reaching back to its
// time, grown further by how far any other member moves over the extra time, since the
// partner's segment reaches back as far: then two such boxes still meet wherever the test
// could pass. One whose time is not a number meets everything the plain way.
class PairIndex {
 public:
  PairIndex(World& world, CollRule& rule) : world_(world), rule_(rule), s_(world.pairs) {}

  // Everything the pass needs, allocated and built before the first pair is swept.
  bool Build() {
    uint32_t count = 0;
    for (TypeMember* m = Destinations(); m != nullptr; m = m->link.next) ++count;
    if (!s_.members.Reserve(count) || !s_.boxes.Reserve(6 * uint64_t{count}) ||
        !s_.state.Reserve(count) || !s_.unboxed.Reserve(count) || !s_.extended.Reserve(count) ||
        !s_.oversized.Reserve(count) || !s_.stamps.Reserve(count) || !s_.found.Reserve(count) ||
        !s_.sizes.Reserve(count)) {
      return false;
    }
    Span();
    s_.members.Clear();
    s_.unboxed.Clear();
    s_.extended.Clear();
    s_.oversized.Clear();
    s_.sizes.Clear();
    s_.query = 0;
    uint32_t boxed = 0;
    for (TypeMember* m = Destinations(); m != nullptr && s_.members.size < count;
         m = m->link.next) {
      const uint32_t slot = s_.members.size++;
      m->slot = slot;
      s_.members.data[slot] = m;
      s_.stamps.data[slot] = 0;
      s_.state.data[slot] = kBoxed;
      double* box = Box(slot);
      if (m->body->passes.tail == nullptr) {
        box[0] = 1.0, box[3] = 0.0;  // its sweeps do nothing: it never meets a box
      } else if (!BoxOf(*m, box)) {
        Unbox(slot);
      } else {
        s_.sizes.data[s_.sizes.size++] =
            std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
        for (int axis = 0; axis < 3; ++axis) {
          origin_[axis] = boxed == 0 ? box[axis] : std::min(origin_[axis], box[axis]);
        }
        ++boxed;
      }
    }
    return boxed == 0 || BuildGrid();
  }

  // The pass: each moving source against the destinations its box meets, in list order.
  void Run() {
    for (TypeMember* mover = Sources(); mover != nullptr; mover = mover->link.next) {
      CollBody& body = *mover->body;
      if (body.passes.tail == nullptr || body.passes.tail->passNo != world_.passNumber) continue;
      uint32_t next = 0;  // the first destination slot not yet taken care of
      bool plain = false;
      for (bool again = true; again && !plain;) {
        again = false;
        double box[6];
        const double from = std::min(low_, NearestTime(body));
        if (!BoxOf(*mover, box) || !Query(box)) {
          plain = true;
          break;
        }
        for (uint32_t k = 0; k < s_.found.size; ++k) {
          const uint32_t slot = s_.found.data[k];
          if (slot < next) continue;
          Pair(*mover, slot);
          next = slot + 1;
          // The source's own contact time moved below what its box covers: a new search.
          const double t = NearestTime(body);
          if (!(t >= from && t <= high_)) {
            again = true;
            break;
          }
        }
      }
      if (plain) Plain(*mover, next);
      // As a destination from now on, the body may reach further back than its box.
      if (!(NearestTime(body) >= low_)) Regrow(body);
    }
  }

 private:
  TypeMember* Sources() { return MemberListHead(world_, rule_.srcKind, rule_.srcType); }
  TypeMember* Destinations() { return MemberListHead(world_, rule_.dstKind, rule_.dstType); }
  double* Box(uint32_t slot) const { return &s_.boxes.data[6 * uint64_t{slot}]; }

  // The pass times the boxes cover, and how far any member moves along each axis per unit of
  // pass time.
  void Span() {
    double least = 0.0, most = 1.0;
    for (double& m : motion_) m = 0.0;
    for (TypeMember* list : {Destinations(), Sources()}) {
      for (TypeMember* m = list; m != nullptr; m = m->link.next) {
        const CollPass* pass = m->body->passes.tail;
        if (pass == nullptr) continue;
        const double t = NearestTime(*m->body);
        if (std::isfinite(t)) least = std::min(least, t), most = std::max(most, t);
        const Vec3 move = Vec3Sub(pass->end, pass->start);
        for (int axis = 0; axis < 3; ++axis) {
          const double d = std::fabs((&move.x)[axis]);
          if (d > motion_[axis]) motion_[axis] = d;  // a NaN is left out: such bodies go plain
        }
      }
    }
    low_ = std::min(-1.0, 2.0 * least);
    high_ = std::max(1.0000001, 2.0 * most - 1.0);
  }

  // The box of the member over its pass times from the lower of low and its body's contact
  // time up to high, grown by how far any member moves over the time below low. False when
  // the contact time or the box is not a number, or the time lies beyond high.
  bool BoxOf(const TypeMember& member, double box[6]) const {
    const CollPass* pass = member.body->passes.tail;
    const double t = NearestTime(*member.body);
    if (pass == nullptr || !(t <= high_)) return false;
    const double from = std::min(low_, t);
    const EllipShape& ellip = AsEllip(*member.shape);
    const Vec3 a0 = Vec3Add(pass->start, ellip.offset);
    const Vec3 a1 = Vec3Add(pass->end, ellip.offset);
    const double radii = world_.ellipSizeMode == 0 ? 1.0 : 2.0;
    for (int axis = 0; axis < 3; ++axis) {
      const double p = (&a0.x)[axis], q = (&a1.x)[axis];
      const double back = p + from * (q - p), ahead = p + high_ * (q - p);
      const double lo = std::min(std::min(p, q), std::min(back, ahead));
      const double hi = std::max(std::max(p, q), std::max(back, ahead));
      const double reach = radii * (&ellip.radius.x)[axis] + (low_ - from) * motion_[axis];
      const double size = std::max(std::fabs(lo), std::fabs(hi)) + reach;
      if (!(size < 1e30)) return false;
      const double widen = reach + 1e-5 * size + 1e-30;
      box[axis] = lo - widen;
      box[3 + axis] = hi + widen;
    }
    return true;
  }

  void Unbox(uint32_t slot) {
    if (s_.state.data[slot] == kUnboxed) return;
    s_.state.data[slot] = kUnboxed;
    s_.unboxed.data[s_.unboxed.size++] = slot;
  }

  // The body's destination members, after its contact time fell below low: their boxes reach
  // back to it, and every query tests them.
  void Regrow(CollBody& body) {
    for (CollShape* shape = body.shapes.head; shape != nullptr; shape = shape->link.next) {
      TypeMember* member = shape->member;
      if (member == nullptr || shape->kind != rule_.dstKind || member->typeId != rule_.dstType) {
        continue;
      }
      const uint32_t slot = member->slot;
      if (s_.state.data[slot] == kUnboxed) continue;
      if (!BoxOf(*member, Box(slot))) {
        Unbox(slot);
      } else if (s_.state.data[slot] != kExtended) {
        s_.state.data[slot] = kExtended;
        s_.extended.data[s_.extended.size++] = slot;
      }
    }
  }

  // The plain loop's test of one pair.
  void Pair(TypeMember& mover, uint32_t slot) {
    TypeMember& obstacle = *s_.members.data[slot];
    if (obstacle.body == mover.body) return;
    if (AlreadyTouching(*mover.body, rule_, obstacle.body)) return;
    SweepPair(world_, rule_, *mover.shape, *obstacle.shape);
  }

  void Plain(TypeMember& mover, uint32_t from) {
    for (uint32_t slot = from; slot < s_.members.size; ++slot) Pair(mover, slot);
  }

  static int64_t Floor(double x) {
    const auto i = static_cast<int64_t>(x);
    return i > x ? i - 1 : i;
  }

  // The cells box spans; false when they lie beyond the grid's range.
  bool Range(const double* box, CellRange& range) const {
    for (int axis = 0; axis < 3; ++axis) {
      const double lo = (box[axis] - origin_[axis]) * inverseCell_;
      const double hi = (box[3 + axis] - origin_[axis]) * inverseCell_;
      if (!(lo >= -kMaxCell && hi <= kMaxCell)) return false;
      range.lo[axis] = Floor(lo);
      range.hi[axis] = Floor(hi);
    }
    return true;
  }

  uint32_t Bucket(int64_t x, int64_t y, int64_t z) const {
    const uint64_t h = static_cast<uint64_t>(x) * 73856093u ^ static_cast<uint64_t>(y) * 19349663u ^
                       static_cast<uint64_t>(z) * 83492791u;
    return static_cast<uint32_t>(h ^ (h >> 29)) & bucketMask_;
  }

  template <class Each>
  void ForEachBucket(const CellRange& r, Each each) const {
    for (int64_t z = r.lo[2]; z <= r.hi[2]; ++z)
      for (int64_t y = r.lo[1]; y <= r.hi[1]; ++y)
        for (int64_t x = r.lo[0]; x <= r.hi[0]; ++x) each(Bucket(x, y, z));
  }

  // A hashed grid of the boxed members, each in every cell its box meets, with cells about
  // the size of a typical box. Members too large for it are held to their boxes by every
  // query instead.
  bool BuildGrid() {
    const uint32_t middle = s_.sizes.size / 2;
    std::nth_element(s_.sizes.data, s_.sizes.data + middle, s_.sizes.data + s_.sizes.size);
    const double cell = s_.sizes.data[middle];
    inverseCell_ = cell > 0.0 && std::isfinite(1.0 / cell) ? 1.0 / cell : 1.0;
    uint64_t entries = 0;
    for (uint32_t slot = 0; slot < s_.members.size; ++slot) {
      const double* box = Box(slot);
      if (s_.state.data[slot] != kBoxed || !(box[0] <= box[3])) continue;
      CellRange r;
      if (!Range(box, r)) {
        Unbox(slot);
      } else if (r.Cells() > kMaxCellsPerMember) {
        s_.oversized.data[s_.oversized.size++] = slot;
      } else {
        entries += static_cast<uint64_t>(r.Cells());
        s_.state.data[slot] = kInGrid;
      }
    }
    uint64_t buckets = 16;
    while (buckets < entries) buckets *= 2;
    if (buckets > (uint64_t{1} << 31) || !s_.bucketFirst.Reserve(buckets + 1) ||
        !s_.entries.Reserve(entries)) {
      return false;
    }
    bucketMask_ = static_cast<uint32_t>(buckets - 1);
    uint32_t* first = s_.bucketFirst.data;
    std::fill(first, first + buckets + 1, 0u);
    // Counts, their running sums (each bucket's end), then the entries placed from the end
    // of each bucket down, which leaves every bucket's start in first.
    for (int round = 0; round < 2; ++round) {
      for (uint32_t slot = 0; slot < s_.members.size; ++slot) {
        CellRange r;
        if (s_.state.data[slot] != kInGrid || !Range(Box(slot), r)) continue;
        if (round == 0) {
          ForEachBucket(r, [&](uint32_t b) { ++first[b]; });
        } else {
          ForEachBucket(r, [&](uint32_t b) { s_.entries.data[--first[b]] = slot; });
        }
      }
      if (round == 0) {
        for (uint64_t b = 1; b < buckets; ++b) first[b] += first[b - 1];
        first[buckets] = first[buckets - 1];
      }
    }
    for (uint32_t slot = 0; slot < s_.members.size; ++slot) {
      if (s_.state.data[slot] == kInGrid) s_.state.data[slot] = kBoxed;
    }
    return true;
  }

  // The destinations whose boxes meet box, and every unboxed one, into found in list order.
  // False when the box spans too many cells to be worth a search.
  bool Query(const double* box) {
    CellRange r;
    if (bucketMask_ != 0 && (!Range(box, r) || r.Cells() > kMaxCellsPerQuery)) return false;
    s_.found.Clear();
    if (++s_.query == 0) {
      std::fill(s_.stamps.data, s_.stamps.data + s_.members.size, 0u);
      s_.query = 1;
    }
    const uint32_t stamp = s_.query;
    // Those with a state of their own first: they may still sit in the grid with an older box.
    for (uint32_t k = 0; k < s_.unboxed.size; ++k) {
      const uint32_t slot = s_.unboxed.data[k];
      s_.stamps.data[slot] = stamp;
      s_.found.data[s_.found.size++] = slot;
    }
    auto take = [&](uint32_t slot) {
      if (s_.stamps.data[slot] == stamp) return;
      s_.stamps.data[slot] = stamp;
      if (Overlap(Box(slot), box)) s_.found.data[s_.found.size++] = slot;
    };
    for (uint32_t k = 0; k < s_.extended.size; ++k) take(s_.extended.data[k]);
    if (bucketMask_ != 0) {
      const uint32_t* first = s_.bucketFirst.data;
      ForEachBucket(r, [&](uint32_t b) {
        for (uint32_t k = first[b]; k < first[b + 1]; ++k) take(s_.entries.data[k]);
      });
    }
    for (uint32_t k = 0; k < s_.oversized.size; ++k) take(s_.oversized.data[k]);
    std::sort(s_.found.data, s_.found.data + s_.found.size);
    return true;
  }

  World& world_;
  CollRule& rule_;
  PairScratch& s_;
  double low_ = -1.0;  // the pass times the boxes of the build cover
  double high_ = 1.0;
  double motion_[3] = {};  // per axis, the largest motion of any member in this pass
  double origin_[3] = {};
  double inverseCell_ = 1.0;
  uint32_t bucketMask_ = 0;
};

}  // namespace

bool RulePassIndexed(World& world, CollRule& rule) {
  PairIndex index(world, rule);
  if (!index.Build()) return false;
  index.Run();
  return true;
}

}  // namespace ovoid
