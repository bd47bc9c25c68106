// A growable array for working storage that lives in the world: it keeps its memory between
// uses, so a steady state allocates nothing, and it never throws: when it cannot grow, the
// caller falls back to a way that needs no memory.
#pragma once

#include <cstdint>
#include <new>

namespace ovoid {

template <class T>
struct Scratch {
  T* data = nullptr;
  uint32_t size = 0;
  uint32_t capacity = 0;

  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() { delete[] data; }

  /// Room for at least n elements, the contents kept; false if memory ran out.
  bool Reserve(uint64_t n) {
    if (n <= capacity) return true;
    if (n > UINT32_MAX / 2) return false;
    uint64_t grown = capacity < 16 ? 16 : uint64_t{capacity} * 2;
    while (grown < n) grown *= 2;
    T* bigger = new (std::nothrow) T[grown];
    if (bigger == nullptr) return false;
    for (uint32_t i = 0; i < size; ++i) bigger[i] = data[i];
    delete[] data;
    data = bigger;
    capacity = static_cast<uint32_t>(grown);
    return true;
  }
  /// Appends v; false if memory ran out.
  bool Push(T v) {
    if (!Reserve(uint64_t{size} + 1)) return false;
    data[size++] = v;
    return true;
  }
  void Clear() { size = 0; }
};

struct TypeMember;
struct CollBody;

/// One member in one cell of the pair index's grid: its box, rounded outward to floats, and
/// along which axes this cell is the lowest one the box meets.
struct PairEntry {
  float lo[3];
  float hi[3];
  uint32_t slot;
  uint32_t lowest;  ///< bit 0, 1, 2: the box's lowest cell along x, y, z
};

/// The grid cells a box meets: lo to hi on each axis.
struct PairCells {
  int32_t lo[3];
  int32_t hi[3];
};

/// The pair index's storage (ellipsoid/pair_index): destination members with their swept
/// boxes, a grid of them, and the lists a query fills.
struct PairScratch {
  Scratch<TypeMember*> members;  ///< the destination list, by position
  Scratch<double> boxes;         ///< 6 per member: lo x, y, z, hi x, y, z
  Scratch<PairCells> cells;      ///< per member in the grid, the cells its box meets
  Scratch<uint32_t> cellFirst;   ///< per cell, where its run in entries begins; one extra
  Scratch<PairEntry> entries;    ///< cell by cell, the members whose boxes meet it
  Scratch<uint8_t> state;        ///< per member: in the grid, unboxed, extended
  Scratch<uint32_t> unboxed;     ///< members every query takes, box or not
  Scratch<uint32_t> extended;    ///< members whose boxes grew during the pass
  Scratch<uint32_t> oversized;   ///< members too large for the grid, held to their box
  Scratch<uint32_t> found;       ///< a query's members, sorted into list order
  Scratch<uint8_t> inGrid;       ///< per member: in the grid's cells (not oversized)
  Scratch<uint32_t> pairs;       ///< grid members whose boxes meet, two by two
  Scratch<uint32_t> nearFirst;   ///< per member, where its run in near begins; one extra
  Scratch<uint32_t> near;        ///< member by member, the grid members its box meets
  Scratch<double> sizes;         ///< working copy for the median box size
};

}  // namespace ovoid
