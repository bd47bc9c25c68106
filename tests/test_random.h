// Marsaglia's xorshift32 (shifts 13, 17, 5) for generated test cases: the same sequence on
// every build, so a failing seed can be replayed anywhere.
#pragma once

#include <cstdint>

#include "math/vec3.h"

namespace ovoid {

struct TestRandom {
  uint32_t s;  // never 0
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  float Uniform(float a, float b) {
    return static_cast<float>(a + (b - a) * (Next() * (1.0 / 4294967296.0)));
  }
  uint32_t Below(uint32_t n) { return Next() % n; }
  bool Chance(uint32_t percent) { return Below(100) < percent; }
  Vec3 Point(Vec3 lo, Vec3 hi) {
    return Vec3{Uniform(lo.x, hi.x), Uniform(lo.y, hi.y), Uniform(lo.z, hi.z)};
  }
};

}  // namespace ovoid
