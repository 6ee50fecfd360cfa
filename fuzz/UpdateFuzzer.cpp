// A whole update against a radio that says the fuzzer's input, in order.

#include <cstdio>
#include <cstdlib>

#include "fuzz/support/StreamUpdate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One engine, line and owner for the whole run: building them per input would
  // cost more than most updates take.
  static selkin::fuzz::StreamUpdate update;
  if (const char* broken = update.Run({data, size})) {
    std::fprintf(stderr, "update rule broken: %s (result 0x%X after %llu of %zu bytes)\n", broken,
                 static_cast<unsigned>(update.Result()),
                 static_cast<unsigned long long>(update.Line().consumed), size);
    std::abort();
  }
  return 0;
}
