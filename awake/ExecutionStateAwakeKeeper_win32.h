#pragma once

#include <cstdint>
#include <functional>

#include "awake/AwakeKeeper.h"

namespace selkin {

// Keeps the system awake through the execution state of the thread that takes
// the hold: SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) when it
// is taken, SetThreadExecutionState(ES_CONTINUOUS) when it is destroyed, both
// on that thread. The display may still turn off.
class ExecutionStateAwakeKeeper final : public AwakeKeeper {
 public:
  // The call that sets the calling thread's execution state and returns the one
  // before, 0 when it refused; SetThreadExecutionState itself unless a test
  // watches the calls.
  using SetStateCall = std::function<std::uint32_t(std::uint32_t)>;

  // The flags of windows.h, which this header keeps out of its includers.
  static constexpr std::uint32_t kContinuous = 0x80000000u;      // ES_CONTINUOUS
  static constexpr std::uint32_t kSystemRequired = 0x00000001u;  // ES_SYSTEM_REQUIRED

  explicit ExecutionStateAwakeKeeper(SetStateCall setState = {});

  std::unique_ptr<AwakeHold> KeepAwake(const std::string& why) override;

 private:
  SetStateCall setState_;
};

}  // namespace selkin
