#include "sim/PtyRadioServer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace selkin::sim {
namespace {

struct SpeedRow {
  speed_t speed;
  std::uint32_t rate;
};

constexpr SpeedRow kSpeeds[] = {
    {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
    {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
    {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
    {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800},
};

std::uint32_t RateOf(speed_t speed) {
  for (const SpeedRow& row : kSpeeds) {
    if (row.speed == speed) return row.rate;
  }
  return 0;
}

// The rates the tool's end of the line runs at now: {sending, receiving}.
std::pair<std::uint32_t, std::uint32_t> ToolRates(int master) {
  termios t{};
  // On a master, the terminal settings read are those of the slave: the tool's.
  if (tcgetattr(master, &t) != 0) return {0, 0};
  return {RateOf(cfgetospeed(&t)), RateOf(cfgetispeed(&t))};
}

std::string Failure(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

PtyRadioServer::PtyRadioServer(RadioOptions options)
    : pace_(options.pace || options.loopback),
      adapter_(options.latency),
      radio_(options),
      loop_(options.loopback ? std::optional<LoopbackCable>(std::in_place, options)
                             : std::nullopt) {}

PtyRadioServer::~PtyRadioServer() {
  Stop();
}

void PtyRadioServer::SetSessionEndHandler(SessionEndHandler handler) {
  onSessionEnd_ = std::move(handler);
}

bool PtyRadioServer::Start(std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    CloseAll();
    return false;
  };
  if (thread_.joinable() || master_ >= 0) return fail("the simulated radio is already serving");

  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return fail(Failure("posix_openpt"));
  if (grantpt(master_) != 0) return fail(Failure("grantpt"));
  if (unlockpt(master_) != 0) return fail(Failure("unlockpt"));
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) return fail(Failure("ptsname_r"));
  devicePath_ = name;
  const int flags = fcntl(master_, F_GETFL);
  if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
    return fail(Failure("fcntl"));
  }

  // A raw line from the start: no echo, no line editing, every byte as it is.
  // The settings outlive this descriptor; they belong to the pair.
  const int slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave < 0) return fail(Failure(name));
  termios t{};
  const bool raw = tcgetattr(slave, &t) == 0 && (cfmakeraw(&t), cfsetispeed(&t, B9600) == 0) &&
                   cfsetospeed(&t, B9600) == 0 && tcsetattr(slave, TCSANOW, &t) == 0;
  const std::string rawFailure = raw ? "" : Failure("tcsetattr");
  close(slave);
  if (!raw) return fail(rawFailure);

  // Watched only now, so that the open above is not taken for a tool's.
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0) return fail(Failure("inotify_init1"));
  if (inotify_add_watch(inotify_, name, IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
    return fail(Failure("inotify_add_watch"));
  }
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return fail(Failure("pipe2"));
  stopRead_ = pipeFds[0];
  stopWrite_ = pipeFds[1];

  try {
    thread_ = std::thread(&PtyRadioServer::Serve, this);
  } catch (const std::system_error& e) {
    return fail(std::string("thread: ") + e.what());
  }
  return true;
}

void PtyRadioServer::Stop() {
  if (thread_.joinable()) {
    const char one = 1;
    // A full pipe already wakes the thread.
    [[maybe_unused]] ssize_t n = write(stopWrite_, &one, 1);
    thread_.join();
  }
  CloseAll();
}

void PtyRadioServer::CloseAll() {
  CloseFd(stopRead_);
  CloseFd(stopWrite_);
  CloseFd(inotify_);
  CloseFd(master_);
}

void PtyRadioServer::Serve() {
  // A paced reply is due one byte time (87 us at 115200) after the command's
  // last byte; the default 50 us timer slack of a thread would add almost as
  // much again to every wait. Without the request the waits are only less exact.
  [[maybe_unused]] int ignored = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  for (;;) {
    // Exact to the nanosecond: a timeout rounded up to whole milliseconds
    // releases every reply up to a millisecond late.
    timespec timeout{};
    const timespec* timeoutOrNone = nullptr;
    Clock::time_point wakeAt{};
    if (toolAttached_ && !outgoing_.empty() && !waitingToWrite_) {
      wakeAt = outgoing_.front().releaseAt - releaseLead_.Lead();
      const auto left = std::max(Clock::duration::zero(), wakeAt - Clock::now());
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
      timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
      timeoutOrNone = &timeout;
    }
    const short masterEvents =
        toolAttached_ ? static_cast<short>(POLLIN | (waitingToWrite_ ? POLLOUT : 0)) : 0;
    // A negative descriptor is skipped: with no tool there the master only says "hung up".
    pollfd fds[3] = {{stopRead_, POLLIN, 0},
                     {inotify_, POLLIN, 0},
                     {toolAttached_ ? master_ : -1, masterEvents, 0}};
    const int r = ppoll(fds, 3, timeoutOrNone, nullptr);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (r == 0 && timeoutOrNone != nullptr) releaseLead_.Observe(Clock::now() - wakeAt);
    if (fds[0].revents != 0) break;
    // Opens and closes first: after a close and a new open, the bytes waiting
    // belong to the new session.
    if ((fds[1].revents & POLLIN) != 0) HandleOpenCloseEvents();
    if ((fds[2].revents & POLLIN) != 0) ReadFromTool();
    if ((fds[2].revents & POLLOUT) != 0) waitingToWrite_ = false;
    if ((fds[2].revents & (POLLHUP | POLLERR)) != 0 && MasterHungUp()) {
      EndSession(SessionEnd::kClosed);
      toolAttached_ = false;
    }
    if (toolAttached_) WriteDue();
  }
  EndSession(SessionEnd::kStopped);
}

bool PtyRadioServer::MasterHungUp() const {
  // Asked afresh: a tool that opened since the last poll has lifted the hang-up.
  pollfd p{master_, POLLIN, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

void PtyRadioServer::ReadFromTool() {
  std::uint8_t buffer[4096];
  for (;;) {
    // After the hang-up the master still hands out what the tool wrote, then EIO.
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    FeedRadio(buffer, static_cast<std::size_t>(n));
  }
}

void PtyRadioServer::FeedRadio(const std::uint8_t* bytes, std::size_t count) {
  if (loop_) {
    FeedLoop(bytes, count);
    return;
  }
  const std::uint32_t rate = ToolRates(master_).first;
  const auto now = Clock::now();
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < count; ++i) {
    Clock::time_point arrival = now;
    if (pace_) {
      arrival = std::max(now, toRadioFree_) + ByteTime(rate);
      toRadioFree_ = arrival;
    }
    radio_.Receive(bytes[i], rate);
    for (const OutByte& out : radio_.TakeOutput()) {
      // The radio sends once it has answered and its line is free; the byte
      // is at the adapter when its last bit is.
      Clock::time_point atAdapter = std::max(arrival + out.delayBefore, fromRadioFree_);
      if (pace_) atAdapter += ByteTime(out.rate);
      fromRadioFree_ = atAdapter;
      PassOn(out.byte, out.rate, atAdapter);
    }
  }
  // A pulled cable carries nothing more, not even replies already on their way.
  if (radio_.CablePulled()) {
    outgoing_.clear();
    adapter_.Start(now);
  }
}

void PtyRadioServer::PassOn(std::uint8_t byte, std::uint32_t rate, Clock::time_point atAdapter) {
  const AdapterLatencyTimer::Release release = adapter_.Arrive(atAdapter);
  // Bytes held for a time-out go now with the packet this one filled; none of
  // them is due yet, so none has been written.
  for (std::size_t i = outgoing_.size() - std::min(release.earlierAlso, outgoing_.size());
       i < outgoing_.size(); ++i) {
    outgoing_[i].releaseAt = release.at;
  }
  outgoing_.push_back({byte, rate, release.at});
}

void PtyRadioServer::FeedLoop(const std::uint8_t* bytes, std::size_t count) {
  const std::uint32_t rate = ToolRates(master_).first;
  const auto now = Clock::now();
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < count; ++i) {
    // One wire: a byte is back at the tool's receiver as its last bit leaves
    // the transmitter, where a radio would first take it in and then answer.
    const Clock::time_point arrival = std::max(now, toRadioFree_) + ByteTime(rate);
    toRadioFree_ = arrival;
    const std::optional<std::uint8_t> echo = loop_->Carry(bytes[i], rate);
    if (echo) PassOn(*echo, rate, arrival);
  }
}

void PtyRadioServer::WriteDue() {
  if (waitingToWrite_ || outgoing_.empty()) return;
  // Due as the wake for it was asked: a wake that ended on time (sooner than
  // the lead assumed) must not find its byte not yet due and sleep again for
  // a few microseconds.
  const auto dueBy = Clock::now() + releaseLead_.Lead();
  const std::uint32_t toolListens = ToolRates(master_).second;
  std::uint8_t buffer[4096];
  std::size_t n = 0;
  for (const Pending& p : outgoing_) {
    if (p.releaseAt > dueBy || n == sizeof buffer) break;
    buffer[n++] = p.rate == toolListens ? p.byte : Garbled(p.byte);
  }
  if (n == 0) return;
  ssize_t written;
  do {
    written = write(master_, buffer, n);
  } while (written < 0 && errno == EINTR);
  if (written < 0) {
    // The tool's receive queue is full: wait until it reads.
    if (errno == EAGAIN || errno == EWOULDBLOCK) waitingToWrite_ = true;
    return;
  }
  outgoing_.erase(outgoing_.begin(), outgoing_.begin() + written);
  if (static_cast<std::size_t>(written) < n) waitingToWrite_ = true;
}

void PtyRadioServer::HandleOpenCloseEvents() {
  alignas(inotify_event) char buffer[4096];
  bool allClosed = false;
  bool reopened = false;
  for (;;) {
    const ssize_t n = read(inotify_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if ((event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) != 0 && openDescriptors_ > 0) {
        if (--openDescriptors_ == 0) allClosed = true;
      }
      if ((event->mask & IN_OPEN) != 0) {
        if (allClosed) reopened = true;
        // The adapter is opened with the device: its timer counts from then.
        if (openDescriptors_ == 0) adapter_.Start(Clock::now());
        ++openDescriptors_;
        toolAttached_ = true;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  // The tool closed its last descriptor and opened the device again before the
  // hang-up could be seen: a new session all the same. Another program that
  // opens and closes the device while the tool holds it (a second flasher
  // trying its luck, a port scanner) never takes the count to zero, and ends
  // nothing.
  if (reopened && !MasterHungUp()) EndSession(SessionEnd::kReopened);
}

void PtyRadioServer::EndSession(SessionEnd how) {
  // What the tool wrote before it closed still belongs to the session ending;
  // after a new open it may already be the next session's.
  if (how != SessionEnd::kReopened) ReadFromTool();
  outgoing_.clear();
  waitingToWrite_ = false;
  toRadioFree_ = fromRadioFree_ = Clock::time_point{};
  adapter_.Start(Clock::now());

  SessionSummary summary;
  {
    std::lock_guard lock(mutex_);
    // Nothing to end: the radio has not left the start of boot mode.
    if (radio_.BytesReceived() == 0 && (!loop_ || loop_->BytesReceived() == 0)) return;
    summary = SummaryLocked();
    radio_.BeginSession();
    if (loop_) loop_->BeginSession();
  }
  if (how != SessionEnd::kStopped) DiscardUnreadReplies(how == SessionEnd::kClosed);
  {
    // Listed only now: whoever waits for the end finds the line clean.
    std::lock_guard lock(mutex_);
    sessions_.push_back(summary);
  }
  sessionEnded_.notify_all();
  if (onSessionEnd_) onSessionEnd_(summary);
}

void PtyRadioServer::DiscardUnreadReplies(bool clearExclusive) {
  // Replies the last tool left unread would greet the next one, as the terminal
  // keeps its input while the pair lives; only a descriptor of the slave side can
  // drop them. Opening it is seen by the watch like any open, and ends in one
  // empty look at the master.
  const int fd = open(devicePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;  // a new tool holds it exclusively: too late to help
  tcflush(fd, TCIFLUSH);
  // Left set by a tool that did not clear it, the exclusive flag would refuse
  // that tool's next open; a new tool that has opened meanwhile may own it.
  if (clearExclusive) {
    [[maybe_unused]] int ignored = ioctl(fd, TIOCNXCL);
  }
  close(fd);
}

PtyRadioServer::SessionSummary PtyRadioServer::SummaryLocked() const {
  SessionSummary s;
  s.number = static_cast<std::uint32_t>(sessions_.size() + 1);  // the session in progress
  s.bytesReceived = radio_.BytesReceived();
  s.bytesSent = radio_.BytesSent();
  s.bytesAfterFailure = radio_.BytesAfterFailure();
  s.readsAnswered = radio_.ReadsAnswered();
  s.violationCount = radio_.ViolationCount();
  s.violations = radio_.Violations();
  s.finalStage = radio_.CurrentStage();
  s.cablePulled = radio_.CablePulled();
  s.faultFired = radio_.FaultFired();
  if (loop_) {
    s.loopback = true;
    s.bytesReceived = loop_->BytesReceived();
    s.bytesSent = loop_->BytesSent();
  }
  return s;
}

std::vector<PtyRadioServer::SessionSummary> PtyRadioServer::Sessions() const {
  std::lock_guard lock(mutex_);
  return sessions_;
}

PtyRadioServer::SessionSummary PtyRadioServer::CurrentSession() const {
  std::lock_guard lock(mutex_);
  return SummaryLocked();
}

std::vector<std::uint8_t> PtyRadioServer::Flash() const {
  std::lock_guard lock(mutex_);
  return radio_.Flash();
}

Stage PtyRadioServer::CurrentStage() const {
  std::lock_guard lock(mutex_);
  return radio_.CurrentStage();
}

bool PtyRadioServer::WaitForSessions(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return sessionEnded_.wait_for(lock, timeout, [&] { return sessions_.size() >= count; });
}

}  // namespace selkin::sim
