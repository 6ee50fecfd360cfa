#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/process/OutputPatience.h"
#include "cli/record/JsonLines.h"
#include "cli/terminal/QueuedOutput.h"

namespace selkin {

// What a run of selkin-flash records with --json.
enum class RecordedCommand { kUpdate, kList, kCheckCable };

// The record's format: the first event says it, so that a script can check
// that it reads what it was written for. Raised whenever an event or a field
// changes its meaning or goes away (new fields do not raise it).
inline constexpr int kRecordFormat = 2;

// The JSON Lines record of one run (--json), for every command alike: the
// `run` event first, then the command's own events, the `finish` event last;
// every event with its name and its time. Written by a thread of its own, so
// that no update waits for it; any thread may emit. cli/README.md and
// cli/record/selkin-flash-record.schema.json describe every event and field.
class JsonRecord {
 public:
  // `failures` is where an output that cannot be written is told, once; the
  // sentence ends with `goesOn` (e.g. "; the update goes on").
  JsonRecord(std::ostream& target, std::ostream& failures, std::string goesOn);

  // The first event: the command, the run's id and start, this program's
  // version and the image it carries, and the ports as the run names them.
  void Started(RecordedCommand command, const std::vector<std::string>& ports);
  // An event: "event" and "time" first, then what `members` adds.
  void Emit(std::string_view event, const std::function<void(JsonLine&)>& members);
  // The last event: the program's exit status, why it ends so (a name from a
  // fixed set, see the schema) and, where there is one, the line told on
  // standard error.
  void Ended(int exitStatus, std::string_view reason, std::string_view text = {});

  // Waits for the record to be written, as long as `patience` allows.
  bool Finish(const OutputPatience& patience);

  const std::string& RunId() const { return runId_; }

 private:
  double SecondsSinceStart() const;

  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  const std::chrono::system_clock::time_point wallStart_ = std::chrono::system_clock::now();
  const std::string runId_;
  QueuedOutput output_;
};

}  // namespace selkin
