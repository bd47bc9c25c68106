// Marks memory the library keeps for reuse as unusable to AddressSanitizer, so that a stale
// pointer into it is reported as one into freed memory would be. Nothing without it.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define OVOID_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OVOID_ASAN 1
#endif
#endif

#ifdef OVOID_ASAN
#include <sanitizer/asan_interface.h>
#define OVOID_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define OVOID_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define OVOID_POISON(p, n) ((void)(p), (void)(n))
#define OVOID_UNPOISON(p, n) ((void)(p), (void)(n))
#endif
