/*
 * Routes every global new and delete through malloc and free, and makes the nothrow new forms fail
 * on request. Once armed, Refuse lets countdown allocations through, refuses the next one, then
 * disarms unless every was set. The throwing forms never consult it.
 */
#include "fuzz_alloc.h"

#include <cstdlib>
#include <new>

namespace ovoid_fuzz {
namespace {

bool armed = false;
bool failEvery = false;
uint32_t countdown = 0;
uint32_t refused = 0;

bool Refuse() {
  if (!armed) return false;
  if (countdown > 0) {
    --countdown;
    return false;
  }
  // Counted for RefusedAllocations; ArmAllocFailure resets the count.
  ++refused;
  if (!failEvery) armed = false;
  return true;
}

void* Allocate(std::size_t size) {
  // A zero-size request asks malloc for one byte, since malloc(0) may return null, which callers
  // would take for a failure.
  return std::malloc(size != 0 ? size : 1);
}

}  // namespace

void ArmAllocFailure(uint32_t nth, bool every) {
  armed = true;
  failEvery = every;
  countdown = nth;
  refused = 0;
}

void DisarmAllocFailure() {
  armed = false;
}

uint32_t RefusedAllocations() {
  return refused;
}

}  // namespace ovoid_fuzz

void* operator new(std::size_t size) {
  void* block = ovoid_fuzz::Allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* operator new[](std::size_t size) {
  return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return ovoid_fuzz::Refuse() ? nullptr : ovoid_fuzz::Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return ovoid_fuzz::Refuse() ? nullptr : ovoid_fuzz::Allocate(size);
}

void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
