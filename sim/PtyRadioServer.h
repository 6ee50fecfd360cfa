#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "serial/SleepLead.h"
#include "sim/AdapterLatencyTimer.h"
#include "sim/LoopbackCable.h"
#include "sim/RadioModel.h"
#include "sim/RadioOptions.h"

namespace selkin::sim {

// The simulated radio at the far end of a pseudo-terminal, served by one thread
// of its own, so that a tool drives it through the real serial driver.
//
// The tool opens DevicePath(). The server learns the line rate the tool has set
// from the terminal's settings as each byte arrives and as each reply leaves. A
// session lasts from the tool's open to its close; then the radio returns to the
// start of boot mode, its flash unchanged, and waits for the next one.
//
// The server holds no descriptor of the slave side, so that the master reports
// the hang-up exactly when the last one closes: that ends a session. Another
// program that opens and closes the device while the tool holds it ends nothing. While no
// tool has the device open the master is not polled (it would report the hang-up
// without end); an inotify watch on the device wakes the thread when one opens
// it. A tool that opens exclusively (TIOCEXCL and flock) does so as on any
// terminal. The terminal keeps its exclusive flag while the pair lives, so a tool
// not running as root must clear it before closing, as the serial driver does.
//
// All public members but Start and Stop may be called from any thread.
class PtyRadioServer {
 public:
  struct SessionSummary {
    std::uint32_t number = 0;  // 1 for the first session with traffic
    std::uint64_t bytesReceived = 0;
    std::uint64_t bytesSent = 0;
    std::uint64_t bytesAfterFailure = 0;
    std::uint32_t readsAnswered = 0;  // verify reads answered so far
    std::uint64_t violationCount = 0;
    std::vector<Violation> violations;
    Stage finalStage = Stage::kMatching;
    bool cablePulled = false;
    bool faultFired = false;
    bool loopback = false;  // a looped cable served it, not the radio
  };
  // Runs on the serving thread when a session in which the radio received
  // anything ends (the tool closed the port, or Stop()).
  using SessionEndHandler = std::function<void(const SessionSummary&)>;

  explicit PtyRadioServer(RadioOptions options);
  ~PtyRadioServer();  // stops and joins
  PtyRadioServer(const PtyRadioServer&) = delete;
  PtyRadioServer& operator=(const PtyRadioServer&) = delete;

  // Set before Start.
  void SetSessionEndHandler(SessionEndHandler handler);

  // Creates the pseudo-terminal and starts serving. On failure says why.
  bool Start(std::string* error);
  // The slave device to open, once started.
  const std::string& DevicePath() const { return devicePath_; }
  // Wakes the serving thread, ends the session in progress and joins. Idempotent.
  void Stop();

  std::vector<SessionSummary> Sessions() const;  // ended sessions with traffic, oldest first
  SessionSummary CurrentSession() const;         // the one in progress (or the next)
  std::vector<std::uint8_t> Flash() const;
  Stage CurrentStage() const;
  // Blocks until `count` sessions have ended, or `timeout` has passed.
  bool WaitForSessions(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  using Clock = std::chrono::steady_clock;

  struct Pending {
    std::uint8_t byte;
    std::uint32_t rate;
    Clock::time_point releaseAt;
  };

  void Serve();
  void ReadFromTool();
  void FeedRadio(const std::uint8_t* bytes, std::size_t count);
  // With a looped cable in place of the radio: each byte comes back once it
  // has crossed the line, and the adapter has passed it on.
  void FeedLoop(const std::uint8_t* bytes, std::size_t count);
  // A byte of the radio's or the loop's, at the adapter at `atAdapter`,
  // leaves for the tool when the adapter passes it on.
  void PassOn(std::uint8_t byte, std::uint32_t rate, Clock::time_point atAdapter);
  void WriteDue();
  enum class SessionEnd { kClosed, kReopened, kStopped };
  void HandleOpenCloseEvents();
  bool MasterHungUp() const;
  void EndSession(SessionEnd how);
  void DiscardUnreadReplies(bool clearExclusive);
  SessionSummary SummaryLocked() const;
  void CloseAll();

  const bool pace_;
  SessionEndHandler onSessionEnd_;
  std::string devicePath_;
  int master_ = -1;
  int inotify_ = -1;
  int stopRead_ = -1;
  int stopWrite_ = -1;
  std::thread thread_;

  // Serving thread only.
  std::deque<Pending> outgoing_;
  bool waitingToWrite_ = false;
  bool toolAttached_ = false;  // a tool has opened the device: poll the master
  // Descriptors of the device open now, as the watch counts them (the server's
  // own brief opens included): a session ends only when they all are closed.
  int openDescriptors_ = 0;
  Clock::time_point toRadioFree_{};
  Clock::time_point fromRadioFree_{};  // when the radio's last byte has reached the adapter
  // Between the line and the tool: what `latency` holds back, and how.
  AdapterLatencyTimer adapter_;
  // A timed wake ends tens of microseconds late on a virtual machine; a
  // paced reply whose bytes each left that much after their time would count
  // against the tool as a slow turn. Each wake is asked that much early.
  SleepLead releaseLead_;

  mutable std::mutex mutex_;
  mutable std::condition_variable sessionEnded_;
  RadioModel radio_;
  std::optional<LoopbackCable> loop_;
  std::vector<SessionSummary> sessions_;
};

}  // namespace selkin::sim
