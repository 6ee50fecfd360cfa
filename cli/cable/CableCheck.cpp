#include "cli/cable/CableCheck.h"

#include <algorithm>
#include <optional>

#include "cli/cable/UpdatePrediction.h"
#include "serial/PortTables.h"

namespace selkin {
namespace {

using Clock = CableCheckHooks::Clock;
using std::chrono::nanoseconds;

// Bytes that test the line hardest first (alternating bits, all ones, a lone
// bit at either end), then a walk through the other values.
constexpr std::uint8_t kPatternHead[] = {0x55, 0xAA, 0xFF, 0x01, 0x80, 0xFE, 0x7F, 0x0F, 0xF0};

nanoseconds LineTimeOf(std::size_t bytes, std::uint32_t rate) {
  return nanoseconds(static_cast<std::int64_t>(bytes) * 10'000'000'000LL / rate);
}

enum class ReadEnd { kAll, kDeadline, kStopped, kFailed };

class Check {
 public:
  Check(SerialDriver& driver, PortHandle port, const WakeSignal& stop, const CableCheckHooks& hooks)
      : driver_(driver), port_(port), stop_(stop), hooks_(hooks) {}

  Clock::time_point Now() const { return hooks_.now ? hooks_.now() : Clock::now(); }

  // Takes whatever is waiting: echoes of an earlier rate still arriving.
  bool Drain() {
    for (;;) {
      std::uint32_t waiting = 0;
      if (!driver_.BytesWaiting(port_, waiting)) return false;
      if (waiting == 0) return true;
      std::uint8_t byte;
      if (!driver_.ReadByte(port_, byte)) return false;
    }
  }

  bool Send(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!driver_.WriteByte(port_, bytes[i])) return false;
    }
    return true;
  }

  // Reads until `count` bytes are in `got` or `deadline` has passed, as the
  // engine reads an answer: a wait for it before the first look, then a byte
  // per look, sleeping whenever nothing is waiting. `lastAt` becomes the time
  // the last byte was read, when one was.
  ReadEnd ReadBack(std::size_t count, Clock::time_point deadline, std::vector<std::uint8_t>& got,
                   Clock::time_point* lastAt = nullptr) {
    Wait(count - got.size(), deadline);
    for (;;) {
      std::uint32_t waiting = 0;
      if (!driver_.BytesWaiting(port_, waiting)) return ReadEnd::kFailed;
      const std::size_t before = got.size();
      while (waiting > 0 && got.size() < count) {
        std::uint8_t byte;
        if (!driver_.ReadByte(port_, byte)) return ReadEnd::kFailed;
        got.push_back(byte);
        if (!driver_.BytesWaiting(port_, waiting)) return ReadEnd::kFailed;
      }
      if (lastAt != nullptr && got.size() > before) *lastAt = Now();
      if (got.size() >= count) return ReadEnd::kAll;
      if (stop_.Wait(nanoseconds::zero())) return ReadEnd::kStopped;
      if (Now() >= deadline) return ReadEnd::kDeadline;
      Wait(count - got.size(), deadline);
    }
  }

  // After the window of bytes sent at `start`: goes on taking the missing
  // echoes until they are all in or the line has been quiet for
  // kLateEchoQuiet; `lastAt` is when the last came.
  ReadEnd ReadLate(std::size_t count, Clock::time_point start, nanoseconds lineTime,
                   std::vector<std::uint8_t>& got, Clock::time_point& lastAt) {
    const Clock::time_point limit = start + lineTime + kLateEchoLimit;
    Clock::time_point quietSince = Now();
    for (;;) {
      const Clock::time_point deadline = std::min(limit, quietSince + kLateEchoQuiet);
      const std::size_t before = got.size();
      const ReadEnd end = ReadBack(count, deadline, got, &lastAt);
      if (end != ReadEnd::kDeadline) return end;
      // Still quiet since the last look: the echoes are over.
      if (got.size() == before || Now() >= limit) return ReadEnd::kDeadline;
      quietSince = lastAt;
    }
  }

  // The line at `rate`, with nothing of an earlier rate left to read.
  ReadEnd SetRate(std::uint32_t rate) {
    if (driver_.SetLineRate(port_, rate) != 1) return ReadEnd::kFailed;
    return Drain() ? ReadEnd::kAll : ReadEnd::kFailed;
  }

  RateCheck CheckRate(std::uint32_t rate, const std::vector<std::uint8_t>& pattern, ReadEnd& end) {
    RateCheck check{rate, RateOutcome::kOk, static_cast<std::uint32_t>(pattern.size()), 0, 0, {}};
    end = ReadEnd::kAll;
    if (driver_.SetLineRate(port_, rate) != 1) {
      check.outcome = RateOutcome::kRateRefused;
      check.sent = 0;
      return check;
    }
    if (!Drain()) {
      end = ReadEnd::kFailed;
      return check;
    }
    const Clock::time_point start = Now();
    if (!Send(pattern.data(), pattern.size())) {
      end = ReadEnd::kFailed;
      return check;
    }
    std::vector<std::uint8_t> got;
    const nanoseconds lineTime = LineTimeOf(pattern.size(), rate);
    Clock::time_point lastAt = start;
    end = ReadBack(pattern.size(), start + lineTime + kEchoAllowance, got, &lastAt);
    if (end == ReadEnd::kDeadline) end = ReadLate(pattern.size(), start, lineTime, got, lastAt);
    if (end == ReadEnd::kDeadline) end = ReadEnd::kAll;
    // A driver may sleep through a reply's line time once its first byte is
    // in: what is judged is when the last byte was taken.
    if (lastAt - start - lineTime > kEchoAllowance) check.late = lastAt - start - lineTime;
    check.received = static_cast<std::uint32_t>(got.size());
    check.wrong = check.sent - check.received;
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (got[i] != pattern[i]) ++check.wrong;
    }
    if (check.received == 0) {
      check.outcome = RateOutcome::kNothingBack;
    } else if (check.wrong > 0) {
      check.outcome = RateOutcome::kWrongBytes;
    }
    return check;
  }

  // One turn: `pattern` out, its echo back. `whole` when it came back whole
  // and right, `back` when; otherwise what is left of it is let come and
  // discarded.
  struct Turn {
    ReadEnd end = ReadEnd::kAll;
    bool whole = false;
    Clock::time_point start, back;
  };
  Turn OneTurn(std::uint32_t rate, const std::vector<std::uint8_t>& pattern) {
    Turn turn;
    const nanoseconds lineTime = LineTimeOf(pattern.size(), rate);
    turn.start = Now();
    if (!Send(pattern.data(), pattern.size())) {
      turn.end = ReadEnd::kFailed;
      return turn;
    }
    std::vector<std::uint8_t> got;
    turn.end = ReadBack(pattern.size(), turn.start + lineTime + kEchoAllowance, got);
    turn.back = Now();
    if (turn.end == ReadEnd::kStopped || turn.end == ReadEnd::kFailed) return turn;
    if (turn.end == ReadEnd::kAll && got == pattern) {
      turn.whole = true;
      return turn;
    }
    Clock::time_point lastAt{};
    if (turn.end == ReadEnd::kDeadline) {
      turn.end = ReadLate(pattern.size(), turn.start, lineTime, got, lastAt);
    }
    if (turn.end == ReadEnd::kStopped || turn.end == ReadEnd::kFailed) return turn;
    turn.end = Drain() ? ReadEnd::kAll : ReadEnd::kFailed;
    return turn;
  }

  // Sends `bytes` of the pattern and times their return, `most` times or
  // until the budget is spent. A turn that does not come back whole and right
  // is not counted.
  ReadEnd TimeTurns(std::uint32_t rate, std::size_t bytes, std::size_t most, TurnTimes& times) {
    const std::vector<std::uint8_t> pattern = CheckPattern(bytes);
    times.bytes = static_cast<std::uint32_t>(bytes);
    const Clock::time_point begun = Now();
    for (std::size_t i = 0; i < most; ++i) {
      if (i >= kFewestSamples && Now() - begun > kSampleBudget) break;
      const Turn turn = OneTurn(rate, pattern);
      if (turn.end != ReadEnd::kAll) return turn.end;
      if (turn.whole) times.samples.push_back(turn.back - turn.start);
    }
    return ReadEnd::kAll;
  }

  // Times block writes' turns (kBlockWriteTurnBytes): each from the moment
  // the last echo came back, the line idle while the frame would go out,
  // then one byte out and back. The first turn only sets the moment.
  ReadEnd TimeBlockWrites(std::uint32_t rate, std::size_t most, TurnTimes& times) {
    const std::vector<std::uint8_t> pattern = CheckPattern(1);
    times.bytes = kBlockWriteTurnBytes;
    const nanoseconds frame = LineTimeOf(kBlockWriteTurnBytes - pattern.size(), rate);
    const Clock::time_point begun = Now();
    std::optional<Clock::time_point> lastBack;
    for (std::size_t i = 0; i <= most; ++i) {
      if (i > kFewestSamples && Now() - begun > kSampleBudget) break;
      if (lastBack) {
        IdleUntil(*lastBack + frame);
        if (stop_.Wait(nanoseconds::zero())) return ReadEnd::kStopped;
      }
      const Turn turn = OneTurn(rate, pattern);
      if (turn.end != ReadEnd::kAll) return turn.end;
      if (turn.whole && lastBack) times.samples.push_back(turn.back - *lastBack);
      lastBack = turn.whole ? std::optional(turn.back) : std::nullopt;
    }
    return ReadEnd::kAll;
  }

 private:
  void IdleUntil(Clock::time_point until) {
    if (hooks_.idleUntil) {
      hooks_.idleUntil(until);
      return;
    }
    const nanoseconds left = until - Now();
    if (left > nanoseconds::zero()) stop_.Wait(left);
  }

  // Sleeps until about `wanted` bytes may be there, `stop` or the deadline.
  void Wait(std::size_t wanted, Clock::time_point deadline) {
    const auto left = deadline - Now();
    if (left <= Clock::duration::zero()) return;
    driver_.WaitReadable(port_, std::chrono::ceil<std::chrono::milliseconds>(left), stop_,
                         static_cast<std::uint32_t>(wanted));
  }

  SerialDriver& driver_;
  const PortHandle port_;
  const WakeSignal& stop_;
  const CableCheckHooks& hooks_;
};

CheckEnd EndOf(ReadEnd end) {
  return end == ReadEnd::kStopped ? CheckEnd::kStopped : CheckEnd::kPortFailed;
}

void RunOnOpenPort(Check& check, CableCheckResult& result, const CableCheckHooks& hooks) {
  const std::vector<std::uint8_t> pattern = CheckPattern(kPatternBytes);
  for (const RateEntry& row : g_rateTable) {
    ReadEnd end;
    const RateCheck rate = check.CheckRate(row.rate, pattern, end);
    if (end != ReadEnd::kAll) {
      result.end = EndOf(end);
      return;
    }
    result.rates.push_back(rate);
    if (hooks.onRate) hooks.onRate(rate);
  }
  const auto fastest =
      std::find_if(result.rates.begin(), result.rates.end(),
                   [](const RateCheck& r) { return r.outcome == RateOutcome::kOk; });
  // Echoes later than the window are far too late for the rate match to take
  // the radio's answer: no update can run, and nothing is left to predict.
  if (fastest == result.rates.end() || fastest->late) return;
  Turnaround turnaround;
  turnaround.rate = fastest->rate;
  ReadEnd end = check.SetRate(turnaround.rate);
  if (end == ReadEnd::kAll)
    end = check.TimeTurns(turnaround.rate, 1, kOneByteSamples, turnaround.oneByte);
  if (end == ReadEnd::kAll) {
    end =
        check.TimeTurns(turnaround.rate, kReadBackTurnBytes, kReadBackSamples, turnaround.readBack);
  }
  if (end == ReadEnd::kAll)
    end = check.TimeBlockWrites(turnaround.rate, kBlockWriteSamples, turnaround.blockWrite);
  // The link-up's own turns, at its rate, where that is another.
  std::vector<std::uint32_t> passed;
  for (const RateCheck& r : result.rates) {
    if (r.outcome == RateOutcome::kOk) passed.push_back(r.rate);
  }
  turnaround.linkRate = LinkUpRate(passed).value_or(0);
  if (turnaround.linkRate == turnaround.rate) {
    turnaround.linkOneByte = turnaround.oneByte;
  } else if (end == ReadEnd::kAll && turnaround.linkRate != 0) {
    end = check.SetRate(turnaround.linkRate);
    if (end == ReadEnd::kAll) {
      end = check.TimeTurns(turnaround.linkRate, 1, kOneByteSamples, turnaround.linkOneByte);
    }
  }
  if (end != ReadEnd::kAll) {
    result.end = EndOf(end);
    return;
  }
  result.turnaround = turnaround;
}

}  // namespace

std::chrono::nanoseconds TurnTimes::Min() const {
  return samples.empty() ? nanoseconds::zero() : *std::min_element(samples.begin(), samples.end());
}

std::chrono::nanoseconds TurnTimes::Median() const {
  if (samples.empty()) return nanoseconds::zero();
  std::vector<nanoseconds> sorted = samples;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t middle = sorted.size() / 2;
  if (sorted.size() % 2 == 1) return sorted[middle];
  return (sorted[middle - 1] + sorted[middle]) / 2;
}

std::vector<std::uint8_t> CheckPattern(std::size_t count) {
  std::vector<std::uint8_t> pattern;
  pattern.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (i < sizeof kPatternHead) {
      pattern.push_back(kPatternHead[i]);
    } else {
      // 1 to 255, in steps of 37 (prime to 255), so neighbours differ widely.
      pattern.push_back(static_cast<std::uint8_t>(1 + (i * 37) % 255));
    }
  }
  return pattern;
}

CableCheckResult CheckCable(SerialDriver& driver, const char* portName, const WakeSignal& stop,
                            const CableCheckHooks& hooks) {
  CableCheckResult result;
  const PortHandle port = driver.OpenPort(portName, false);
  if (port == INVALID_HANDLE_VALUE) {
    result.end = CheckEnd::kOpenFailed;
    result.openFailure = driver.LastOpenFailure();
    return result;
  }
  // Its turns are timed as an update's will run.
  result.tunedAsForUpdate = driver.TuneAsForUpdate(port);
  CommTimeouts saved;
  bool savedOk = false;
  if (driver.SaveAndClearTimeouts(port, saved, savedOk)) {
    Check check(driver, port, stop, hooks);
    RunOnOpenPort(check, result, hooks);
  } else {
    result.end = CheckEnd::kSetupFailed;
  }
  if (savedOk) driver.RestoreTimeouts(port, saved);
  driver.ClosePort(port);
  return result;
}

}  // namespace selkin
