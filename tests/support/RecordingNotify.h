#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "EventLog.h"
#include "VirtualTime.h"
#include "engine/UpdateNotify.h"

namespace selkin::test {

struct PostedMessage {
  unsigned message;
  std::intptr_t wParam;
  std::intptr_t lParam;
  friend bool operator==(const PostedMessage&, const PostedMessage&) = default;
};

// The owner's side for tests: timers run on the VirtualTime, everything is
// written to the EventLog, and the completion message can be waited for.
class RecordingNotify final : public UpdateNotify {
 public:
  RecordingNotify(VirtualTime& time, EventLog& log) : time_(time), log_(log) {}

  bool SetTimer(unsigned id, unsigned periodMs) override;
  bool KillTimer(unsigned id) override;
  bool PostMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

  // Waits (a safety limit only, never a measured time) for the next message.
  std::optional<PostedMessage> WaitForMessage(
      std::chrono::seconds limit = std::chrono::seconds(60));
  std::vector<PostedMessage> Messages() const;
  // Every period TIMER_READ was armed with, in order.
  std::vector<unsigned> ReadDeadlines() const;

  // SetTimer with this id reports failure.
  std::optional<unsigned> refuseTimer;

 private:
  VirtualTime& time_;
  EventLog& log_;
  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::vector<PostedMessage> messages_;
  std::size_t taken_ = 0;
  std::vector<unsigned> readDeadlines_;
};

}  // namespace selkin::test
