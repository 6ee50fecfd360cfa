/*
 * Turns the callbacks of running ports into events of the run's record. A port gets a start event,
 * then phase and progress events as its snapshots arrive, then one end event that gathers the
 * outcome, byte counts, advice and log. The map of port states is shared by the ports' threads, so
 * it is touched only under the mutex, while events are emitted after the lock is released. A
 * counter has to be registered before its port ends, under the label the end is told with.
 */
#include "cli/record/JsonRunEvents.h"

#include "serial/PortDiscovery.h"
#include "words/PhaseTexts.h"
#include "words/ProgressFigures.h"

namespace selkin {
namespace {

void TextOrNull(JsonLine& line, std::string_view key, const std::string& text) {
  if (text.empty()) {
    line.Null(key);
  } else {
    line.Text(key, text);
  }
}

void RateOrNull(JsonLine& line, std::string_view key, std::uint32_t rate) {
  if (rate == 0) {
    line.Null(key);
  } else {
    line.Integer(key, rate);
  }
}

}  // namespace

std::string JsonRates(std::uint32_t mask) {
  std::string list = "[";
  for (const std::string& rate : RateNamesOf(mask)) {
    // Longer than "[" means a rate is already in the list. Two rates give "[115200,57600]", a mask
    // without rates "[]".
    if (list.size() > 1) list += ',';
    list += rate;  // every rate name is a number
  }
  return list + "]";
}

void JsonRunEvents::CountBytes(const std::string& recordLabel, const ByteCountingDriver& counter) {
  std::lock_guard lock(mutex_);
  ports_[recordLabel].counter = &counter;
}

void JsonRunEvents::PortStarted(const UpdateRequest& request, std::uint32_t mask) {
  record_.Emit("start", [&](JsonLine& line) {
    line.OutsideText("port", request.recordLabel);
    if (request.device.empty()) {
      line.Null("device");
    } else {
      line.OutsideText("device", request.device);
    }
    // Raw, because the array is JSON already; as text it would arrive as a quoted string.
    line.Text("rate", request.rateName).Raw("rates", JsonRates(mask));
  });
}

void JsonRunEvents::Progress(const std::string& recordLabel, const ProgressSnapshot& snapshot) {
  // Returns before the state is touched, so a phase is announced by its first snapshot with a
  // nonzero maximum.
  if (snapshot.maximum == 0) return;
  const auto now = std::chrono::steady_clock::now();
  bool phaseChanged = false;
  bool progressDue = false;
  {
    std::lock_guard lock(mutex_);
    PortState& state = ports_[recordLabel];
    // The phase starts out empty, which differs from any value, so a port's first counted snapshot
    // announces its phase.
    phaseChanged = state.phase != snapshot.phase;
    state.phase = snapshot.phase;
    // Measured from the last event told, not the last snapshot: of snapshots at 0, 200, 520 and
    // 900 ms, those at 0 and 520 are told.
    if (!state.lastProgress || now - *state.lastProgress >= kProgressInterval) {
      state.lastProgress = now;
      progressDue = true;
    }
  }
  if (phaseChanged) {
    record_.Emit("phase", [&](JsonLine& line) {
      line.OutsideText("port", recordLabel).Integer("phase", snapshot.phase);
      line.Text("text", PhaseTextFor(snapshot.phase));
    });
  }
  if (progressDue) {
    record_.Emit("progress", [&](JsonLine& line) {
      line.OutsideText("port", recordLabel);
      line.Integer("position", snapshot.position).Integer("maximum", snapshot.maximum);
      line.Integer("percent", ProgressPercent(snapshot.position, snapshot.maximum));
    });
  }
}

void JsonRunEvents::PortEnded(const std::string& recordLabel, const PortOutcome& outcome,
                              const std::string& advice, const std::optional<std::string>& log) {
  const ByteCountingDriver* counter = nullptr;
  {
    std::lock_guard lock(mutex_);
    // A label never registered gets a fresh entry with a null counter, and both byte counts are
    // then written as null.
    counter = ports_[recordLabel].counter;
  }
  record_.Emit("end", [&](JsonLine& line) {
    line.OutsideText("port", recordLabel);
    if (outcome.result) {
      line.Integer("result", *outcome.result);
    } else {
      line.Null("result");
    }
    line.Boolean("verified", outcome.Verified()).Integer("exitStatus", outcome.exitStatus);
    line.Text("words", outcome.words);
    TextOrNull(line, "where", DescribeFailure(outcome.detail));
    line.Boolean("fromRadio", outcome.detail.FromRadio());
    if (const char* why = OpenFailureName(outcome.openFailure)) {
      line.Text("openFailure", why);
    } else {
      line.Null("openFailure");
    }
    RateOrNull(line, "linkRate", outcome.linkRate);
    RateOrNull(line, "workingRate", outcome.workingRate);
    if (outcome.seconds) {
      line.Number("seconds", *outcome.seconds, 1);
    } else {
      line.Null("seconds");
    }
    if (counter) {
      line.Integer("bytesSent", static_cast<std::int64_t>(counter->BytesSent()));
      line.Integer("bytesReceived", static_cast<std::int64_t>(counter->BytesReceived()));
    } else {
      line.Null("bytesSent").Null("bytesReceived");
    }
    TextOrNull(line, "advice", advice);
    if (log) {
      line.OutsideText("log", *log);
    } else {
      line.Null("log");
    }
  });
}

}  // namespace selkin
