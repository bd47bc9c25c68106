// The arccosine in degrees behind the angle exports: one rounding of the exact value, the same
// bits on every platform, where a C library's acos followed by a product rounds twice and
// each library rounds its own way.
#include "math/acos_degrees.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace ovoid {
namespace {

uint32_t Bits(float f) {
  return std::bit_cast<uint32_t>(f);
}

// Expected bits: arccos evaluated with 300-bit arithmetic (Python's mpmath: acos(c) times
// 57.2957763671875, then the nearest float, ties to even, found by comparing the exact value
// with the neighbouring floats); x87 long double acosl gives the same float for each.
TEST(AcosDegrees, ExactBitsOfATable) {
  struct Case {
    const char* name;
    double cosine;
    uint32_t want;
  };
  const Case cases[] = {
      {"one", 1.0, 0x00000000},
      {"minus one: the straight angle", -1.0, 0x4333ffff},
      {"zero: the right angle", 0.0, 0x42b3ffff},
      {"a tiny cosine", 0x1p-30, 0x42b3ffff},
      {"one half", 0.5, 0x426fffff},
      {"minus one half", -0.5, 0x42efffff},
      {"just above one half (half-angle branch)", 0x1.0000000000001p-1, 0x426fffff},
      {"just below one half (series branch)", 0x1.fffffffffffffp-2, 0x426fffff},
      {"just below minus one half", -0x1.0000000000001p-1, 0x42efffff},
      {"cos 45", 0x1.6a09e667f3bcdp-1, 0x4233ffff},
      {"cos 30", 0x1.bb67ae8584caap-1, 0x41efffff},
      {"the double below one: a tiny angle", 0x1.fffffffffffffp-1, 0x35652ee0},
      {"the double above minus one", -0x1.fffffffffffffp-1, 0x4333ffff},
      {"above one counts as one", 1.0000001, 0x00000000},
      {"below minus one counts as minus one", -1.5, 0x4333ffff},
      // Within 2^-50 of a halfway point between floats (made as the double nearest
      // cos(m / factor), m halfway between two floats). glibc's acos times the factor, rounded
      // twice, gives the float below in the first three; MinGW's acos disagrees with glibc's
      // in the last three (one below, two above the right float).
      {"near halfway 47.03", 0x1.5cf75a85fc321p-1, 0x423c21fb},
      {"near halfway 42.20", 0x1.7b469682b39a4p-1, 0x4228cf91},
      {"near halfway 120.64", -0x1.04e92cb8aa901p-1, 0x42f145f3},
      {"near halfway 137.52", -0x1.79a259b4c0563p-1, 0x43098649},
      {"near halfway 149.50", -0x1.b92b36b49a1a4p-1, 0x431580d3},
      {"near halfway 159.21", -0x1.deaae99203785p-1, 0x431f362d},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Bits(AcosDegrees(c.cosine)), c.want) << AcosDegrees(c.cosine);
  }
}

// x86 and ARM make NaNs of opposite signs and pass on different operands' NaNs, so any NaN
// comes back as the one quiet NaN.
TEST(AcosDegrees, EveryNanIsTheQuietNan) {
  for (uint64_t bits :
       {0x7ff8000000000000u, 0xfff8000000000000u, 0x7ff0000000000001u, 0xfff00000deadbeefu}) {
    SCOPED_TRACE(bits);
    EXPECT_EQ(Bits(AcosDegrees(std::bit_cast<double>(bits))), 0x7fc00000u);
  }
}

#if LDBL_MANT_DIG >= 64
// Against x87 long double (64-bit fraction, good to about 2^-63) on random cosines of every
// kind: floats as Vec2Yaw passes, full doubles as Vec2Pitch's sums make, and doubles near 1
// and -1 where the angle is small or near 180. Where the reference itself lies too close to
// a halfway point to tell, the cosine is left out.
TEST(AcosDegrees, RoundedOnceLikeALongDoubleReference) {
  const long double factor = kDegreesPerRadian;
  uint64_t state = 2024;
  auto next = [&state] {
    uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  };
  int compared = 0;
  for (int i = 0; i < 200000; ++i) {
    const uint64_t z = next();
    double c = 0.0;
    switch (i % 4) {
      case 0:
        c = static_cast<float>(static_cast<double>(z >> 40) * 0x1p-23 - 1.0);
        break;
      case 1:
        c = static_cast<double>(z >> 11) * 0x1p-52 - 1.0;
        break;
      case 2:
        c = 1.0 - std::ldexp(static_cast<double>((z >> 11) | 1), -53 - static_cast<int>(z & 31));
        break;
      default:
        c = -1.0 + std::ldexp(static_cast<double>((z >> 11) | 1), -53 - static_cast<int>(z & 31));
        break;
    }
    const long double exact = acosl(c) * factor;
    const float want = static_cast<float>(exact);
    const long double below = (want + static_cast<long double>(std::nextafter(want, 0.0f))) / 2;
    const long double above = (want + static_cast<long double>(std::nextafter(want, 200.0f))) / 2;
    const long double gap = std::fmin(std::fabs(exact - below), std::fabs(exact - above));
    if (gap < exact * 0x1p-58L) continue;
    ++compared;
    ASSERT_EQ(Bits(AcosDegrees(c)), Bits(want)) << std::hexfloat << c;
  }
  EXPECT_GT(compared, 199000);
}
#endif

}  // namespace
}  // namespace ovoid
