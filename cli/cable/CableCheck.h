#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/BootFraming.h"
#include "engine/ProtocolConstants.h"
#include "engine/UpdateTraffic.h"
#include "serial/SerialDriver.h"
#include "serial/WakeSignal.h"

namespace selkin {

// The cable check: with the transmit and receive pins joined at the cable's
// radio end, every byte sent comes straight back. At each rate a pattern goes
// out and is compared with what returns; then, at the fastest rate that
// passed, the time of a turn is measured as an update's turns are shaped.

enum class RateOutcome {
  kOk,
  kNothingBack,
  kWrongBytes,   // some came back wrong, or not at all
  kRateRefused,  // the port does not take the rate
};

struct RateCheck {
  std::uint32_t rate = 0;
  RateOutcome outcome = RateOutcome::kOk;
  std::uint32_t sent = 0;
  std::uint32_t received = 0;
  std::uint32_t wrong = 0;  // bytes that came back wrong, and those that did not come back
  // Set when echoes came back only after the rate's window: how long after
  // their own line time the last of them came.
  std::optional<std::chrono::nanoseconds> late;
};

// The times of one kind of turn: `bytes` out and back on the looped cable.
struct TurnTimes {
  std::uint32_t bytes = 0;
  std::vector<std::chrono::nanoseconds> samples;
  std::chrono::nanoseconds Min() const;
  std::chrono::nanoseconds Median() const;  // zero without samples
};

struct Turnaround {
  std::uint32_t rate = 0;
  // One byte out and back: an echoed boot-program byte, an acknowledge.
  TurnTimes oneByte;
  // A verify read's turn: its command and the answer, back to back.
  TurnTimes readBack;
  // A block written: one byte sent as long after the last echo came back as
  // a block's frame takes to go out, its echo standing for the acknowledge
  // (the bytes are those of the frame and the acknowledge). Behind a fixed
  // delay it costs as much beyond its line time as one byte at once; behind
  // an adapter's latency timer, whose next time-out counts from the last
  // answer, its line time passes within the timer's period.
  TurnTimes blockWrite;
  // The link-up's rate (the first of the match rates that passed), where the
  // boot program's echoed bytes and the set-up's first answers come, and one
  // byte out and back timed at it; the same as `oneByte` when it is `rate`.
  // A UART's receive FIFO holds a lone byte four character times, which at
  // 9600 is twelve times what it is at 115200.
  std::uint32_t linkRate = 0;
  TurnTimes linkOneByte;
};

enum class CheckEnd {
  kDone,
  kOpenFailed,
  kSetupFailed,  // the port's timeouts could not be read or cleared
  kPortFailed,   // a write, a read or a rate change failed on the open port
  kStopped,      // `stop` was raised
};

struct CableCheckResult {
  CheckEnd end = CheckEnd::kDone;
  PortOpenFailure openFailure = PortOpenFailure::kNone;
  // The port was tuned as an update tunes it (SerialDriver::TuneAsForUpdate:
  // an 8250's receive FIFO trigger lowered to 1) for the check, and given back.
  bool tunedAsForUpdate = false;
  std::vector<RateCheck> rates;  // highest rate first, as far as the check came
  std::optional<Turnaround> turnaround;
};

struct CableCheckHooks {
  using Clock = std::chrono::steady_clock;
  // The clock the deadlines and the turn times are read from.
  std::function<Clock::time_point()> now;
  // Told each rate's result as soon as it is known.
  std::function<void(const RateCheck&)> onRate;
  // Waits, with nothing to send or read, until the given moment (or `stop`);
  // without it the check sleeps.
  std::function<void(Clock::time_point)> idleUntil;
};

// Bytes sent at each rate, and how they are chosen: never 0x00, so that a
// radio left in boot mode on the cable never takes them for the bursts of a
// rate match; every bit both ways, and runs of alike bits.
inline constexpr std::size_t kPatternBytes = 64;
std::vector<std::uint8_t> CheckPattern(std::size_t count);

// A verify read's turn: its 12-byte command, then a block of the usual unit
// with its reply's head and checksum (146 bytes).
inline constexpr std::uint32_t kReadBackTurnBytes =
    kReadMemoryFrameSize + kUsualProgrammingUnit + kReadReplyOverhead;

// A block write's turn: the frame of a block of the usual unit, then its
// acknowledge (135 bytes).
inline constexpr std::uint32_t kBlockWriteTurnBytes =
    kProgramBlockHeaderSize + kUsualProgrammingUnit + 1 + 1;

// How many times each turn is measured, at most, and for how long once the
// fewest have been taken.
inline constexpr std::size_t kOneByteSamples = 41;
inline constexpr std::size_t kReadBackSamples = 15;
inline constexpr std::size_t kBlockWriteSamples = 15;
inline constexpr std::size_t kFewestSamples = 5;
inline constexpr std::chrono::seconds kSampleBudget{2};

// How long past its bytes' own line time an echo may take: far more than any
// adapter's latency timer (an FTDI chip's goes to 255 ms). An echo that comes
// later is late.
inline constexpr std::chrono::milliseconds kEchoAllowance{500};

// While echoes of a rate are missing after its window, the check goes on
// listening at that rate until the line has been quiet this long (and at most
// kLateEchoLimit past the bytes' line time): the late ones belong to that rate,
// and those of a rate left too soon would come back garbled at the next one.
// The window and this together cover the update's longest wait for a byte
// (1 s); an adapter slower than that cannot run an update anyway.
inline constexpr std::chrono::milliseconds kLateEchoQuiet{500};
inline constexpr std::chrono::seconds kLateEchoLimit{5};

// Opens the port named `portName` through `driver`, tunes it as an update
// would, runs the check and gives the port back (timeouts restored, closed,
// and what the driver changed) however it ends. `stop` cuts it short at the
// next wait.
CableCheckResult CheckCable(SerialDriver& driver, const char* portName, const WakeSignal& stop,
                            const CableCheckHooks& hooks = {});

}  // namespace selkin
