#include "cli/record/JsonRunEvents.h"

#include "cli/record/JsonLines.h"
#include "serial/PortDiscovery.h"
#include "words/PhaseTexts.h"
#include "words/ProgressFigures.h"

namespace selkin {
namespace {

// `line` (a finished JsonLine with members) with a member `key` that is an
// array of strings.
std::string WithTextArray(std::string line, const std::string& key,
                          const std::vector<std::string>& values) {
  line.resize(line.size() - 2);  // the closing brace and the newline
  line += ',';
  line += JsonString(key);
  line += ":[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) line += ',';
    line += JsonString(values[i]);
  }
  return line + "]}\n";
}

std::string WithRates(std::string line, std::uint32_t mask) {
  line.resize(line.size() - 2);
  line += ",\"rates\":[";
  bool first = true;
  for (const std::string& rate : RateNamesOf(mask)) {
    if (!first) line += ',';
    first = false;
    line += rate;  // every rate name is a number
  }
  return line + "]}\n";
}

}  // namespace

JsonRunEvents::JsonRunEvents(std::ostream& target) : output_(target, "lines of the JSON record") {}

double JsonRunEvents::SecondsSinceStart() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void JsonRunEvents::Emit(const std::string& line) {
  // One write a line: QueuedOutput hands each write on whole.
  output_.Stream() << line << std::flush;
}

void JsonRunEvents::RunStarted(const std::string& version, const std::string& imageData,
                               const std::vector<std::string>& portLabels) {
  JsonLine line;
  line.Text("event", "run").Number("time", SecondsSinceStart()).Text("version", version);
  line.Text("imageData", imageData);
  Emit(WithTextArray(line.Finish(), "ports", portLabels));
}

void JsonRunEvents::CountBytes(const std::string& portLabel, const ByteCountingDriver& counter) {
  std::lock_guard lock(mutex_);
  ports_[portLabel].counter = &counter;
}

void JsonRunEvents::PortStarted(const UpdateRequest& request, std::uint32_t mask) {
  JsonLine line;
  line.Text("event", "start").Number("time", SecondsSinceStart()).Text("port", request.portLabel);
  if (request.device.empty()) {
    line.Null("device");
  } else {
    line.Text("device", request.device);
  }
  line.Text("rate", request.rateName);
  Emit(WithRates(line.Finish(), mask));
}

void JsonRunEvents::Progress(const std::string& portLabel, const ProgressSnapshot& snapshot) {
  if (snapshot.maximum == 0) return;
  const auto now = std::chrono::steady_clock::now();
  bool phaseChanged = false;
  bool progressDue = false;
  {
    std::lock_guard lock(mutex_);
    PortState& state = ports_[portLabel];
    phaseChanged = state.phase != snapshot.phase;
    state.phase = snapshot.phase;
    if (!state.lastProgress || now - *state.lastProgress >= kProgressInterval) {
      state.lastProgress = now;
      progressDue = true;
    }
  }
  if (phaseChanged) {
    JsonLine line;
    line.Text("event", "phase").Number("time", SecondsSinceStart()).Text("port", portLabel);
    line.Integer("phase", snapshot.phase).Text("text", PhaseTextFor(snapshot.phase));
    Emit(line.Finish());
  }
  if (progressDue) {
    JsonLine line;
    line.Text("event", "progress").Number("time", SecondsSinceStart()).Text("port", portLabel);
    line.Integer("position", snapshot.position).Integer("maximum", snapshot.maximum);
    line.Integer("percent", ProgressPercent(snapshot.position, snapshot.maximum));
    Emit(line.Finish());
  }
}

void JsonRunEvents::PortEnded(const std::string& portLabel, const PortEnding& ending) {
  const ByteCountingDriver* counter = nullptr;
  {
    std::lock_guard lock(mutex_);
    counter = ports_[portLabel].counter;
  }
  JsonLine line;
  line.Text("event", "end").Number("time", SecondsSinceStart()).Text("port", portLabel);
  if (ending.result) {
    line.Integer("result", *ending.result);
  } else {
    line.Null("result");
  }
  line.Boolean("verified", ending.result == 0).Integer("exitStatus", ending.exitStatus);
  line.Text("words", ending.words);
  const std::string where = DescribeFailure(ending.detail);
  if (where.empty()) {
    line.Null("where");
  } else {
    line.Text("where", where);
  }
  line.Boolean("fromRadio", ending.detail.FromRadio());
  if (ending.seconds) {
    line.Number("seconds", *ending.seconds, 1);
  } else {
    line.Null("seconds");
  }
  if (counter) {
    line.Integer("bytesSent", static_cast<std::int64_t>(counter->BytesSent()));
    line.Integer("bytesReceived", static_cast<std::int64_t>(counter->BytesReceived()));
  } else {
    line.Null("bytesSent").Null("bytesReceived");
  }
  Emit(line.Finish());
}

void JsonRunEvents::Listed(const std::string& portName, const std::string& device,
                           const std::string& description, std::uint32_t mask) {
  JsonLine line;
  line.Text("event", "port").Text("port", portName).Text("device", device);
  line.Text("description", description);
  Emit(WithRates(line.Finish(), mask));
}

void JsonRunEvents::RunEnded(int exitStatus) {
  JsonLine line;
  line.Text("event", "finish")
      .Number("time", SecondsSinceStart())
      .Integer("exitStatus", exitStatus);
  Emit(line.Finish());
}

bool JsonRunEvents::Finish(const OutputPatience& patience) {
  return output_.Finish(patience);
}

}  // namespace selkin
