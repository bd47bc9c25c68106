// The arccosine in degrees that the angle exports return, computed the same way on every
// platform: no library arccosine (each C library rounds its own way), only additions,
// multiplications, divisions and square roots, which IEEE 754 defines to the bit.
#pragma once

namespace ovoid {

/// The degrees factor, the float just below 180/pi: 57.2957763671875.
constexpr double kDegreesPerRadian = 57.295776f;

/// arccos(cosine) x kDegreesPerRadian, rounded once to the nearest float (ties to even), from
/// the exact real arccosine of the double given. A cosine beyond [-1, 1] counts as -1 or 1;
/// a NaN gives the quiet NaN 0x7fc00000 whatever its own bits.
float AcosDegrees(double cosine);

}  // namespace ovoid
