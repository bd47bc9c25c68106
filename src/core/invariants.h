// Consistency of the world's records with each other: the tables and the lists, the links of
// every list, activation and membership, pass records and contacts. Not exported: the tests
// and the fuzzer call it after every operation to catch a half-done change or a dangling
// pointer where it happens, not where it crashes.
#pragma once

#include <string>

#include "core/world.h"

namespace ovoid {

/// Empty when every invariant holds; otherwise one line that names the first broken one and
/// the record it was found on. Reads only; linear in the number of records.
std::string CheckInvariants(const World& world);

}  // namespace ovoid
