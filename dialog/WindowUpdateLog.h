#pragma once

#include <functional>
#include <memory>
#include <string>

#include "dialog/DialogLog.h"
#include "dialog/LogTapDriver.h"
#include "serial/PortInfo.h"
#include "serial/PortResolver.h"
#include "serial/SerialDriver.h"
#include "updatelog/LogFeedingDriver.h"
#include "updatelog/UpdateLogWriter.h"
#include "updatelog/UpdateRecorder.h"

namespace selkin {

// What a window's logs say of the window and where they go.
struct WindowLogSettings {
  // The program and its version, e.g. "selkin-update 1.07".
  std::string toolVersion;
  // The device behind each port name, and what the system knows of it.
  PortResolver resolver = DefaultPortDevice;
  std::function<PortDeviceInfo(const std::string& device)> describe =
      [](const std::string& device) { return DescribePortDevice(device); };
  // Where the log folder is and the local time the files are named by: the
  // system's own, or a test's.
  LogSystem system;
};

// The log of every update a window starts, each written to the log folder by
// a thread of its own, so that neither the update's worker nor the window
// waits for a disk. One per window, made before its engine: the engine is
// given EngineDriver(), which feeds the update's trace into its log on the
// worker's thread without I/O, and must be gone before this is.
class WindowUpdateLog final : public DialogLog {
 public:
  WindowUpdateLog(SerialDriver& driver, WindowLogSettings settings);
  // Writes what is still to be written, waiting a few seconds at most.
  ~WindowUpdateLog() override;

  WindowUpdateLog(const WindowUpdateLog&) = delete;
  WindowUpdateLog& operator=(const WindowUpdateLog&) = delete;

  // The driver the window's engine drives its port through: the window's own,
  // with each logged update's trace taken on the way.
  SerialDriver& EngineDriver() { return tap_; }

  void Begin(const std::string& port, const std::string& rate) override;
  void Abandon() override;
  void Note(const std::string& text) override;
  void ObservePhase(std::int16_t phase) override;
  void Finish(int result, const FailureDetail& detail, std::uint32_t rateUsed) override;
  void WaitWritten(std::chrono::milliseconds patience) override;
  std::optional<std::string> TakeFailureNotice() override;
  std::string ReadyFolder(std::filesystem::path& folder) override;

  // How the last log handed over was written (tests); a log never asked for
  // says LogOutcome::Kind::kNoLog at once.
  const LogTicket& LastTicket() const { return lastTicket_; }

 private:
  SerialDriver& driver_;
  const WindowLogSettings settings_;
  LogTapDriver tap_;
  // The update being logged, if one is: the feeder is routed to while it
  // lives, and goes before the recorder it feeds.
  std::unique_ptr<UpdateRecorder> recorder_;
  std::unique_ptr<LogFeedingDriver> feeder_;
  UpdateLogWriter writer_;
  LogTicket lastTicket_;
};

}  // namespace selkin
