// What the fuzzer checks on the library's world beside the invariants: a fingerprint of
// everything a host can observe, to prove that a call whose allocation failed changed
// nothing, and where a body stands after a run that could not sweep all of its motion.
#pragma once

#include <cstdint>
#include <string>

#include "core/world.h"
#include "world_fingerprint.h"

namespace ovoid_fuzz {

using ovoid::WorldFingerprint;

/// After a run: a body without a pass record of this run stands at its start, and a body
/// whose newest record keeps its contact (the next record could not be allocated) stands
/// where that contact stopped it. Empty when both hold, else the first offence.
std::string CheckUnswept(const ovoid::World& world);

}  // namespace ovoid_fuzz
