// Allocation failures on request. The fuzz binary replaces the global allocation functions:
// every one goes to malloc and free (so the sanitizers still see each block), and the
// nothrow forms, the only ones the library uses, can be told to fail.
#pragma once

#include <cstdint>

namespace ovoid_fuzz {

/// From now on the nth nothrow allocation (0: the next) returns null; with every, each one
/// after it does too, until DisarmAllocFailure.
void ArmAllocFailure(uint32_t nth, bool every);
void DisarmAllocFailure();
/// How many nothrow allocations were refused since the last arming.
uint32_t RefusedAllocations();

}  // namespace ovoid_fuzz
