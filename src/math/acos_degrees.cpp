#include "math/acos_degrees.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace ovoid {
namespace {

// Double-double numbers: hi + lo with |lo| at most half an ulp of hi, about 104 bits. Every
// step is an exact IEEE operation or an error-free transformation built from them; none may
// be fused (the build passes -ffp-contract=off), or the error terms come out as zero.
struct DD {
  double hi = 0.0;
  double lo = 0.0;
};

// a + b exactly, when |a| >= |b| or a is 0 (Dekker).
constexpr DD FastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// a + b exactly, any order (Knuth).
constexpr DD TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// a split into two halves of 26 bits each, so that products of halves are exact (Veltkamp).
constexpr DD Split(double a) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  const double hi = c - (c - a);
  return {hi, a - hi};
}

// a x b exactly (Dekker), for |a x b| far from overflow and underflow.
constexpr DD TwoProduct(double a, double b) {
  const double p = a * b;
  const DD x = Split(a);
  const DD y = Split(b);
  return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

constexpr DD Add(DD a, DD b) {
  const DD s = TwoSum(a.hi, b.hi);
  return FastTwoSum(s.hi, s.lo + (a.lo + b.lo));
}

constexpr DD Mul(DD a, DD b) {
  const DD p = TwoProduct(a.hi, b.hi);
  return FastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

constexpr DD MulDouble(DD a, double b) {
  const DD p = TwoProduct(a.hi, b);
  return FastTwoSum(p.hi, p.lo + a.lo * b);
}

// a / b for a small whole b: the quotient, then the remainder's quotient.
constexpr DD DivDouble(DD a, double b) {
  const double q = a.hi / b;
  const DD qb = TwoProduct(q, b);
  const double rest = ((a.hi - qb.hi) - qb.lo) + a.lo;
  return FastTwoSum(q, rest / b);
}

// sqrt(a) for a > 0: the rounded root, then one Newton step on the exact residue.
DD Sqrt(double a) {
  const double s = std::sqrt(a);  // correctly rounded everywhere
  const DD s2 = TwoProduct(s, s);
  return FastTwoSum(s, ((a - s2.hi) - s2.lo) / (2.0 * s));
}

// pi to 107 bits: the double nearest pi, and the double nearest the rest.
constexpr DD kPi{0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};
constexpr DD kHalfPi{0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};

// asin x = x + x · sum(n >= 1) c_n x^2n, c_n = (1·3···(2n-1)) / (2·4···2n) / (2n + 1). For
// |x| <= 1/2 the term after the last kept is below 2^-95 of the sum.
constexpr int kTerms = 44;

struct Series {
  DD c[kTerms + 1];
};

// The coefficients from their recurrence, at compile time: r_n = r_(n-1) (2n - 1) / 2n and
// c_n = r_n / (2n + 1), each step good to about 2^-104.
constexpr Series MakeSeries() {
  Series s{};
  DD r{1.0, 0.0};
  for (int n = 1; n <= kTerms; ++n) {
    r = DivDouble(MulDouble(r, 2.0 * n - 1.0), 2.0 * n);
    s.c[n] = DivDouble(r, 2.0 * n + 1.0);
  }
  return s;
}

constexpr Series kSeries = MakeSeries();
static_assert(kSeries.c[1].hi == 0x1.5555555555555p-3 && kSeries.c[1].lo == 0x1.5555555555555p-57,
              "c_1 is 1/6 to 107 bits");
static_assert(kSeries.c[2].hi == 0x1.3333333333333p-4 && kSeries.c[2].lo == 0x1.999999999999ap-59,
              "c_2 is 3/40 to 107 bits");

// asin x for 0 <= x <= 1/2, by Horner's rule in x^2 over positive terms only.
DD AsinSmall(DD x) {
  const DD x2 = Mul(x, x);
  DD sum = kSeries.c[kTerms];
  for (int n = kTerms - 1; n >= 1; --n) sum = Add(Mul(sum, x2), kSeries.c[n]);
  return Add(x, Mul(Mul(x, x2), sum));
}

// arccos a for 0 <= a <= 1. Up to 1/2 it is pi/2 - asin a; above, the half angle keeps the
// series argument small: arccos a = 2 asin sqrt((1 - a) / 2), where 1 - a is exact.
DD AcosNonNegative(double a) {
  if (a <= 0.5) {
    const DD s = AsinSmall({a, 0.0});
    return Add(kHalfPi, {-s.hi, -s.lo});
  }
  const double half = (1.0 - a) * 0.5;
  if (half == 0.0) return {};
  const DD s = AsinSmall(Sqrt(half));
  return {2.0 * s.hi, 2.0 * s.lo};
}

// The same steps in plain doubles, the first 28 terms, in two interleaved chains of x^4 so
// that they run side by side. Each rounding is at most u = 2^-53 relative: the root 1u,
// x^2 3u, the series of positive terms under 60u, which weighs at most 1/20 of asin, so
// asin is good to 5u, and pi/2 - asin (at least 2 asin), 2 asin and pi - arccos a to 8u.
// The result is within 10u of the exact degrees; the leftover terms are below 2^-60.
constexpr int kQuickTerms = 28;

double QuickAcosDegrees(double cosine) {
  const double a = cosine < 0.0 ? -cosine : cosine;
  const double x = a <= 0.5 ? a : std::sqrt((1.0 - a) * 0.5);
  const double x2 = x * x;
  const double x4 = x2 * x2;
  double even = kSeries.c[kQuickTerms - 1].hi;  // c_1 + c_3 x^4 + c_5 x^8 ...
  double odd = kSeries.c[kQuickTerms].hi;       // c_2 + c_4 x^4 + ...
  for (int n = kQuickTerms - 3; n >= 1; n -= 2) {
    even = even * x4 + kSeries.c[n].hi;
    odd = odd * x4 + kSeries.c[n + 1].hi;
  }
  const double asin = x + x * x2 * (even + x2 * odd);
  double angle = a <= 0.5 ? kHalfPi.hi - asin : 2.0 * asin;
  if (cosine < 0.0) angle = kPi.hi - angle;
  return angle * kDegreesPerRadian;
}

// The point halfway between float f and its neighbour towards y (y not equal to f), and
// that neighbour.
double HalfwayTowards(float f, double y, float& other) {
  const uint32_t bits = std::bit_cast<uint32_t>(f);
  other = std::bit_cast<float>(static_cast<double>(f) > y ? bits - 1 : bits + 1);
  return (static_cast<double>(f) + static_cast<double>(other)) * 0.5;
}

// hi + lo rounded once to float. Rounding hi alone is right unless hi lies exactly halfway
// between two floats: then lo says which way the sum lies. Only for 0 <= hi < 2^127.
float RoundToFloat(DD v) {
  const float f = static_cast<float>(v.hi);
  if (v.lo == 0.0 || static_cast<double>(f) == v.hi) return f;
  float other;
  if (v.hi != HalfwayTowards(f, v.hi, other)) return f;
  const bool up = v.lo > 0.0;
  return (other > f) == up ? other : f;
}

// Whether y, within 10u of the exact value, surely rounds to the same float as that value:
// it is, with a wide margin, farther than that from the halfway point on its side.
bool RoundsSafely(double y, float f) {
  if (static_cast<double>(f) == y) return true;
  float other;
  const double halfway = HalfwayTowards(f, y, other);
  const double gap = y > halfway ? y - halfway : halfway - y;
  return gap > y * 0x1p-44;
}

}  // namespace

float AcosDegrees(double cosine) {
  if (std::isnan(cosine)) return std::bit_cast<float>(0x7fc00000u);
  if (cosine > 1.0) cosine = 1.0;
  if (cosine < -1.0) cosine = -1.0;
  // Nearly always the plain doubles decide the float; within 2^-44 of a halfway point the
  // double-double steps, good to about 2^-95, do.
  const double quick = QuickAcosDegrees(cosine);
  const float f = static_cast<float>(quick);
  if (RoundsSafely(quick, f)) return f;
  DD angle = AcosNonNegative(cosine < 0.0 ? -cosine : cosine);
  if (cosine < 0.0) angle = Add(kPi, {-angle.hi, -angle.lo});  // arccos(-a) = pi - arccos a
  return RoundToFloat(MulDouble(angle, kDegreesPerRadian));
}

}  // namespace ovoid
