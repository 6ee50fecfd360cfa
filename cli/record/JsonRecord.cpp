/*
 * Writes the record of a run as JSON lines, one per event, through a queued output. Started and
 * Ended pass their members to Emit, which puts the event's name and time in front and sends the
 * line off; Finish then waits for the output within the caller's patience.
 */
#include "cli/record/JsonRecord.h"

#include "cli/record/RunStamp.h"
#include "engine/FirmwareImages.h"
#include "engine/ImageIdentity.h"
#include "version/SelkinVersion.h"

namespace selkin {
namespace {

// The switch has no default, so a compiler that warns of unhandled enumerators points here when a
// command is added; unhandled, it would be recorded as "update".
const char* CommandName(RecordedCommand command) {
  switch (command) {
    case RecordedCommand::kUpdate:
      return "update";
    case RecordedCommand::kList:
      return "list";
    case RecordedCommand::kCheckCable:
      return "checkCable";
  }
  return "update";
}

}  // namespace

JsonRecord::JsonRecord(std::ostream& target, std::ostream& failures, std::string goesOn)
    : runId_(NewRunId()),
      output_(target, "lines of the JSON record",
              QueuedOutput::FailureNote{&failures, "the JSON record", std::move(goesOn)}) {}

double JsonRecord::SecondsSinceStart() const {
  // Taken from the steady clock, so a change of the system time during the run does not shift it.
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void JsonRecord::Emit(std::string_view event, const std::function<void(JsonLine&)>& members) {
  JsonLine line;
  line.Text("event", event).Number("time", SecondsSinceStart());
  // Called before Emit returns, so the callers' lambdas may capture their arguments by reference.
  if (members) members(line);
  // One write a line: QueuedOutput hands each write on whole.
  output_.Stream() << line.Finish() << std::flush;
}

void JsonRecord::Started(RecordedCommand command, const std::vector<std::string>& ports) {
  Emit("run", [&](JsonLine& line) {
    line.Integer("format", kRecordFormat).Text("command", CommandName(command));
    line.Text("runId", runId_).Text("startTime", IsoUtcTime(wallStart_));
    line.Text("version", SelkinVersion());
    const ImageIdentity& image = EmbeddedImageIdentity();
    // Object and not Finish, whose newline would split the record's line in two.
    line.Raw("image", JsonLine()
                          .Text("version", image.version)
                          .Text("sha256", image.sha256)
                          .Text("data", EmbeddedImageDataDescription())
                          .Object());
    // JsonLine writes only objects, so the array is joined here; no ports give [].
    std::string list = "[";
    for (std::size_t i = 0; i < ports.size(); ++i) {
      if (i > 0) list += ',';
      list += JsonOutsideText(ports[i]);
    }
    line.Raw("ports", list + "]");
  });
}

void JsonRecord::Ended(int exitStatus, std::string_view reason, std::string_view text) {
  Emit("finish", [&](JsonLine& line) {
    line.Integer("exitStatus", exitStatus).Text("reason", reason);
    if (text.empty()) {
      line.Null("text");
    } else {
      line.Text("text", text);
    }
  });
}

bool JsonRecord::Finish(const OutputPatience& patience) {
  return output_.Finish(patience);
}

}  // namespace selkin
