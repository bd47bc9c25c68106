// The generator's random numbers: SplitMix64, so a seed gives the same scene on every
// machine and with every standard library (the <random> distributions are not specified
// bit for bit).
#pragma once

#include <cstdint>

namespace ovoid_scene_gen {

struct SceneRng {
  uint64_t state = 0;

  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }

  /// A whole number from lo to hi, both included (lo <= hi).
  int Int(int lo, int hi) {
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    return static_cast<int>(lo + static_cast<int64_t>(Next() % span));
  }

  /// True with probability percent / 100.
  bool Chance(int percent) { return Int(0, 99) < percent; }

  /// A float from lo to hi with all 24 bits of its fraction random: u in [0, 1) is exact,
  /// and the one product and sum round the same way everywhere.
  float Real(float lo, float hi) {
    const float u = static_cast<float>(Next() >> 40) * 0x1p-24f;
    return lo + (hi - lo) * u;
  }

  /// A multiple of 1/steps from lo to hi: short, readable values that meet exactly.
  float Grid(float lo, float hi, int steps) {
    const int a = static_cast<int>(lo * static_cast<float>(steps));
    const int b = static_cast<int>(hi * static_cast<float>(steps));
    return static_cast<float>(Int(a, b)) / static_cast<float>(steps);
  }

  /// Either kind of value, half and half.
  float Mixed(float lo, float hi) { return Chance(50) ? Grid(lo, hi, 16) : Real(lo, hi); }
};

}  // namespace ovoid_scene_gen
