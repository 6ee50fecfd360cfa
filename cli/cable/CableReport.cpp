#include "cli/cable/CableReport.h"

#include <algorithm>
#include <cstdio>

namespace selkin {
namespace {

using std::chrono::nanoseconds;

// The adapter's latency is worth telling once the turns' waits beyond the
// line make up this share of the update or more.
constexpr double kLatencyShare = 0.25;
// A receive FIFO whose trigger cannot be read (Windows) is worth telling from
// this share on.
constexpr double kFifoShare = 0.05;

bool Failed(RateOutcome o) {
  return o == RateOutcome::kNothingBack || o == RateOutcome::kWrongBytes;
}

std::string Fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// "9600", "9600 and 4800", "19200, 9600 and 4800".
std::string RateList(const std::vector<std::uint32_t>& rates) {
  std::string text;
  for (std::size_t i = 0; i < rates.size(); ++i) {
    if (i > 0) text += i + 1 == rates.size() ? " and " : ", ";
    text += std::to_string(rates[i]);
  }
  return text;
}

// "an update at 115200 will take about 56 s", or with a capital A.
std::string UpdateTime(const UpdatePrediction& p, bool capital) {
  return std::string(capital ? "An" : "an") + " update at " + std::to_string(p.workingRate) +
         " will take about " + WholeSeconds(p.Total());
}

// How to lower the adapter's latency timer, in this platform's terms; "" for
// a device that has no such timer (a UART, a pseudo-terminal), for which a
// timer's command would name a file that is not there.
std::string TimerAdvice(const PortHint& hint) {
  if (hint.syntax == PortSyntax::kWindows) {
    return "in Device Manager, open the port's Properties, Port Settings, Advanced, and set "
           "the Latency Timer to 1 ms.";
  }
  const std::string name = hint.device.substr(hint.device.rfind('/') + 1);
  // Where the kernel shows a USB serial adapter's timer, as the help page names it.
  const std::string file = !hint.timerFile.empty() ? hint.timerFile
                           : name.rfind("ttyUSB", 0) == 0
                               ? "/sys/class/tty/" + name + "/device/latency_timer"
                               : "";
  if (file.empty()) return "";
  return "the driver's low-latency request (made on every open; setserial " + hint.device +
         " low_latency makes it by hand) did not lower it; set its timer to 1 ms, as root: "
         "echo 1 > " +
         file;
}

double ShareOf(nanoseconds part, const UpdatePrediction& p) {
  return static_cast<double>(part.count()) /
         static_cast<double>(std::max<nanoseconds::rep>(1, p.Total().count()));
}

// What the FIFO takes is not the adapter's latency.
std::string LatencyAdvice(const UpdatePrediction& p, const PortHint& hint) {
  const nanoseconds held = p.turnTime - (hint.FifoStays() ? p.fifoTime : nanoseconds::zero());
  if (ShareOf(held, p) < kLatencyShare || p.turns == 0) return "";
  const nanoseconds perTurn = held / static_cast<std::int64_t>(p.turns);
  const std::string lower = TimerAdvice(hint);
  return " Of that, " + WholeSeconds(held) + " is the adapter holding back " + "each answer (" +
         Milliseconds(perTurn) + " ms a turn)" + (lower.empty() ? "." : ": " + lower);
}

// A UART's receive FIFO above 1 byte holds each answer its timeout: what it
// costs the update, and how to lower it.
std::string FifoAdvice(const UpdatePrediction& p, const PortHint& hint) {
  if (!hint.FifoStays()) return "";
  if (hint.syntax == PortSyntax::kWindows) {
    // Its trigger cannot be read there: only a share worth the change is told.
    if (ShareOf(p.fifoTime, p) < kFifoShare) return "";
    return " Of that, up to " + WholeSeconds(p.fifoTime) +
           " may be the port's receive FIFO holding back each answer: in Device Manager, open "
           "the port's Properties, Port Settings, Advanced, and set the Receive Buffer to its "
           "lowest (1).";
  }
  return " Of that, " + WholeSeconds(p.fifoTime) +
         " is the UART's receive FIFO holding back each answer (its trigger is " +
         std::to_string(hint.receiveTriggerBytes) +
         " bytes, and you may not lower it): lower it as root (" + hint.triggerCommand +
         ", until the next boot), or install the package's udev rule (60-selkin-update.rules), "
         "with which an update lowers it for a member of dialout.";
}

// "600 ms".
std::string WholeMilliseconds(nanoseconds duration) {
  return std::to_string((duration.count() + 500'000) / 1'000'000) + " ms";
}

// How late the radio's answer to the rate match would come back: what the
// short turns cost beyond the line, or without a turn timed, the latest of the
// rates that passed.
std::optional<nanoseconds> AnswerDelay(const std::vector<RateCheck>& rates,
                                       const std::optional<UpdatePrediction>& prediction) {
  if (prediction) return prediction->costs.linkShortTurn;
  std::optional<nanoseconds> latest;
  for (const RateCheck& r : rates) {
    if (r.outcome == RateOutcome::kOk && r.late)
      latest = std::max(latest.value_or(*r.late), *r.late);
  }
  return latest;
}

// The lateness the conclusion names: the figure the link-up rate's row shows,
// so that the rows and the conclusion of one run say the same, where that row
// came back late enough for the same verdict; otherwise the turns' `delay`,
// which the verdict rests on.
nanoseconds LatenessShown(const std::vector<RateCheck>& rates, std::uint32_t linkRate,
                          nanoseconds delay) {
  for (const RateCheck& r : rates) {
    if (r.rate == linkRate && r.outcome == RateOutcome::kOk && r.late &&
        *r.late >= LinkUpWindow(linkRate)) {
      return *r.late;
    }
  }
  return delay;
}

}  // namespace

bool PortHint::FifoStays() const {
  if (syntax == PortSyntax::kWindows) return windowsUart;
  return receiveTriggerBytes > 1 && !triggerLowered;
}

const char* RateOutcomeName(RateOutcome outcome) {
  switch (outcome) {
    case RateOutcome::kOk:
      return "ok";
    case RateOutcome::kNothingBack:
      return "nothing";
    case RateOutcome::kWrongBytes:
      return "wrong";
    case RateOutcome::kRateRefused:
      return "refused";
  }
  return "?";
}

std::string RateOutcomeText(const RateCheck& check) {
  const std::string late = check.late ? WholeMilliseconds(*check.late) + " late" : "";
  switch (check.outcome) {
    case RateOutcome::kOk:
      return late.empty() ? "ok" : "ok, but came back " + late;
    case RateOutcome::kNothingBack:
      return "nothing came back";
    case RateOutcome::kWrongBytes:
      return std::to_string(check.wrong) + " of " + std::to_string(check.sent) + " bytes wrong" +
             (late.empty() ? "" : ", and those that came back came " + late);
    case RateOutcome::kRateRefused:
      return "the port does not take this rate";
  }
  return "?";
}

std::string WholeSeconds(nanoseconds duration) {
  const auto seconds = (duration.count() + 500'000'000) / 1'000'000'000;
  return std::to_string(seconds) + " s";
}

std::string Milliseconds(nanoseconds duration) {
  return Fixed(static_cast<double>(duration.count()) / 1e6, 2);
}

std::string RateRow(const RateCheck& check) {
  std::string rate = std::to_string(check.rate);
  rate.resize(std::max<std::size_t>(rate.size(), 8), ' ');
  return "  " + rate + RateOutcomeText(check);
}

std::string TurnaroundRow(const Turnaround& t) {
  const auto kind = [](const TurnTimes& times) {
    if (times.samples.empty()) return std::to_string(times.bytes) + " bytes never came back";
    return std::to_string(times.bytes) + (times.bytes == 1 ? " byte " : " bytes ") +
           Milliseconds(times.Median()) + " ms (min " + Milliseconds(times.Min()) + ")";
  };
  return "  turnaround at " + std::to_string(t.rate) + ", out and back: " + kind(t.oneByte) + ", " +
         kind(t.readBack);
}

std::string LinkTurnaroundRow(const Turnaround& t) {
  if (t.linkRate == 0 || t.linkRate == t.rate) return "";
  const std::string times = t.linkOneByte.samples.empty()
                                ? "1 byte never came back"
                                : "1 byte " + Milliseconds(t.linkOneByte.Median()) + " ms (min " +
                                      Milliseconds(t.linkOneByte.Min()) + ")";
  return "  turnaround at " + std::to_string(t.linkRate) + " (the link-up), out and back: " + times;
}

std::string ReceiveFifoRow(const PortHint& hint) {
  if (hint.receiveTriggerBytes < 0) return "";
  const std::string trigger =
      "  receive FIFO trigger: " + std::to_string(hint.receiveTriggerBytes) +
      (hint.receiveTriggerBytes == 1 ? " byte" : " bytes");
  if (hint.triggerLowered) return trigger + ", lowered to 1 for the check, as an update lowers it";
  if (hint.receiveTriggerBytes > 1) return trigger + ", which you may not lower";
  return trigger;
}

std::string PredictionRow(const UpdatePrediction& p) {
  if (!p.LinksUp()) {
    return "  update at " + std::to_string(p.workingRate) + ": none, the rate match at " +
           std::to_string(p.linkRate) + " takes an answer only within " +
           Milliseconds(LinkUpWindow(p.linkRate)) + " ms and it comes back " +
           Milliseconds(p.costs.linkShortTurn) + " ms late";
  }
  return "  update at " + std::to_string(p.workingRate) + " (link-up at " +
         std::to_string(p.linkRate) + "): about " + WholeSeconds(p.Total()) + " = " +
         Fixed(static_cast<double>(p.lineTime.count()) / 1e9, 1) + " s on the line + " +
         Fixed(static_cast<double>(p.pauseTime.count()) / 1e9, 1) + " s of pauses + " +
         std::to_string(p.turns) + " turns " +
         Fixed(static_cast<double>(p.turnTime.count()) / 1e9, 1) + " s";
}

CableVerdict Conclude(const std::vector<RateCheck>& rates,
                      const std::optional<UpdatePrediction>& prediction, const PortHint& hint) {
  std::vector<std::uint32_t> passed, failed, refused;
  bool anyWrong = false;
  for (const RateCheck& r : rates) {
    if (r.outcome == RateOutcome::kOk) passed.push_back(r.rate);
    if (Failed(r.outcome)) failed.push_back(r.rate);
    if (r.outcome == RateOutcome::kRateRefused) refused.push_back(r.rate);
    anyWrong = anyWrong || r.outcome == RateOutcome::kWrongBytes;
  }
  // The time an update takes, and what slows it where that is much.
  const auto timeSentence = [&](bool capital) {
    return UpdateTime(*prediction, capital) + "." + FifoAdvice(*prediction, hint) +
           LatencyAdvice(*prediction, hint);
  };
  const auto withTime = [&](const std::string& first) {
    return prediction ? first + " " + timeSentence(true) : first;
  };

  if (passed.empty()) {
    if (failed.empty()) {
      return {kExitCableNoUpdate,
              "The port takes none of the rates: check that this is a serial port."};
    }
    if (!anyWrong) {
      return {kExitCableNoUpdate,
              "Nothing came back at any rate: join the pins at the radio end, or check that "
              "this is the adapter's port."};
    }
    return {kExitCableNoUpdate,
            "Bytes come back wrong at every rate: check the cable and its connectors, or try "
            "another adapter."};
  }
  const std::optional<std::uint32_t> linkRate = LinkUpRate(passed);
  if (!linkRate) {
    return {kExitCableNoUpdate,
            "An update links up at 9600, 4800 or 2400, and none of them works here: check the "
            "cable and its connectors, or try another adapter."};
  }
  // However well the bytes come back, an answer held back past the rate
  // match's window is never taken: the update would not find the radio.
  if (const std::optional<nanoseconds> delay = AnswerDelay(rates, prediction);
      delay && *delay >= LinkUpWindow(*linkRate)) {
    const std::string lower = TimerAdvice(hint);
    return {kExitCableNoUpdate,
            "Bytes come back, but " + WholeMilliseconds(LatenessShown(rates, *linkRate, *delay)) +
                " late, and an update must hear the radio's first answer within " +
                WholeMilliseconds(LinkUpWindow(*linkRate)) + " (the rate match at " +
                std::to_string(*linkRate) +
                "): it would not find the radio. Use another adapter or a serial port of the "
                "computer itself" +
                (lower.empty() ? "." : ", or lower this one's latency: " + lower)};
  }
  if (failed.empty()) {
    if (refused.empty()) {
      return {0, "The cable and adapter work at every rate" +
                     (prediction ? "; " + timeSentence(false) : std::string("."))};
    }
    return {kExitCableSomeRates, "The cable and adapter work at every rate the port takes (not " +
                                     RateList(refused) + ")" +
                                     (prediction ? "; " + timeSentence(false) : std::string("."))};
  }
  // Failures only above the fastest rate that works: the line is too slow for them.
  const std::uint32_t top = passed.front();
  const bool onlyAbove =
      std::all_of(failed.begin(), failed.end(), [top](std::uint32_t rate) { return rate > top; });
  if (onlyAbove) {
    const std::string what = anyWrong ? "Bytes come back wrong" : "Nothing comes back";
    return {kExitCableSomeRates, withTime(what + " above " + std::to_string(top) +
                                          ": choose --rate " + std::to_string(top) + ".")};
  }
  return {kExitCableSomeRates,
          withTime(std::string("The line is unreliable: ") +
                   (anyWrong ? "bytes come back wrong at " : "nothing comes back at ") +
                   RateList(failed) + ", not at " + RateList(passed) +
                   "; check the cable and its connectors, or try another adapter.")};
}

}  // namespace selkin
