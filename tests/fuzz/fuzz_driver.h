// Runs one fuzz input against the library's exports and checks it after every call.
//
// What is checked, and when it aborts (so that libFuzzer keeps the input as a crash):
// - after every call, and after every step of a collision-stack walk, the world's
//   invariants (core/invariants.h);
// - a call other than RunCollisionNUV whose allocation was refused leaves the world exactly
//   as it was (its fingerprint, fuzz_checks.h): nothing half-done;
// - after every run, no body went on unswept (fuzz_checks.h);
// - while the whole input since the last StopCollisionNUV is tame, every float an export
//   returns is finite: positions, contact fields, ray results and angles;
// - whatever else the input does, a tame body never reports a non-finite position or a
//   non-finite contact field (CollisionHitPos, CollisionHitNorm, CollisionTriCorner).
//
// Tame values. A float is tame when it is finite and either 0 or at least 1e-6 in
// magnitude; a tame coordinate (position, offset, gravity, mesh corner, ray end, angle
// argument) is a tame float within ±1e6; a tame radius lies in [1e-3, 1e4].
//
// A tame body. A body's own inputs are the values handed in for it since it was
// registered: the radii SetObjRadiusNUV accepted for it (all three above zero; a rejected
// call changes nothing), its offsets, its gravity, every position UpdateObjNUV handed in
// for it, and its own mesh triangles. A body is tame while all of these are tame. What
// other bodies were given does not count: a tame body swept against a body with NaN
// position, infinite triangles or radius 1e-45 must still get finite results, because
// those contacts describe the tame body's own motion, which the library must not record
// from non-finite arithmetic. The one exception is a ride: under a mesh rule with dynamic
// response 2 or 3 the mesh's motion of its last update carries the mover's start, so
// before each run a body of the rule's source type becomes untame (for good) when a body
// of the rule's destination type is untame.
//
// Bounds that keep an input cheap: at most 400 commands, 24 runs, 32 objects, 4 shapes an
// object, 4096 triangles, 16 rules and 64 steps of a stack walk; past a bound the command
// is skipped. Each input starts from a freshly loaded library: no objects, default
// settings, run counters zero.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ovoid_fuzz {

/// Runs one input; aborts with a message on standard error when a check fails. With trace,
/// prints each command's text before running it.
void RunInput(const uint8_t* data, size_t size, bool trace);

}  // namespace ovoid_fuzz
