/*
 * Lets a test hold a worker in its first pause, and offers discovery ports that are described by
 * nothing but their highest rate.
 */
#include "PortDoubles.h"

namespace selkin::test {

void GateSleeper::Sleep(std::chrono::milliseconds) {
  std::unique_lock lock(mutex_);
  if (entered_) return;
  entered_ = true;
  changed_.notify_all();
  // Waiting releases the mutex, so Entered and Open can still take it. A gate opened beforehand
  // lets the first pause straight through.
  changed_.wait(lock, [this] { return open_; });
}

bool GateSleeper::Entered() const {
  std::lock_guard lock(mutex_);
  return entered_;
}

void GateSleeper::Open() {
  std::lock_guard lock(mutex_);
  open_ = true;
  changed_.notify_all();
}

ProbeOnlyDriver::ProbeOnlyDriver(std::map<std::string, std::uint32_t> highestRate)
    : highestRate_(std::move(highestRate)) {}

PortHandle ProbeOnlyDriver::OpenPort(const char* portName, bool probe) {
  if (!probe) ++workerOpens;
  if (probe) ++probeOpens;
  if (!probe || highestRate_.count(portName) == 0) return INVALID_HANDLE_VALUE;
  // Refused here because, taken as a limit, this value would let TryLineRate accept any rate.
  if (highestRate_.at(portName) == kPortBusy) return INVALID_HANDLE_VALUE;
  // The handle is the name's index; ClosePort never shrinks the list, so indexes stay valid.
  handles_.push_back(portName);
  ++openHandles;
  return static_cast<PortHandle>(handles_.size() - 1);
}

void ProbeOnlyDriver::ClosePort(PortHandle) {
  --openHandles;
}

bool ProbeOnlyDriver::QueryLineSettings(PortHandle) {
  return true;
}

bool ProbeOnlyDriver::TryLineRate(PortHandle port, std::uint32_t rate) {
  return rate <= highestRate_.at(handles_.at(static_cast<std::size_t>(port)));
}

}  // namespace selkin::test
