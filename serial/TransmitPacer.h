#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "serial/SerialDriver.h"

namespace selkin {

// Keeps the engine's view of the line as it is on a real serial port, where a
// written byte takes its time on the wire (10 bits at the line rate):
// - a write returns only once at most a transmit FIFO's worth of bytes is
//   still waiting to go, as a synchronous serial write does;
// - the engine's next look at what was received, and a rate change, wait until
//   every byte written has left.
// Why: a POSIX write returns as soon as the byte is queued, and a
// pseudo-terminal never paces at all. Without this the link-up, which checks
// for the radio's answer right after each burst of zero bytes, would send every
// burst of every rate before the radio has heard the first, and a read deadline
// would start while a long frame is still on its way (at 9600 that eats most of
// a reply's time). A driver whose write already waits for the line loses
// nothing: the bytes' time has then passed and no wait is added.
//
// The pacing state belongs to the one port an update drives, on its worker
// thread; probe handles pass straight through, so discovery may share the
// pacer from another thread meanwhile.
class TransmitPacer final : public SerialDriver {
 public:
  using Clock = std::chrono::steady_clock;
  // Seams for tests that run the line on virtual time.
  using NowFunction = std::function<Clock::time_point()>;
  using SleepUntilFunction = std::function<void(Clock::time_point)>;

  explicit TransmitPacer(SerialDriver& inner);
  // `granularity`: how coarse `sleepUntil` is (it may end up to that much
  // early). Writes then run ahead of the line by up to two granularities, so
  // that the line never idles while the worker sleeps, and a look at what was
  // received waits only for more than one granularity of bytes still to go.
  TransmitPacer(SerialDriver& inner, NowFunction now, SleepUntilFunction sleepUntil,
                std::chrono::nanoseconds granularity = std::chrono::nanoseconds::zero())
      : inner_(inner),
        now_(std::move(now)),
        sleepUntil_(std::move(sleepUntil)),
        granularity_(granularity) {}

  PortHandle OpenPort(const char* portName, bool probe) override;
  bool SaveAndClearTimeouts(PortHandle port, CommTimeouts& saved, bool& savedOk) override {
    return inner_.SaveAndClearTimeouts(port, saved, savedOk);
  }
  int SetLineRate(PortHandle port, std::uint32_t rate) override;
  bool WriteByte(PortHandle port, std::uint8_t byte) override;
  bool BytesWaiting(PortHandle port, std::uint32_t& count) override;
  bool ReadByte(PortHandle port, std::uint8_t& byte) override {
    return inner_.ReadByte(port, byte);
  }
  void RestoreTimeouts(PortHandle port, const CommTimeouts& saved) override {
    inner_.RestoreTimeouts(port, saved);
  }
  void ClosePort(PortHandle port) override { inner_.ClosePort(port); }
  bool QueryLineSettings(PortHandle port) override { return inner_.QueryLineSettings(port); }
  bool TryLineRate(PortHandle port, std::uint32_t rate) override {
    return inner_.TryLineRate(port, rate);
  }
  PortOpenFailure LastOpenFailure() const override { return inner_.LastOpenFailure(); }
  void WaitReadable(PortHandle port, std::chrono::milliseconds maxWait, const WakeSignal& wake,
                    std::uint32_t bytesWanted = 1) override {
    inner_.WaitReadable(port, maxWait, wake, bytesWanted);
  }

 private:
  // Sleeps until every byte written so far has left.
  void WaitUntilSent() const;

  SerialDriver& inner_;
  NowFunction now_;
  SleepUntilFunction sleepUntil_;
  std::chrono::nanoseconds granularity_;
  // The engine's port only (one update at a time, on its worker thread).
  std::uint32_t rate_ = 0;
  Clock::time_point lineFree_{};
};

}  // namespace selkin
