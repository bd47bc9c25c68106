// What the fuzzer checks on the library's world beside the invariants: a fingerprint of
// everything a host can observe, to prove that a call whose allocation failed changed
// nothing, and where a body stands after a run that could not sweep all of its motion.
#pragma once

#include <cstdint>
#include <string>

#include "core/world.h"

namespace ovoid_fuzz {

/// A hash of the world's state: settings, objects, bodies and their placement, shapes with
/// their radii, offsets and triangles, activation and membership order, pass records and
/// contacts, rules, the ray record and the stack cursor. Caches (a mesh's search grid) are
/// left out.
uint64_t WorldFingerprint(const ovoid::World& world);

/// After a run: a body without a pass record of this run stands at its start, and a body
/// whose newest record keeps its contact (the next record could not be allocated) stands
/// where that contact stopped it. Empty when both hold, else the first offence.
std::string CheckUnswept(const ovoid::World& world);

}  // namespace ovoid_fuzz
