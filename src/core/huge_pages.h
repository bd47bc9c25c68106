// Large tables that queries read at random cost a TLB miss per read as well as a cache miss
// when they sit on ordinary pages; huge pages take most of the TLB misses away.
#pragma once

#include <cstddef>

namespace ovoid {

/// Asks the system to back the whole pages of [begin, begin + bytes) with huge pages, where
/// it offers them (Linux) and the range is large enough to hold one. Only advice: nothing
/// changes where it is not taken. Takes effect for pages not yet written.
void AdviseHugePages(void* begin, std::size_t bytes);

}  // namespace ovoid
