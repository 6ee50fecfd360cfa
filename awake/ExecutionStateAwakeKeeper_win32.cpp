/*
 * Ties a thread's execution state to a hold's lifetime. KeepAwake sets the state and returns a
 * hold only if that worked; the hold's destructor clears it through the same setState_, and each
 * outcome goes to Tell.
 */
#include "awake/ExecutionStateAwakeKeeper_win32.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace selkin {
namespace {

// The header spells these values out itself; a mismatch with windows.h stops the build here.
static_assert(ExecutionStateAwakeKeeper::kContinuous == ES_CONTINUOUS);
static_assert(ExecutionStateAwakeKeeper::kSystemRequired == ES_SYSTEM_REQUIRED);

// Clears the thread's state on the thread that set it.
class ThreadExecutionState final : public AwakeHold {
 public:
  ThreadExecutionState(const AwakeKeeper& keeper,
                       const ExecutionStateAwakeKeeper::SetStateCall& setState)
      : keeper_(keeper), setState_(setState) {}
  ~ThreadExecutionState() override {
    const bool cleared = setState_(ExecutionStateAwakeKeeper::kContinuous) != 0;
    keeper_.Tell(cleared ? "keep awake: thread execution state cleared"
                         : "keep awake: the thread execution state could not be cleared (error " +
                               std::to_string(GetLastError()) + ")");
  }
  ThreadExecutionState(const ThreadExecutionState&) = delete;
  ThreadExecutionState& operator=(const ThreadExecutionState&) = delete;

 private:
  const AwakeKeeper& keeper_;
  // Refers to the keeper's own member, so the keeper must outlive its holds.
  const ExecutionStateAwakeKeeper::SetStateCall& setState_;
};

}  // namespace

ExecutionStateAwakeKeeper::ExecutionStateAwakeKeeper(SetStateCall setState)
    : setState_(std::move(setState)) {
  // An empty function, the default argument, becomes the real call, so setState_ can be called
  // from here on.
  if (!setState_) {
    setState_ = [](std::uint32_t flags) -> std::uint32_t {
      return SetThreadExecutionState(static_cast<EXECUTION_STATE>(flags));
    };
  }
}

std::unique_ptr<AwakeHold> ExecutionStateAwakeKeeper::KeepAwake(const std::string& why) {
  // The system shows no reason for a thread's execution state.
  (void)why;
  // The flags combine to 0x80000001; without kContinuous the call would only reset the idle timer
  // once.
  if (setState_(kContinuous | kSystemRequired) == 0) {
    Tell(kKeepAwakeRefusal + std::string("SetThreadExecutionState refused (error ") +
         std::to_string(GetLastError()) + ")");
    return nullptr;
  }
  Tell("keep awake: thread execution state set (ES_CONTINUOUS | ES_SYSTEM_REQUIRED)");
  return std::make_unique<ThreadExecutionState>(*this, setState_);
}

}  // namespace selkin
