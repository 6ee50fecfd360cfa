/*
 * Runs a cable check and tells its course twice: as text rows for a person and, where a record is
 * given, as JSON events. RunCableCheck announces the start, gathers what is known of the port into
 * a hint, and lets CheckCable report each rate through a callback as it is measured. The
 * turnaround and the prediction follow where the check yielded them. Every path ends in one
 * conclusion, whose status becomes the return value.
 */
#include "cli/cable/CableCheckRun.h"

#include <cctype>
#include <string>

#include "cli/cable/CableReport.h"
#include "cli/cable/UpdatePrediction.h"
#include "cli/record/JsonLines.h"
#include "cli/run/OutcomeText.h"
#include "engine/ResultCodes.h"
#include "serial/PortDetails.h"
#include "serial/PortInfo.h"

namespace selkin {
namespace {

// Keeps the fraction, so 1,250,000 ns gives 1.25; a cast to whole milliseconds would lose it.
double Ms(std::chrono::nanoseconds d) {
  return static_cast<double>(d.count()) / 1e6;
}

double Seconds(std::chrono::nanoseconds d) {
  return static_cast<double>(d.count()) / 1e9;
}

// Windows' own driver of built-in serial ports, as the device's service names it.
bool IsSystemUartDriver(const std::string& driver) {
  // Case is ignored, so "Serial" matches too. The cast to unsigned char is needed because
  // std::tolower is undefined for negative char values.
  std::string name;
  for (char c : driver) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "serial";
}

class Teller {
 public:
  explicit Teller(const CableCheckOutput& output) : output_(output) {}

  void Line(const std::string& text) { output_.human << text << '\n' << std::flush; }
  // Without a record `members` is never run, so a callback must do nothing that the text output
  // depends on.
  void Json(std::string_view event, const std::function<void(JsonLine&)>& members) {
    if (output_.record) output_.record->Emit(event, members);
  }

  void Rate(const RateCheck& r) {
    Line(RateRow(r));
    Json("rate", [&](JsonLine& line) {
      line.Integer("rate", r.rate)
          .Text("result", RateOutcomeName(r.outcome))
          .Text("text", RateOutcomeText(r))
          .Integer("sent", r.sent)
          .Integer("received", r.received)
          .Integer("wrong", r.wrong);
      // Echoes that came back only after the rate's window: how late the last did.
      if (r.late) {
        // CheckRate sets this only when the last echo came more than kEchoAllowance past the line
        // time. Null therefore covers both echoes in time and no echoes at all; "received" tells
        // the two apart.
        line.Number("lateMs", Ms(*r.late));
      } else {
        line.Null("lateMs");
      }
    });
  }

  // The type is qualified because the method's own name hides it inside this class.
  void Turnaround(const selkin::Turnaround& t, const PortHint& hint) {
    if (const std::string fifo = ReceiveFifoRow(hint); !fifo.empty()) Line(fifo);
    Line(TurnaroundRow(t));
    if (const std::string link = LinkTurnaroundRow(t); !link.empty()) Line(link);
    const TurnCosts costs = TurnCostsFrom(t);
    Json("turnaround", [&](JsonLine& line) {
      // Min and Median give zero when there are no samples, so the sample counts go out beside
      // them: a time of 0 with a count of 0 means nothing was measured.
      line.Integer("rate", t.rate)
          .Integer("oneByteSamples", static_cast<std::int64_t>(t.oneByte.samples.size()))
          .Number("oneByteMinMs", Ms(t.oneByte.Min()))
          .Number("oneByteMedianMs", Ms(t.oneByte.Median()))
          .Integer("readBackBytes", t.readBack.bytes)
          .Integer("readBackSamples", static_cast<std::int64_t>(t.readBack.samples.size()))
          .Number("readBackMinMs", Ms(t.readBack.Min()))
          .Number("readBackMedianMs", Ms(t.readBack.Median()))
          .Number("shortTurnBeyondLineMs", Ms(costs.shortTurn))
          .Number("longTurnBeyondLineMs", Ms(costs.longTurn))
          .Number("blockWriteBeyondLineMs", Ms(BlockWriteBeyondLine(t)))
          .Number("timerHeadroomMs", Ms(costs.timerHeadroom));
      // A link rate of 0 means that none was found among the rates that passed. The link turns
      // were then not timed, and their sample count below is 0.
      if (t.linkRate != 0) {
        line.Integer("linkRate", t.linkRate);
      } else {
        line.Null("linkRate");
      }
      line.Integer("linkOneByteSamples", static_cast<std::int64_t>(t.linkOneByte.samples.size()))
          .Number("linkOneByteMinMs", Ms(t.linkOneByte.Min()))
          .Number("linkOneByteMedianMs", Ms(t.linkOneByte.Median()))
          .Number("linkShortTurnBeyondLineMs", Ms(costs.linkShortTurn));
      // A negative count stands for an unknown trigger and is recorded as null; 0 and above are
      // written as they are.
      if (hint.receiveTriggerBytes >= 0) {
        line.Integer("receiveTriggerBytes", hint.receiveTriggerBytes);
      } else {
        line.Null("receiveTriggerBytes");
      }
      line.Boolean("receiveTriggerLowered", hint.triggerLowered);
    });
  }

  void Prediction(const UpdatePrediction& p, const PortHint& hint) {
    Line(PredictionRow(p));
    Json("prediction", [&](JsonLine& line) {
      line.Integer("rate", p.workingRate)
          .Integer("linkRate", p.linkRate)
          .Integer("unit", kUsualProgrammingUnit)
          .Number("seconds", Seconds(p.Total()))
          .Number("lineSeconds", Seconds(p.lineTime))
          .Number("pauseSeconds", Seconds(p.pauseTime))
          .Number("turnSeconds", Seconds(p.turnTime))
          .Integer("turns", static_cast<std::int64_t>(p.turns))
          .Boolean("linksUp", p.LinksUp())
          .Number("linkUpWindowMs", Ms(LinkUpWindow(p.linkRate)));
      // What a receive FIFO that stays above 1 byte costs, where there is one.
      if (hint.FifoStays()) {
        line.Number("receiveFifoSeconds", Seconds(p.fifoTime));
      } else {
        line.Null("receiveFifoSeconds");
      }
    });
  }

  // Hands the status back so that a caller can tell the outcome and return it in one statement.
  int Conclusion(int status, const std::string& text) {
    Line(text);
    Json("conclusion", [&](JsonLine& line) { line.Integer("status", status).Text("text", text); });
    return status;
  }

 private:
  // Held by reference, so the output must outlive the Teller.
  const CableCheckOutput& output_;
};

}  // namespace

int RunCableCheck(const CableCheckRequest& request, SerialDriver& driver,
                  const CableCheckOutput& output, const WakeSignal& stop,
                  const CableCheckHooks& hooks) {
  Teller tell(output);
  tell.Json("start", [&](JsonLine& line) {
    // The record may carry a label of its own; the text rows use portLabel in either case.
    line.OutsideText("port", request.recordLabel.empty() ? request.portLabel : request.recordLabel);
    if (request.device.empty()) {
      line.Null("device");
    } else {
      line.OutsideText("device", request.device);
    }
    line.Integer("patternBytes", kPatternBytes);
  });
  tell.Line("Checking the cable and adapter on " + request.portLabel +
            ", pins 2 and 3 joined at the radio end:");

  // A copy, so that onRate can be replaced while the caller's clock and idle hooks stay in force.
  // The caller's own onRate still runs, after the row has been told. CheckCable keeps only a
  // reference to these hooks, so the copy must live until it returns.
  CableCheckHooks withRows = hooks;
  withRows.onRate = [&](const RateCheck& r) {
    tell.Rate(r);
    if (hooks.onRate) hooks.onRate(r);
  };
  // What the port is, before the check tunes it.
  const PortDeviceInfo info =
      request.device.empty() ? PortDeviceInfo{} : DescribePortDevice(request.device);
  PortHint hint;
  hint.syntax = output.syntax;
  hint.device = request.device;
  if (!request.device.empty()) hint.timerFile = LatencyTimerFile(request.device);
  hint.receiveTriggerBytes = info.receiveTriggerBytes;
  // A trigger of 1 cannot usefully go lower, so only 2 or more gets a command.
  if (info.receiveTriggerBytes > 1) hint.triggerCommand = ReceiveTriggerCommand(info);
  hint.windowsUart = output.syntax == PortSyntax::kWindows && IsSystemUartDriver(info.driver);
  const CableCheckResult result = CheckCable(driver, request.portName.c_str(), stop, withRows);
  // Known only once the check has run, and needed before the hint is passed to the rows and the
  // verdict below.
  hint.triggerLowered = result.tunedAsForUpdate;

  // Each end but kDone returns from here, so the code after the switch sees only a check that ran
  // to its end.
  switch (result.end) {
    case CheckEnd::kDone:
      break;
    case CheckEnd::kOpenFailed: {
      // Line adds its own newline, so trailing ones are taken off; otherwise blank lines would
      // follow the report, and the recorded text would end in them.
      std::string report = OpenFailureReport(request.portLabel, result.openFailure);
      while (!report.empty() && report.back() == '\n') report.pop_back();
      return tell.Conclusion(ExitStatusForResult(ERR_PORT_OPEN), report);
    }
    case CheckEnd::kSetupFailed:
      return tell.Conclusion(ExitStatusForResult(ERR_COMM),
                             "The port's timeouts could not be set: check that " +
                                 request.portLabel + " is a serial port.");
    case CheckEnd::kPortFailed:
      return tell.Conclusion(ExitStatusForResult(ERR_COMM),
                             "The port failed during the check: check that the adapter is "
                             "still plugged in.");
    // The text holds because CheckCable has already closed the port by the time it returns.
    case CheckEnd::kStopped:
      return tell.Conclusion(ExitStatusForResult(ERR_CANCELLED),
                             "Cancelled; the port has been given back.");
  }

  // A finished check can still lack a turnaround: it is left unset when no rate passed, or when
  // the fastest that did had late echoes.
  if (result.turnaround) tell.Turnaround(*result.turnaround, hint);
  const std::optional<UpdatePrediction> prediction = PredictFromCheck(result);
  if (prediction) tell.Prediction(*prediction, hint);
  // Takes the prediction even when it is empty, so a check in which no rate passed also gets its
  // verdict and exit status here.
  const CableVerdict verdict = Conclude(result.rates, prediction, hint);
  return tell.Conclusion(verdict.status, verdict.conclusion);
}

}  // namespace selkin
