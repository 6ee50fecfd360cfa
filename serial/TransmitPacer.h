#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "serial/ForwardingSerialDriver.h"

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
// The engine writes a byte per call, but a system call per byte costs far more
// than the byte's own work. So the bytes are held here and handed to the port
// in runs (WriteBytes): at each pacing sleep, as one FIFO's worth, and before
// any other use of the port (a look at what was received, a read, a wait for
// it, a rate change, restoring the timeouts, closing). The engine does nothing
// between its writes but compute the next byte, and looks for the answer
// straight after a frame, so the bytes reach the line in the same order and at
// the same times as if each had been written alone. A failed run fails the
// call that handed it on, and every later one on the port until it is closed.
//
// The pacing state belongs to the one port an update drives, on its worker
// thread; probe handles pass straight through, so discovery may share the
// pacer from another thread meanwhile.
class TransmitPacer final : public ForwardingSerialDriver {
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
      : ForwardingSerialDriver(inner),
        now_(std::move(now)),
        sleepUntil_(std::move(sleepUntil)),
        granularity_(granularity) {}

  PortHandle OpenPort(const char* portName, bool probe) override;
  int SetLineRate(PortHandle port, std::uint32_t rate) override;
  bool WriteByte(PortHandle port, std::uint8_t byte) override;
  bool WriteBytes(PortHandle port, const std::uint8_t* bytes, std::size_t count) override;
  bool BytesWaiting(PortHandle port, std::uint32_t& count) override;
  bool ReadByte(PortHandle port, std::uint8_t& byte) override;
  // Hands the held bytes over and waits on the port for the answer, or, where
  // the radio answered the last command before it had left the line, sleeps
  // until the line is free and waits on the port only if nothing came by then.
  void WaitReadable(PortHandle port, std::chrono::milliseconds maxWait, const WakeSignal& wake,
                    std::uint32_t bytesWanted = 1) override;
  void RestoreTimeouts(PortHandle port, const CommTimeouts& saved) override;
  void ClosePort(PortHandle port) override;

  // A pacing sleep comes once more than a FIFO's worth of bytes is still to
  // go, and lasts until kLowWaterBytes (half a 16550's FIFO) are left: a long
  // frame costs one sleep and one run per refill rather than one per byte.
  // The FIFO is a 16550's 16 bytes or, at rates where those take less time,
  // as many bytes as take kFifoLineTime (64 at 115200, 32 at 57600). A sleep
  // and a run cost the same CPU at any rate, and at the fast rates they come
  // often: a 134-byte frame at 115200 costs 2 sleeps, where a 16-byte FIFO
  // would cost about 14. What a write leaves still to go (how long before a frame's
  // end a read's deadline may start, and what a cancel can no longer hold
  // back) is then at most 5.6 ms, a third of what 16 bytes leave at 9600, and
  // a sleep may still end up to 8 byte times late before the line idles.
  static constexpr std::size_t kFifoBytes = 16;
  static constexpr std::size_t kLowWaterBytes = kFifoBytes / 2;
  static constexpr std::chrono::nanoseconds kFifoLineTime{(64 * 10'000'000'000ull + 115199) /
                                                          115200};
  // The FIFO at `rate`, in bytes.
  static std::size_t FifoBytes(std::uint32_t rate);

 private:
  bool IsPaced(PortHandle port) const { return port == pacedPort_.load(); }
  // Hands the held bytes to the port. False when this or an earlier run failed.
  bool HandOver(PortHandle port);
  // Hands the held bytes over and sleeps until every byte written has left.
  bool HandOverAndWaitUntilSent(PortHandle port);
  // Whether the port has a byte to read (asked of the port itself).
  bool AnswerWaiting(PortHandle port);
  // Reads the clock, keeping the reading.
  Clock::time_point Now();
  void SleepUntil(Clock::time_point until);

  NowFunction now_;
  SleepUntilFunction sleepUntil_;
  std::chrono::nanoseconds granularity_;
  // The port an update drives; only it is paced. Atomic because probe handles
  // are closed on another thread and compared with it.
  std::atomic<PortHandle> pacedPort_{INVALID_HANDLE_VALUE};
  // The paced port only (one update at a time, on its worker thread).
  std::uint32_t rate_ = 0;
  std::chrono::nanoseconds byteTime_{0};
  std::chrono::nanoseconds fifoTime_{0};      // the FIFO's bytes on the line
  std::chrono::nanoseconds lowWaterTime_{0};  // kLowWaterBytes on the line
  Clock::time_point lineFree_{};              // when every byte handed over has left
  Clock::time_point lastNow_{};               // the last clock reading; the present is no earlier
  // Up to a FIFO and one byte; where sleeps are coarse the writes run further
  // ahead, and a full hold is handed over without a sleep. The largest FIFO
  // is that of the fastest rate a port can be set to.
  static constexpr std::size_t kHoldCapacity = 128;
  std::array<std::uint8_t, kHoldCapacity> held_{};
  std::size_t holdLimit_ = kFifoBytes + 1;  // at the rate in force
  std::size_t heldCount_ = 0;
  bool runFailed_ = false;
  bool allSent_ = false;  // nothing handed over since the line was last seen free
  // The radio answered the last command before that command had left the
  // line. Only a radio with no line of its own can (a program on a
  // pseudo-terminal); with it, waiting on the port for the answer and then
  // sleeping until the line is free for the look costs two wake-ups a turn
  // where one sleep until the line is free does. Learned at each turn.
  bool answersEarly_ = false;
};

}  // namespace selkin
