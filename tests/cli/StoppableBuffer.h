/*
 * An output stream buffer that lets a test hold a writer in mid-write and watch it from another
 * thread. It sets up no put area, so characters reach xsputn without being gathered first, and one
 * mutex guards the text, the flags and the count. The one condition variable serves both sides: Go
 * wakes the writer, and the writer wakes the waiting test.
 */
#pragma once

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <streambuf>
#include <string>

namespace selkin {

// An output that takes nothing until it is let go (a terminal after Ctrl-S, a
// pipe nobody reads), or one that refuses every write with an error.
class StoppableBuffer final : public std::streambuf {
 public:
  explicit StoppableBuffer(int failWith = 0) : failWith_(failWith) {}

  void Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  void Go() {
    std::lock_guard lock(mutex_);
    stopped_ = false;
    changed_.notify_all();
  }
  bool WaitForBlockedWriter() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return blocked_; });
  }
  // Matches only the end of the text: if more arrives before the waiter looks, the tail is missed
  // and the wait runs to its 30 seconds.
  bool WaitForText(const std::string& tail) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] {
      return text_.size() >= tail.size() &&
             text_.compare(text_.size() - tail.size(), tail.size(), tail) == 0;
    });
  }
  // Until `part` has come after the first `from` bytes.
  bool WaitForTextAfter(std::size_t from, const std::string& part) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] {
      return text_.size() > from && text_.find(part, from) != std::string::npos;
    });
  }
  std::string Text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  int Writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
  }

 protected:
  int_type overflow(int_type ch) override {
    const char c = traits_type::to_char_type(ch);
    return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
  }
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    std::unique_lock lock(mutex_);
    // Counted before the outcome is known, so Writes() includes refused writes and one still held.
    ++writes_;
    if (failWith_ != 0) {
      errno = failWith_;
      return 0;
    }
    blocked_ = stopped_;
    changed_.notify_all();
    // Waiting releases the mutex, which lets Go in. There is no time limit: without a Go from
    // another thread a stopped writer never returns.
    changed_.wait(lock, [&] { return !stopped_; });
    blocked_ = false;
    text_.append(bytes, static_cast<std::size_t>(count));
    changed_.notify_all();
    return count;
  }

 private:
  const int failWith_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopped_ = false;
  bool blocked_ = false;
  int writes_ = 0;
  std::string text_;
};

}  // namespace selkin
