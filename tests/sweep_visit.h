// One pair handed to the sweeps, as the run's test seam (World::sweepHook) sees it: which
// pass, phase and rule, and which shapes (object number, 1-based position in the body's
// shape list). Their order is what the run promises, and what the indexes must keep.
#pragma once

#include <cstdint>
#include <ostream>

#include "core/world.h"
#include "world_fingerprint.h"

namespace ovoid {

struct Visit {
  int32_t pass;
  int32_t phase;
  int32_t rule;
  int32_t src;
  int32_t srcShape;
  int32_t dst;
  int32_t dstShape;
  bool operator==(const Visit&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Visit& v) {
  return out << "{pass " << v.pass << " phase " << v.phase << " rule " << v.rule << ": " << v.src
             << "#" << v.srcShape << " -> " << v.dst << "#" << v.dstShape << "}";
}

inline int32_t ShapePosition(const CollShape& shape) {
  int32_t position = 1;
  for (const CollShape* s = shape.body->shapes.head; s != &shape; s = s->link.next) ++position;
  return position;
}

inline Visit VisitOf(const World& world, const CollRule& rule, const CollShape& src,
                     const CollShape& dst) {
  return Visit{world.passNumber,  world.phase,        fingerprint::RuleIndex(world, &rule),
               src.body->number,  ShapePosition(src), dst.body->number,
               ShapePosition(dst)};
}

}  // namespace ovoid
