#include "RecordingNotify.h"

#include <string>

namespace selkin::test {

bool RecordingNotify::SetTimer(unsigned id, unsigned periodMs) {
  log_.Add("SetTimer " + std::to_string(id) + " " + std::to_string(periodMs));
  if (refuseTimer && *refuseTimer == id) return false;
  if (id == TIMER_READ) {
    std::lock_guard lock(mutex_);
    readDeadlines_.push_back(periodMs);
  }
  time_.Arm(id, periodMs);
  return true;
}

bool RecordingNotify::KillTimer(unsigned id) {
  log_.Add("KillTimer " + std::to_string(id));
  return time_.Disarm(id);
}

bool RecordingNotify::PostMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
  log_.Add("PostMessage " + std::to_string(message) + " " + std::to_string(wParam) + " " +
           std::to_string(lParam));
  std::lock_guard lock(mutex_);
  messages_.push_back(PostedMessage{message, wParam, lParam});
  posted_.notify_all();
  return true;
}

std::optional<PostedMessage> RecordingNotify::WaitForMessage(std::chrono::seconds limit) {
  std::unique_lock lock(mutex_);
  if (!posted_.wait_for(lock, limit, [&] { return messages_.size() > taken_; }))
    return std::nullopt;
  return messages_[taken_++];
}

std::vector<PostedMessage> RecordingNotify::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

std::vector<unsigned> RecordingNotify::ReadDeadlines() const {
  std::lock_guard lock(mutex_);
  return readDeadlines_;
}

}  // namespace selkin::test
