#include "mesh/tri_grid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

#include "core/huge_pages.h"

namespace ovoid {

// A large array of plain records that queries read at random: aligned to a cache line, so
// that a 64-byte record takes one line, and on huge pages where the system gives them.
template <class T>
struct Table {
  std::unique_ptr<std::byte[]> store;
  T* data = nullptr;
  T& operator[](uint64_t i) const { return data[i]; }
  T* get() const { return data; }
  explicit operator bool() const { return data != nullptr; }
};

// The box of a cell's triangles; empty (lo above hi) for a cell without any.
struct GridCell {
  float lo[3] = {};
  float hi[3] = {};
};

struct TriGrid {
  uint32_t count = 0;  // triangles in the mesh when the grid was built
  // While the grid is built: the triangles by 0-based list position, and their local boxes
  // (lo x, y, z, hi x, y, z).
  std::unique_ptr<MeshTri*[]> tris;
  std::unique_ptr<float[]> boxes;
  double origin[3] = {};       // local corner of cell (0, 0, 0)
  double cell[3] = {1, 1, 1};  // cell edge per axis
  double inverseCell[3] = {1, 1, 1};
  int32_t dims[3] = {1, 1, 1};  // cells per axis
  // Each triangle is kept in the one cell that holds its box's centre; its box reaches at
  // most this far beyond the centre on each axis.
  double loose[3] = {};
  // Per cell, where its run in entries begins (one more marks the end of the last run),
  // apart from the cells' boxes: small enough to stay in the cache, so that a query learns
  // where its triangles lie and asks for them while the boxes are still on their way.
  std::unique_ptr<uint32_t[]> first;
  Table<GridCell> cells;
  // The triangles cell by cell, each with its box and a copy of its corners, so that a query
  // reads one record a triangle, beside its cell's others; then, from alwaysFirst on, the
  // triangles with a corner that is not finite (the per-triangle code may pass them
  // anywhere) and those much larger than a cell, which every query looks at.
  Table<TriEntry> entries;
  uint32_t alwaysFirst = 0;
  double lo[3] = {};  // box of the finite triangles; empty (lo > hi) when there are none
  double hi[3] = {};
  double reach[3] = {};  // per axis, the largest magnitude of a finite corner coordinate
  std::unique_ptr<uint32_t[]> found;  // query scratch: the entries taken
  uint64_t bytes = 0;
};

namespace {

// Below this many triangles the plain walk is as quick as any search.
constexpr uint32_t kMinTriangles = 64;
// Cells per triangle at most, so that the grid's memory stays proportional to the mesh.
constexpr double kCellsPerTriangle = 2.0;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr float kInfinityF = std::numeric_limits<float>::infinity();

template <class T>
std::unique_ptr<T[]> Array(uint64_t n, uint64_t& bytes) {
  bytes += n * sizeof(T);
  return std::unique_ptr<T[]>(new (std::nothrow) T[n > 0 ? n : 1]);
}

template <class T>
Table<T> NewTable(uint64_t n, uint64_t& bytes) {
  static_assert(std::is_trivially_destructible_v<T>);
  constexpr uint64_t kLine = 64;
  Table<T> table;
  const uint64_t size = (n > 0 ? n : 1) * sizeof(T) + kLine - 1;
  bytes += size;
  table.store.reset(new (std::nothrow) std::byte[size]);
  if (!table.store) return table;
  AdviseHugePages(table.store.get(), size);
  const auto start = reinterpret_cast<uintptr_t>(table.store.get());
  T* data = reinterpret_cast<T*>((start + kLine - 1) & ~uintptr_t{kLine - 1});
  for (uint64_t i = 0; i < n; ++i) new (data + i) T{};
  table.data = data;
  return table;
}

// The box of a triangle, or NaN bounds for one with a corner that is not finite.
void StoreBox(const MeshTri& tri, float* box) {
  const Vec3 c[3] = {tri.corner1, tri.corner2, tri.corner3};
  const bool finite = IsFinite(c[0]) && IsFinite(c[1]) && IsFinite(c[2]);
  for (int axis = 0; axis < 3; ++axis) {
    const float a = (&c[0].x)[axis], b = (&c[1].x)[axis], d = (&c[2].x)[axis];
    box[axis] = finite ? std::min(std::min(a, b), d) : std::numeric_limits<float>::quiet_NaN();
    box[3 + axis] = finite ? std::max(std::max(a, b), d) : box[axis];
  }
}

bool FiniteBox(const float* box) {
  return !std::isnan(box[0]);
}

// Asks for the cache lines of [begin, end) ahead of their use.
void Prefetch(const void* begin, const void* end) {
  constexpr uintptr_t kLine = 64;
  for (uintptr_t at = reinterpret_cast<uintptr_t>(begin) & ~(kLine - 1);
       at < reinterpret_cast<uintptr_t>(end); at += kLine) {
    __builtin_prefetch(reinterpret_cast<const void*>(at));
  }
}

// The cell holding local coordinate v on an axis, clamped to the grid. Monotonic in v.
int32_t CellOf(const TriGrid& grid, int axis, double v) {
  const double x = (v - grid.origin[axis]) * grid.inverseCell[axis];
  if (!(x >= 0.0)) return 0;
  if (x >= static_cast<double>(grid.dims[axis])) return grid.dims[axis] - 1;
  return static_cast<int32_t>(x);
}

uint32_t CellIndex(const TriGrid& grid, int32_t x, int32_t y, int32_t z) {
  return static_cast<uint32_t>((static_cast<int64_t>(z) * grid.dims[1] + y) * grid.dims[0] + x);
}

// The cell of a triangle kept in the grid: the one holding its box's centre.
uint32_t HomeCell(const TriGrid& grid, const float* box) {
  int32_t at[3];
  for (int axis = 0; axis < 3; ++axis) {
    at[axis] = CellOf(grid, axis, 0.5 * (static_cast<double>(box[axis]) + box[3 + axis]));
  }
  return CellIndex(grid, at[0], at[1], at[2]);
}

// Whether a triangle is kept in a cell: finite, and no wider than two cells on any axis, so
// that its box stays within one cell of its centre.
bool Kept(const TriGrid& grid, const float* box) {
  if (!FiniteBox(box)) return false;
  for (int axis = 0; axis < 3; ++axis) {
    if (!(static_cast<double>(box[3 + axis]) - box[axis] <= 2.0 * grid.cell[axis])) return false;
  }
  return true;
}

// Cubic cells about the typical triangle's size (the median of the triangles' largest
// extents, so that a few huge triangles do not coarsen the grid for all the others), longer
// on an axis where the triangles themselves are longer, grown together until there are at
// most two cells per triangle and only a few triangles are too large to keep in one cell.
bool ChooseCells(TriGrid& grid, uint32_t finite) {
  std::unique_ptr<float[]> sizes(new (std::nothrow) float[finite > 0 ? finite : 1]);
  if (!sizes) return false;
  double extent[3];
  double median[3] = {};
  for (int axis = 0; axis < 3; ++axis) {
    extent[axis] = finite > 0 ? grid.hi[axis] - grid.lo[axis] : 0.0;
    grid.origin[axis] = finite > 0 ? grid.lo[axis] : 0.0;
    uint32_t n = 0;
    for (uint32_t i = 0; i < grid.count; ++i) {
      const float* box = &grid.boxes[6 * static_cast<uint64_t>(i)];
      if (FiniteBox(box)) sizes[n++] = box[3 + axis] - box[axis];
    }
    if (n > 0) {
      std::nth_element(sizes.get(), sizes.get() + n / 2, sizes.get() + n);
      median[axis] = sizes[n / 2];
    }
  }
  double base = std::max({median[0], median[1], median[2]});
  if (!(base > 0.0)) base = std::max({extent[0], extent[1], extent[2]});
  if (!(base > 0.0)) base = 1.0;
  // An axis along which the mesh spans only a few cells (a terrain's height) gets a single
  // one: layers there would only split a query into more cells to visit.
  for (int axis = 0; axis < 3; ++axis) {
    grid.cell[axis] = std::max(base, median[axis]);
    if (extent[axis] <= 16.0 * grid.cell[axis]) {
      grid.cell[axis] = std::max(grid.cell[axis], extent[axis]);
    }
  }
  // The growth that keeps all but a few triangles within two cells on every axis: each
  // triangle's largest extent in cells, and the few largest of those set the least growth.
  uint32_t n = 0;
  for (uint32_t i = 0; i < grid.count; ++i) {
    const float* box = &grid.boxes[6 * static_cast<uint64_t>(i)];
    if (!FiniteBox(box)) continue;
    double cells = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
      cells = std::max(cells, (static_cast<double>(box[3 + axis]) - box[axis]) / grid.cell[axis]);
    }
    sizes[n++] = static_cast<float>(cells);
  }
  const uint32_t fewLarge = grid.count / 64 + 16;
  double growth = 1.0;
  if (n > fewLarge) {
    std::nth_element(sizes.get(), sizes.get() + (n - 1 - fewLarge), sizes.get() + n);
    growth = std::max(1.0, 0.5 * 1.0001 * sizes[n - 1 - fewLarge]);
  }
  const double budget = kCellsPerTriangle * grid.count;
  for (;;) {
    double cells = 1.0;
    for (int axis = 0; axis < 3; ++axis) {
      const double d = std::min(std::ceil(extent[axis] / (growth * grid.cell[axis])), 1048576.0);
      grid.dims[axis] = std::max(1, static_cast<int32_t>(d));
      cells *= grid.dims[axis];
    }
    if (cells <= budget) break;
    growth *= 1.25;
  }
  for (int axis = 0; axis < 3; ++axis) {
    grid.cell[axis] *= growth;
    grid.inverseCell[axis] = 1.0 / grid.cell[axis];
  }
  return true;
}

TriEntry EntryOf(const TriGrid& grid, uint32_t i) {
  const MeshTri& tri = *grid.tris[i];
  TriEntry entry;
  entry.number = i;
  std::copy(&grid.boxes[6 * static_cast<uint64_t>(i)],
            &grid.boxes[6 * static_cast<uint64_t>(i) + 6], entry.box);
  entry.corner[0] = tri.corner1;
  entry.corner[1] = tri.corner2;
  entry.corner[2] = tri.corner3;
  return entry;
}

TriGrid* BuildGrid(const MeshShape& mesh, uint32_t count) {
  auto grid = std::unique_ptr<TriGrid>(new (std::nothrow) TriGrid{});
  if (grid == nullptr) return nullptr;
  uint64_t& bytes = grid->bytes;
  bytes = sizeof(TriGrid);
  grid->count = count;
  uint64_t building = 0;  // what goes again once the grid stands
  grid->tris = Array<MeshTri*>(count, building);
  grid->boxes = Array<float>(6 * static_cast<uint64_t>(count), building);
  grid->entries = NewTable<TriEntry>(count, bytes);
  grid->found = Array<uint32_t>(count, bytes);
  if (!grid->tris || !grid->boxes || !grid->entries || !grid->found) return nullptr;

  uint32_t finite = 0;
  uint32_t i = 0;
  for (MeshTri* tri = mesh.tris.head; tri != nullptr; tri = tri->link.next, ++i) {
    grid->tris[i] = tri;
    float* box = &grid->boxes[6 * static_cast<uint64_t>(i)];
    StoreBox(*tri, box);
    if (!FiniteBox(box)) continue;
    for (int axis = 0; axis < 3; ++axis) {
      grid->lo[axis] = finite == 0 ? box[axis] : std::min<double>(grid->lo[axis], box[axis]);
      grid->hi[axis] =
          finite == 0 ? box[3 + axis] : std::max<double>(grid->hi[axis], box[3 + axis]);
    }
    ++finite;
  }
  for (int axis = 0; axis < 3; ++axis) {
    if (finite == 0) grid->lo[axis] = 1.0, grid->hi[axis] = 0.0;
    grid->reach[axis] =
        finite > 0 ? std::max(std::fabs(grid->lo[axis]), std::fabs(grid->hi[axis])) : 0.0;
  }
  if (!ChooseCells(*grid, finite)) return nullptr;

  // Count per cell, then fill in list order, which keeps every cell's triangles ascending;
  // the triangles every query looks at go after all the cells'.
  const auto cells =
      static_cast<uint32_t>(static_cast<int64_t>(grid->dims[0]) * grid->dims[1] * grid->dims[2]);
  grid->first = Array<uint32_t>(static_cast<uint64_t>(cells) + 1, bytes);
  grid->cells = NewTable<GridCell>(cells, bytes);
  if (!grid->first || !grid->cells) return nullptr;
  uint32_t* first = grid->first.get();
  std::fill(first, first + cells + 1, 0u);
  GridCell* cell = grid->cells.get();
  uint32_t kept = 0;
  for (uint32_t k = 0; k < count; ++k) {
    const float* box = &grid->boxes[6 * static_cast<uint64_t>(k)];
    if (!Kept(*grid, box)) continue;
    ++first[HomeCell(*grid, box) + 1];
    ++kept;
    for (int axis = 0; axis < 3; ++axis) {
      const double centre = 0.5 * (static_cast<double>(box[axis]) + box[3 + axis]);
      grid->loose[axis] = std::max({grid->loose[axis], box[3 + axis] - centre, centre - box[axis]});
    }
  }
  for (uint32_t c = 0; c < cells; ++c) first[c + 1] += first[c];
  // Fill from a copy of the run starts, advanced as entries go in.
  std::unique_ptr<uint32_t[]> next(new (std::nothrow) uint32_t[cells]);
  if (!next) return nullptr;
  std::copy(first, first + cells, next.get());
  grid->alwaysFirst = kept;
  uint32_t always = kept;
  for (uint32_t k = 0; k < count; ++k) {
    const float* box = &grid->boxes[6 * static_cast<uint64_t>(k)];
    const uint32_t at = Kept(*grid, box) ? next[HomeCell(*grid, box)]++ : always++;
    grid->entries[at] = EntryOf(*grid, k);
  }
  for (uint32_t c = 0; c < cells; ++c) {
    for (int axis = 0; axis < 3; ++axis) {
      cell[c].lo[axis] = kInfinityF;
      cell[c].hi[axis] = -kInfinityF;
    }
    for (uint32_t k = first[c]; k < first[c + 1]; ++k) {
      const float* box = grid->entries[k].box;
      for (int axis = 0; axis < 3; ++axis) {
        cell[c].lo[axis] = std::min(cell[c].lo[axis], box[axis]);
        cell[c].hi[axis] = std::max(cell[c].hi[axis], box[3 + axis]);
      }
    }
  }
  grid->tris.reset();
  grid->boxes.reset();
  return grid.release();
}

// The number of triangles, or 0 below the size where a grid pays.
uint32_t GridWorthyCount(const MeshShape& mesh) {
  uint64_t count = 0;
  for (const MeshTri* tri = mesh.tris.head; tri != nullptr; tri = tri->link.next) ++count;
  if (count < kMinTriangles || count > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<uint32_t>(count);
}

// One query: the segment p0–p1 in local coordinates, how far from it (per axis) a triangle's
// box may lie and how far (in any direction) the triangle itself, and what it took.
struct Query {
  TriGrid& grid;
  double p0[3] = {};
  double p1[3] = {};
  double widen[3] = {};  // per axis: the query's reach and the rounding slack
  double within = 0.0;   // the same as a distance: reach times the largest scale, and slack
  bool sweep = false;    // a reach beyond the slack: a sweeping ellipsoid, not a ray
  double along[3] = {};  // p1 - p0, and what Consider divides by
  double inverseAlong[3] = {};
  double inverseLength2 = 0.0;
  double margin[3] = {};  // per axis: widen, and room for the roundings of Consider's test
  uint32_t found = 0;

  // Whether a cell's triangles may be taken: its box meets lo..hi, and the segment passes
  // through the box widened by the reach, with a margin beyond the roundings by which
  // Consider's own test of one of its triangles could pass where this one fails.
  bool Meets(const GridCell& cell, const double lo[3], const double hi[3]) const {
    if (!(cell.hi[0] >= lo[0] && cell.lo[0] <= hi[0] && cell.hi[1] >= lo[1] &&
          cell.lo[1] <= hi[1] && cell.hi[2] >= lo[2] && cell.lo[2] <= hi[2])) {
      return false;
    }
    if (sweep) return true;
    double enter = 0.0, leave = 1.0;
    for (int axis = 0; axis < 3; ++axis) {
      const double from = cell.lo[axis] - p0[axis] - margin[axis];
      const double to = cell.hi[axis] - p0[axis] + margin[axis];
      if (along[axis] == 0.0) {
        if (!(from <= 0.0 && to >= 0.0)) return false;
        continue;
      }
      double a = from * inverseAlong[axis], b = to * inverseAlong[axis];
      if (a > b) std::swap(a, b);
      enter = std::max(enter, a);
      leave = std::min(leave, b);
    }
    return enter <= leave;
  }

  // Triangle i, if its box meets lo..hi (a piece of the segment, widened), the sphere around
  // its box comes within reach of the segment, and the segment passes through its box
  // widened by the reach (the sphere is tight for compact triangles, the box for long thin
  // ones; for a ray, whose reach is only the slack, the box alone).
  void Consider(uint32_t at, const double lo[3], const double hi[3]) {
    const TriEntry& entry = grid.entries[at];
    const float* box = entry.box;
    if (!(box[3] >= lo[0] && box[0] <= hi[0] && box[4] >= lo[1] && box[1] <= hi[1] &&
          box[5] >= lo[2] && box[2] <= hi[2])) {
      return;
    }
    double offset[3], half[3];
    for (int axis = 0; axis < 3; ++axis) {
      offset[axis] = 0.5 * (static_cast<double>(box[axis]) + box[3 + axis]) - p0[axis];
      half[axis] = 0.5 * (static_cast<double>(box[3 + axis]) - box[axis]);
    }
    if (sweep) {
      // Distance from the box's centre to the segment against the box's half diagonal.
      const double od = offset[0] * along[0] + offset[1] * along[1] + offset[2] * along[2];
      const double t = std::clamp(od * inverseLength2, 0.0, 1.0);
      double gap = 0.0;
      for (int axis = 0; axis < 3; ++axis) {
        const double g = offset[axis] - t * along[axis];
        gap += g * g;
      }
      const double radius = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
      const double limit = radius * (1.0 + 1e-12) + within;
      if (gap > limit * limit) return;
      // A triangle small beside the reach is held close enough by its sphere.
      if (radius <= within) {
        Take(at);
        return;
      }
    }
    // The part of the segment inside the widened box, slab by slab.
    double enter = 0.0, leave = 1.0;
    for (int axis = 0; axis < 3; ++axis) {
      const double from = offset[axis] - half[axis] - widen[axis];  // the box, seen from p0
      const double to = offset[axis] + half[axis] + widen[axis];
      if (along[axis] == 0.0) {
        if (!(from <= 0.0 && to >= 0.0)) return;
        continue;
      }
      double a = from * inverseAlong[axis], b = to * inverseAlong[axis];
      if (a > b) std::swap(a, b);
      enter = std::max(enter, a);
      leave = std::min(leave, b);
    }
    if (!(enter <= leave)) return;
    Take(at);
  }
  void Take(uint32_t at) { grid.found[found++] = at; }
  // Puts found[0, found) in ascending list position: few, so an insertion sort.
  void Order() {
    uint32_t* at = grid.found.get();
    const TriEntry* entries = grid.entries.get();
    if (found > 48) {
      std::sort(at, at + found,
                [&](uint32_t a, uint32_t b) { return entries[a].number < entries[b].number; });
      return;
    }
    for (uint32_t k = 1; k < found; ++k) {
      const uint32_t moving = at[k];
      const uint32_t number = entries[moving].number;
      uint32_t j = k;
      for (; j > 0 && entries[at[j - 1]].number > number; --j) at[j] = at[j - 1];
      at[j] = moving;
    }
  }

  // The cells of one layer, cellLo..cellHi, whose boxes the segment's piece lo..hi may
  // reach. A query lands somewhere new in a large grid, so its cells and then their
  // triangles are far from the cache: each is asked for in one round before any is read,
  // so that their fetches overlap instead of waiting on each other.
  void WalkLayer(const int32_t cellLo[3], const int32_t cellHi[3], const double lo[3],
                 const double hi[3]) {
    // The layer's cells are asked for when there are at most kCellsAhead (a wide query would
    // push its first cells out again before reading them), and the first kRowAhead triangles
    // of each row too when there are at most kRowsAhead cells: a query that small reads most
    // of them.
    constexpr int64_t kCellsAhead = 64;
    constexpr int64_t kRowsAhead = 16;
    constexpr uint32_t kRowAhead = 12;
    const int64_t width = cellHi[0] - cellLo[0] + 1;
    const int64_t rows =
        static_cast<int64_t>(cellHi[1] - cellLo[1] + 1) * (cellHi[2] - cellLo[2] + 1);
    if (width * rows <= kCellsAhead) {
      for (int32_t z = cellLo[2]; z <= cellHi[2]; ++z) {
        for (int32_t y = cellLo[1]; y <= cellHi[1]; ++y) {
          const uint32_t c = CellIndex(grid, cellLo[0], y, z);
          Prefetch(grid.first.get() + c, grid.first.get() + c + width + 1);
          Prefetch(grid.cells.get() + c, grid.cells.get() + c + width);
          if (width * rows <= kRowsAhead) {
            const uint32_t begin = grid.first[c];
            const uint32_t end = std::min(grid.first[c + width], begin + kRowAhead);
            Prefetch(grid.entries.get() + begin, grid.entries.get() + end);
          }
        }
      }
    }
    struct Run {
      uint32_t first, end;
    };
    constexpr int kRuns = 32;
    constexpr uint32_t kAhead = 8;  // triangles a cell asks for ahead; a crowded cell streams
    Run runs[kRuns];
    int count = 0;
    const auto consider = [&] {
      for (int r = 0; r < count; ++r) {
        for (uint32_t k = runs[r].first; k < runs[r].end; ++k) Consider(k, lo, hi);
      }
      count = 0;
    };
    for (int32_t z = cellLo[2]; z <= cellHi[2]; ++z) {
      for (int32_t y = cellLo[1]; y <= cellHi[1]; ++y) {
        uint32_t c = CellIndex(grid, cellLo[0], y, z);
        for (int32_t x = cellLo[0]; x <= cellHi[0]; ++x, ++c) {
          const uint32_t begin = grid.first[c], end = grid.first[c + 1];
          if (begin == end || !Meets(grid.cells[c], lo, hi)) continue;
          if (count == kRuns) consider();
          runs[count++] = {begin, end};
          Prefetch(grid.entries.get() + begin, grid.entries.get() + std::min(end, begin + kAhead));
        }
      }
    }
    consider();
  }

  // The cells along the segment, in layers across its major axis: each layer takes the piece
  // of the segment that comes within reach of it (widened further by how far a triangle's
  // box reaches beyond its cell), and the cells of the layer within reach of that piece. Any
  // triangle within reach of the segment is within reach of the piece of its own cell's layer,
  // so none that can be touched is missed.
  void WalkCells() {
    double search[3];
    for (int axis = 0; axis < 3; ++axis) search[axis] = widen[axis] + grid.loose[axis];
    // The part of the segment within reach of the triangles' box: t0..t1.
    double t0 = 0.0, t1 = 1.0;
    for (int axis = 0; axis < 3 && t0 <= t1; ++axis) {
      const double lo = grid.lo[axis] - 1.001 * widen[axis];
      const double hi = grid.hi[axis] + 1.001 * widen[axis];
      const double d = p1[axis] - p0[axis];
      if (d == 0.0) {
        if (!(p0[axis] >= lo && p0[axis] <= hi)) t1 = -1.0;
        continue;
      }
      double ta = (lo - p0[axis]) / d, tb = (hi - p0[axis]) / d;
      if (ta > tb) std::swap(ta, tb);
      t0 = std::max(t0, ta);
      t1 = std::min(t1, tb);
    }
    if (!(t0 <= t1)) return;
    double q0[3], q1[3];
    int major = 0;
    double longest = -1.0;
    for (int axis = 0; axis < 3; ++axis) {
      const double d = p1[axis] - p0[axis];
      q0[axis] = p0[axis] + t0 * d;
      q1[axis] = p0[axis] + t1 * d;
      const double cells = std::fabs(q1[axis] - q0[axis]) * grid.inverseCell[axis];
      if (cells > longest) longest = cells, major = axis;
    }
    // A segment that crosses only a few cells is searched as one piece; a longer one in
    // layers, so that its search stays close to it.
    const bool layered = longest > 3.0;
    const double span = q1[major] - q0[major];
    const double segLo = std::min(q0[major], q1[major]), segHi = std::max(q0[major], q1[major]);
    const int32_t firstLayer = layered ? CellOf(grid, major, segLo - search[major]) : 0;
    const int32_t lastLayer = layered ? CellOf(grid, major, segHi + search[major]) : 0;
    // A layer's bounds, widened past the rounding of the cell arithmetic.
    const double edge = 1e-6 * grid.cell[major] + 1e-12 * std::fabs(grid.origin[major]);
    for (int32_t layer = firstLayer; layer <= lastLayer; ++layer) {
      const double below = layer == 0 || !layered
                               ? -kInfinity
                               : grid.origin[major] + layer * grid.cell[major] - edge;
      const double above = layer == grid.dims[major] - 1 || !layered
                               ? kInfinity
                               : grid.origin[major] + (layer + 1) * grid.cell[major] + edge;
      const double from = std::max(segLo, below - search[major]);
      const double to = std::min(segHi, above + search[major]);
      if (from > to) continue;
      double ta = 0.0, tb = 1.0;
      if (span != 0.0) {
        ta = std::clamp((from - q0[major]) / span, 0.0, 1.0);
        tb = std::clamp((to - q0[major]) / span, 0.0, 1.0);
      }
      double lo[3], hi[3];
      int32_t cellLo[3], cellHi[3];
      for (int axis = 0; axis < 3; ++axis) {
        const double d = q1[axis] - q0[axis];
        const double a = q0[axis] + ta * d, b = q0[axis] + tb * d;
        lo[axis] = std::min(a, b);
        hi[axis] = std::max(a, b);
        cellLo[axis] = CellOf(grid, axis, lo[axis] - search[axis]);
        cellHi[axis] = CellOf(grid, axis, hi[axis] + search[axis]);
        lo[axis] -= widen[axis];
        hi[axis] += widen[axis];
      }
      if (layered) cellLo[major] = cellHi[major] = layer;
      WalkLayer(cellLo, cellHi, lo, hi);
    }
  }
};

}  // namespace

void TriGridFree(MeshShape& mesh) {
  delete mesh.grid;
  mesh.grid = nullptr;
}

uint64_t TriGridBytes(const MeshShape& mesh) {
  return mesh.grid != nullptr ? mesh.grid->bytes : 0;
}

bool TriGridQuery(const MeshShape& mesh, Vec3 s, Vec3 e, float reach, const Matrix4& matrix,
                  Vec3 scale, TriCandidates& out) {
  if (!IsPureTranslation(matrix) || !IsFinite(s) || !IsFinite(e) || !IsFinite(scale)) return false;
  if (!(scale.x > 0.0f && scale.y > 0.0f && scale.z > 0.0f)) return false;
  if (!(reach >= 0.0f && reach <= 1e6f)) return false;
  if (mesh.grid == nullptr) {
    const uint32_t count = GridWorthyCount(mesh);
    if (count == 0) return false;
    mesh.grid = BuildGrid(mesh, count);
    if (mesh.grid == nullptr) return false;
  }
  Query query{*mesh.grid};
  const TriGrid& grid = query.grid;

  // In local coordinates. A triangle's corner c is tested as (c + t) / r in float, so the
  // local image of a point u of the query's space is u r - t. What the per-triangle code can
  // find on a triangle lies within reach of the segment (per axis in the query's space, so
  // within reach times the largest scale in local distance), up to the float roundings of the
  // placement, the division and the tests themselves; the slack covers those with room to
  // spare (each is within a few 2^-24 of the magnitudes involved).
  double slack = 0.0, largest = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    const double r = (&scale.x)[axis];
    const double t = matrix.at(3, axis);
    const double a = (&s.x)[axis];
    const double b = (&e.x)[axis];
    const double size =
        grid.reach[axis] + std::fabs(t) + (std::max(std::fabs(a), std::fabs(b)) + reach) * r;
    // Far beyond the float range the roundings are no longer relative: walk everything.
    if (!(size < 1e30 && size / r < 1e30)) return false;
    query.p0[axis] = a * r - t;
    query.p1[axis] = b * r - t;
    const double axisSlack = 1e-5 * size + 1e-30 * (1.0 + r);
    query.widen[axis] = reach * r + axisSlack;
    slack += axisSlack;
    largest = std::max(largest, r);
  }
  query.within = reach * largest + slack;
  query.sweep = reach > 0.0f;
  double length2 = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    query.along[axis] = query.p1[axis] - query.p0[axis];
    query.inverseAlong[axis] = query.along[axis] != 0.0 ? 1.0 / query.along[axis] : 0.0;
    length2 += query.along[axis] * query.along[axis];
  }
  query.inverseLength2 = length2 > 0.0 ? 1.0 / length2 : 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    query.margin[axis] =
        query.widen[axis] * (1.0 + 1e-9) +
        1e-9 * (grid.reach[axis] + std::fabs(query.p0[axis]) + std::fabs(query.p1[axis]));
  }

  query.WalkCells();
  // The triangles every query looks at; one that is not finite is always handed over.
  double lo[3], hi[3];
  for (int axis = 0; axis < 3; ++axis) {
    lo[axis] = std::min(query.p0[axis], query.p1[axis]) - query.widen[axis];
    hi[axis] = std::max(query.p0[axis], query.p1[axis]) + query.widen[axis];
  }
  for (uint32_t at = grid.alwaysFirst; at < grid.count; ++at) {
    if (FiniteBox(grid.entries[at].box)) {
      query.Consider(at, lo, hi);
    } else {
      query.Take(at);
    }
  }
  query.Order();
  out.at = grid.found.get();
  out.count = query.found;
  out.entries = grid.entries.get();
  return true;
}

}  // namespace ovoid
