#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/FailureDetail.h"

namespace selkin {

// The log of each update the dialog starts, as the dialog's logic sees it:
// begun just before the engine starts, told each phase the progress shows,
// finished once the completion message has come, then written off the
// window's thread (WindowUpdateLog). Every call comes on the window's thread
// and returns at once.
class DialogLog {
 public:
  virtual ~DialogLog() = default;

  // An update is about to start on `port` at `rate`, as the lists name them.
  virtual void Begin(const std::string& port, const std::string& rate) = 0;
  // The engine did not start after all: there is no update to log.
  virtual void Abandon() = 0;
  // A line of the dialog's own for the update's log.
  virtual void Note(const std::string& text) = 0;
  // The phase the progress snapshot shows now.
  virtual void ObservePhase(std::int16_t phase) = 0;
  // The update has ended with `result`, failing where `detail` says, at the
  // line rate `rateUsed` (0: none was settled on). Its log goes to be
  // written. Without an update begun, nothing.
  virtual void Finish(int result, const FailureDetail& detail, std::uint32_t rateUsed) = 0;

  // Returns once every log finished so far has been written, or `patience`
  // has passed: for a program about to be ended from outside.
  virtual void WaitWritten(std::chrono::milliseconds patience) = 0;

  // The first failure to write a log, once; nothing before one and after.
  virtual std::optional<std::string> TakeFailureNotice() = 0;
  // The folder the logs go to, made when it is missing (it is made with the
  // first log): "" and `folder` set when it is there; otherwise what keeps it
  // from being there, for the user to read.
  virtual std::string ReadyFolder(std::filesystem::path& folder) = 0;
};

}  // namespace selkin
