#include "dialog/WindowUpdateLog.h"

#include <utility>

#include "updatelog/LogDestination.h"
#include "updatelog/LogFile.h"
#include "updatelog/LogLocation.h"
#include "words/DialogTexts.h"

namespace selkin {

WindowUpdateLog::WindowUpdateLog(SerialDriver& driver, WindowLogSettings settings)
    : driver_(driver), settings_(std::move(settings)), tap_(driver), writer_(settings_.system) {}

WindowUpdateLog::~WindowUpdateLog() {
  Abandon();
}

void WindowUpdateLog::Begin(const std::string& port, const std::string& rate) {
  Abandon();
  UpdateLogStart start;
  start.toolVersion = settings_.toolVersion;
  start.image = LoggedImageIdentity();
  const std::string device = settings_.resolver ? settings_.resolver(port.c_str()) : std::string();
  PortDeviceInfo info;
  if (!device.empty()) info = settings_.describe ? settings_.describe(device) : PortDeviceInfo{};
  if (info.device.empty()) info.device = device;
  start.port = LogPortFor(port, info);
  start.rateAsked = rate;
  recorder_ = std::make_unique<UpdateRecorder>(std::move(start));
  feeder_ = std::make_unique<LogFeedingDriver>(driver_, *recorder_);
  tap_.Route(feeder_.get());
}

void WindowUpdateLog::Abandon() {
  tap_.Route(nullptr);
  feeder_.reset();
  recorder_.reset();
}

void WindowUpdateLog::Note(const std::string& text) {
  if (recorder_) recorder_->Note(text);
}

void WindowUpdateLog::ObservePhase(std::int16_t phase) {
  if (recorder_) recorder_->ObservePhase(phase);
}

void WindowUpdateLog::Finish(int result, const FailureDetail& detail, std::uint32_t rateUsed) {
  if (!recorder_) return;
  // The worker has made its last port operation before it posted the end.
  tap_.Route(nullptr);
  if (rateUsed != 0) recorder_->SetRateUsed(rateUsed);
  UpdateRecord record = recorder_->Finish(result, detail);
  Abandon();
  lastTicket_ = writer_.Submit(std::move(record), LogDestination::DefaultFolder());
}

void WindowUpdateLog::WaitWritten(std::chrono::milliseconds patience) {
  // The writer takes the logs in turn: the last one written means all are.
  lastTicket_.Wait(patience);
}

std::optional<std::string> WindowUpdateLog::TakeFailureNotice() {
  return writer_.TakeFailureNotice();
}

std::string WindowUpdateLog::ReadyFolder(std::filesystem::path& folder) {
  std::string error;
  const std::optional<std::filesystem::path> where =
      DefaultLogFolder(settings_.system.folders, error);
  if (!where) return kLogFolderUnknownText + error + ".";
  if (!CreatePrivateFolders(*where, error)) return kLogFolderNotMadeText + error + ".";
  folder = *where;
  return {};
}

}  // namespace selkin
