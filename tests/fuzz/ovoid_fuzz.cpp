// The libFuzzer entry point. OVOID_FUZZ_TRACE=1 prints each command before it runs, which
// shows what a crashing input does: ./ovoid_fuzz crash-FILE with the variable set.
#include <cstdint>
#include <cstdlib>

#include "fuzz_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool trace = std::getenv("OVOID_FUZZ_TRACE") != nullptr;
  ovoid_fuzz::RunInput(data, size, trace);
  return 0;
}
