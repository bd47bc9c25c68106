#include "ellipsoid/pair_index.h"

#include <algorithm>
#include <cmath>

#include "core/rules.h"
#include "core/run.h"
#include "ellipsoid/ellip_shape.h"

namespace ovoid {
namespace {

// A member whose box spans more cells than this is held to its box by every query instead.
constexpr int64_t kMaxCellsPerMember = 64;
// The grid has at most this many cells per member (and a few more), its cells grown to fit.
constexpr double kCellsPerMember = 4.0;

// What the index knows of a destination member.
enum MemberState : uint8_t {
  kBoxed = 0,     // in the grid, or among the oversized, with the box of the build
  kUnboxed = 1,   // every query takes it: its contact time is not a number, or its box is not
  kExtended = 2,  // every query tests its box, which grew during the pass
};

using CellRange = PairCells;

int64_t Cells(const CellRange& r) {
  return int64_t{r.hi[0] - r.lo[0] + 1} * (r.hi[1] - r.lo[1] + 1) * (r.hi[2] - r.lo[2] + 1);
}

bool Overlap(const double* a, const double* b) {
  return a[3] >= b[0] && a[0] <= b[3] && a[4] >= b[1] && a[1] <= b[4] && a[5] >= b[2] &&
         a[2] <= b[5];
}

bool Overlap(const PairEntry& a, const PairEntry& b) {
  return a.hi[0] >= b.lo[0] && a.lo[0] <= b.hi[0] && a.hi[1] >= b.lo[1] && a.lo[1] <= b.hi[1] &&
         a.hi[2] >= b.lo[2] && a.lo[2] <= b.hi[2];
}

bool Overlap(const PairEntry& e, const double* b) {
  return e.hi[0] >= b[0] && e.lo[0] <= b[3] && e.hi[1] >= b[1] && e.lo[1] <= b[4] &&
         e.hi[2] >= b[2] && e.lo[2] <= b[5];
}

// A float at most x, and one at least x: a float box that holds the double one. The shift
// outweighs the float rounding, relative and (below the normal floats) absolute.
float Below(double x) {
  return static_cast<float>(x - (std::fabs(x) * 0x1p-22 + 0x1p-126));
}
float Above(double x) {
  return static_cast<float>(x + (std::fabs(x) * 0x1p-22 + 0x1p-126));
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
        !s_.oversized.Reserve(count) || !s_.found.Reserve(count) || !s_.sizes.Reserve(count) ||
        !s_.cells.Reserve(count) || !s_.inGrid.Reserve(count)) {
      return false;
    }
    Span();
    s_.members.Clear();
    s_.unboxed.Clear();
    s_.extended.Clear();
    s_.oversized.Clear();
    s_.sizes.Clear();
    uint32_t boxed = 0;
    for (TypeMember* m = Destinations(); m != nullptr && s_.members.size < count;
         m = m->link.next) {
      const uint32_t slot = s_.members.size++;
      m->slot = slot;
      s_.members.data[slot] = m;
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
          top_[axis] = boxed == 0 ? box[3 + axis] : std::max(top_[axis], box[3 + axis]);
        }
        ++boxed;
      }
    }
    if (boxed == 0) return true;
    if (!BuildGrid()) return false;
    // With the sources the destinations themselves, the pairs can be found all at once.
    neighbours_ = Sources() == Destinations() && BuildNeighbours();
    return true;
  }

  // The pass: each moving source against the destinations its box meets, in list order.
  void Run() {
    const bool sameList = Sources() == Destinations();
    for (TypeMember* mover = Sources(); mover != nullptr; mover = mover->link.next) {
      CollBody& body = *mover->body;
      if (body.passes.tail == nullptr || body.passes.tail->passNo != world_.passNumber) continue;
      uint32_t next = 0;  // the first destination slot not yet taken care of
      bool plain = false;
      // A source that is also a destination already has its box from the build.
      const double* built =
          sameList && s_.state.data[mover->slot] == kBoxed ? Box(mover->slot) : nullptr;
      for (bool again = true; again && !plain;) {
        again = false;
        double box[6];
        const double from = std::min(low_, NearestTime(body));
        const CellRange* known = nullptr;
        if (built != nullptr) {
          std::copy(built, built + 6, box);
          built = nullptr;
          known = &s_.cells.data[mover->slot];
        } else if (!BoxOf(*mover, box)) {
          plain = true;
          break;
        }
        if (known != nullptr && neighbours_ && s_.inGrid.data[mover->slot] == 1) {
          QueryNeighbours(mover->slot, box);
        } else {
          Query(box, known);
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

  void Pair(TypeMember& mover, uint32_t slot) {
    SweepMemberPair(world_, rule_, mover, *s_.members.data[slot]);
  }

  void Plain(TypeMember& mover, uint32_t from) {
    for (uint32_t slot = from; slot < s_.members.size; ++slot) Pair(mover, slot);
  }

  static int64_t Floor(double x) {
    const auto i = static_cast<int64_t>(x);
    return i > x ? i - 1 : i;
  }

  // The grid cells box meets; false when it meets none.
  bool Range(const double* box, CellRange& range) const {
    for (int axis = 0; axis < 3; ++axis) {
      const double lo = (box[axis] - origin_[axis]) * inverseCell_;
      const double hi = (box[3 + axis] - origin_[axis]) * inverseCell_;
      const auto cells = static_cast<double>(dims_[axis]);
      if (!(lo < cells && hi >= 0.0)) return false;
      range.lo[axis] = static_cast<int32_t>(Floor(std::max(lo, 0.0)));
      range.hi[axis] = static_cast<int32_t>(Floor(std::min(hi, cells - 1.0)));
    }
    return true;
  }

  int64_t Cell(int64_t x, int64_t y, int64_t z) const { return (z * dims_[1] + y) * dims_[0] + x; }

  // A grid over the boxes of the build, each member in every cell its box meets, with cells
  // about the size of a typical box, grown until there are at most a few per member. Members
  // spanning too many cells are held to their boxes by every query instead.
  bool BuildGrid() {
    const uint32_t middle = s_.sizes.size / 2;
    std::nth_element(s_.sizes.data, s_.sizes.data + middle, s_.sizes.data + s_.sizes.size);
    const double cell = s_.sizes.data[middle];
    inverseCell_ = cell > 0.0 && std::isfinite(1.0 / cell) ? 1.0 / cell : 1.0;
    // Every box lies within origin..top, which stay below 1e30: the cell counts are finite.
    const double budget = kCellsPerMember * s_.members.size + 64.0;
    for (;;) {
      double cells = 1.0;
      for (int axis = 0; axis < 3; ++axis) {
        cells *= std::floor((top_[axis] - origin_[axis]) * inverseCell_) + 1.0;
      }
      if (cells <= budget) break;
      inverseCell_ *= 0.5;
    }
    for (int axis = 0; axis < 3; ++axis) {
      dims_[axis] = Floor((top_[axis] - origin_[axis]) * inverseCell_) + 1;
    }
    const uint64_t cells = static_cast<uint64_t>(dims_[0] * dims_[1] * dims_[2]);
    cellCount_ = cells;
    std::fill(s_.inGrid.data, s_.inGrid.data + s_.members.size, uint8_t{0});
    uint64_t entries = 0;
    for (uint32_t slot = 0; slot < s_.members.size; ++slot) {
      const double* box = Box(slot);
      if (s_.state.data[slot] != kBoxed || !(box[0] <= box[3])) continue;
      CellRange& r = s_.cells.data[slot];
      if (!Range(box, r)) {  // every box lies within the grid; were it not, it meets all
        Unbox(slot);
        continue;
      }
      if (Cells(r) > kMaxCellsPerMember) {
        s_.oversized.data[s_.oversized.size++] = slot;
      } else {
        s_.inGrid.data[slot] = 1;
        entries += static_cast<uint64_t>(Cells(r));
      }
    }
    if (!s_.cellFirst.Reserve(cells + 1) || !s_.entries.Reserve(entries)) return false;
    uint32_t* first = s_.cellFirst.data;
    std::fill(first, first + cells + 1, 0u);
    // Counts, their running sums (each cell's end), then the entries placed from the end of
    // each cell down, which leaves every cell's start in first.
    for (int round = 0; round < 2; ++round) {
      for (uint32_t slot = 0; slot < s_.members.size; ++slot) {
        if (s_.inGrid.data[slot] == 0) continue;
        const CellRange& r = s_.cells.data[slot];
        PairEntry e{};
        if (round == 1) {
          const double* box = Box(slot);
          e = PairEntry{{Below(box[0]), Below(box[1]), Below(box[2])},
                        {Above(box[3]), Above(box[4]), Above(box[5])},
                        slot,
                        0};
        }
        for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z) {
          for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y) {
            for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x) {
              const int64_t c = Cell(x, y, z);
              if (round == 0) {
                ++first[c];
              } else {
                e.lowest =
                    (x == r.lo[0] ? 1u : 0u) | (y == r.lo[1] ? 2u : 0u) | (z == r.lo[2] ? 4u : 0u);
                s_.entries.data[--first[c]] = e;
              }
            }
          }
        }
      }
      if (round == 0) {
        for (uint64_t c = 1; c < cells; ++c) first[c] += first[c - 1];
        first[cells] = first[cells - 1];
      }
    }
    gridded_ = true;
    return true;
  }

  // Every pair of grid members whose boxes meet, found from the cells they share (each pair
  // in the lowest of them) and kept member by member in list order: one look at each cell's
  // few entries instead of a search per source. False when there is no memory for them.
  bool BuildNeighbours() {
    const uint32_t* first = s_.cellFirst.data;
    const PairEntry* entries = s_.entries.data;
    s_.pairs.Clear();
    for (uint64_t c = 0; c < cellCount_; ++c) {
      for (uint32_t i = first[c]; i < first[c + 1]; ++i) {
        for (uint32_t j = i + 1; j < first[c + 1]; ++j) {
          const PairEntry& a = entries[i];
          const PairEntry& b = entries[j];
          if (((a.lowest | b.lowest) & 7u) != 7u || !Overlap(a, b)) continue;
          if (!s_.pairs.Push(a.slot) || !s_.pairs.Push(b.slot)) return false;
        }
      }
    }
    const uint32_t members = s_.members.size;
    if (!s_.nearFirst.Reserve(uint64_t{members} + 1) || !s_.near.Reserve(s_.pairs.size)) {
      return false;
    }
    // Counts, their running sums (each member's end), then each pair placed from the ends.
    uint32_t* nearFirst = s_.nearFirst.data;
    std::fill(nearFirst, nearFirst + members + 1, 0u);
    for (uint32_t k = 0; k < s_.pairs.size; ++k) ++nearFirst[s_.pairs.data[k]];
    for (uint32_t m = 1; m <= members; ++m) nearFirst[m] += nearFirst[m - 1];
    for (uint32_t k = 0; k < s_.pairs.size; k += 2) {
      const uint32_t a = s_.pairs.data[k], b = s_.pairs.data[k + 1];
      s_.near.data[--nearFirst[a]] = b;
      s_.near.data[--nearFirst[b]] = a;
    }
    for (uint32_t m = 0; m < members; ++m) {
      std::sort(s_.near.data + nearFirst[m], s_.near.data + nearFirst[m + 1]);
    }
    return true;
  }

  // What Query finds for the box of a grid member from the build: its neighbours, less those
  // whose boxes have changed since, which the lists of their own state hold.
  void QueryNeighbours(uint32_t slot, const double* box) {
    QueryLists(box);
    const uint8_t* state = s_.state.data;
    for (uint32_t k = s_.nearFirst.data[slot]; k < s_.nearFirst.data[slot + 1]; ++k) {
      const uint32_t other = s_.near.data[k];
      if (state[other] == kBoxed) s_.found.data[s_.found.size++] = other;
    }
    std::sort(s_.found.data, s_.found.data + s_.found.size);
  }

  // The destinations whose boxes meet box, and every unboxed one, into found in list order.
  // Into found: every unboxed member, and the extended and oversized ones whose boxes meet
  // box.
  void QueryLists(const double* box) {
    s_.found.Clear();
    const uint8_t* state = s_.state.data;
    for (uint32_t k = 0; k < s_.unboxed.size; ++k)
      s_.found.data[s_.found.size++] = s_.unboxed.data[k];
    // A member can be both unboxed and extended, or extended and still in the grid or among
    // the oversized with its older box: each list takes only those in its own state.
    for (uint32_t k = 0; k < s_.extended.size; ++k) {
      const uint32_t slot = s_.extended.data[k];
      if (state[slot] == kExtended && Overlap(Box(slot), box))
        s_.found.data[s_.found.size++] = slot;
    }
    for (uint32_t k = 0; k < s_.oversized.size; ++k) {
      const uint32_t slot = s_.oversized.data[k];
      if (state[slot] == kBoxed && Overlap(Box(slot), box)) s_.found.data[s_.found.size++] = slot;
    }
  }

  // known, when given, holds the cells of box already.
  void Query(const double* box, const CellRange* known) {
    QueryLists(box);
    const uint8_t* state = s_.state.data;
    CellRange r;
    if (gridded_ && (known != nullptr ? (r = *known, true) : Range(box, r))) {
      const uint32_t* first = s_.cellFirst.data;
      const PairEntry* entries = s_.entries.data;
      // A member meeting several of the query's cells is taken in the lowest of them only.
      for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z) {
        const uint32_t zLow = z == r.lo[2] ? 4u : 0u;
        for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y) {
          const uint32_t yzLow = zLow | (y == r.lo[1] ? 2u : 0u);
          for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x) {
            const uint32_t low = yzLow | (x == r.lo[0] ? 1u : 0u);
            const int64_t c = Cell(x, y, z);
            for (uint32_t k = first[c]; k < first[c + 1]; ++k) {
              const PairEntry& e = entries[k];
              if (((e.lowest | low) & 7u) != 7u || state[e.slot] != kBoxed || !Overlap(e, box)) {
                continue;
              }
              s_.found.data[s_.found.size++] = e.slot;
            }
          }
        }
      }
    }
    std::sort(s_.found.data, s_.found.data + s_.found.size);
  }

  World& world_;
  CollRule& rule_;
  PairScratch& s_;
  double low_ = -1.0;  // the pass times the boxes of the build cover
  double high_ = 1.0;
  double motion_[3] = {};  // per axis, the largest motion of any member in this pass
  double origin_[3] = {};  // the boxes of the build lie within origin..top
  double top_[3] = {};
  double inverseCell_ = 1.0;
  int64_t dims_[3] = {1, 1, 1};
  bool gridded_ = false;
  uint64_t cellCount_ = 0;
  bool neighbours_ = false;  // near holds every grid member's neighbours
};

}  // namespace

bool RulePassIndexed(World& world, CollRule& rule) {
  PairIndex index(world, rule);
  if (!index.Build()) return false;
  index.Run();
  return true;
}

}  // namespace ovoid
