#pragma once

#include <cstdint>
#include <span>

#include "fuzz/support/EngineHere.h"
#include "fuzz/support/RadioStreamLine.h"
#include "fuzz/support/VirtualOwner.h"

namespace selkin::fuzz {

// One whole update against a radio that says the given bytes, on virtual time,
// and the rules every update keeps whatever the radio says:
// - it ends: a bounded number of port calls and bounded virtual time, no wait
//   that nothing could end;
// - 0 only when the whole image was read back in well-formed replies equal to it;
// - any other result is one the engine can give here, or the error code byte of
//   an error reply that the radio sent last;
// - nothing is written after the failure that ends it: after a read deadline,
//   after a block read back wrong, or after the last look at the line;
// - the port is opened and closed exactly once, its timeouts put back, both
//   timers stopped, and exactly one completion message is the last act.
// The image is SparseImages(). The user chose "Auto" with every rate: that way the rate refusals
// the radio may send are part of what it can say.
class StreamUpdate {
 public:
  StreamUpdate();

  // Runs the update; returns the first rule it broke, or nullptr.
  const char* Run(std::span<const std::uint8_t> said);

  int Result() const { return result_; }
  const RadioStreamLine::Record& Line() const { return line_.record; }
  const VirtualOwner::Record& Owner() const { return owner_.record; }

  // An update that ran away is stopped through a cancel once it has made this
  // many port calls. A whole update with the smallest unit makes about 5.6
  // million writes and fewer reads than the stream has bytes.
  static constexpr std::uint64_t kMaxCalls = 16'000'000;
  // The worker's pauses (1.5 s between phases, 10 ms per three boot-program
  // bytes) and one read deadline of at most 10 s.
  static constexpr std::uint64_t kMaxVirtualMs = 20'000;
  // Empty looks at the port in a row without a wait in between: the rate match
  // makes 30 (one after each burst); more is an engine spinning on a silent line.
  static constexpr unsigned kMaxEmptyPolls = 100;

 private:
  static void Stop(void* self);
  const char* BrokenRule() const;
  bool RadioErrorCodeLast() const;

  CallCounter counter_;
  VirtualOwner owner_;
  RadioStreamLine line_;
  EngineHere engine_;
  int result_ = 0;
};

}  // namespace selkin::fuzz
