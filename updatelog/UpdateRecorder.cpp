/*
 * Collects one update's record while other threads report to it. The constructor stamps the start
 * on both clocks, the calls in between fill the record under a mutex, and Finish hands out a copy
 * closed with the end time, adding the trace from the ring after a non-zero result.
 */
#include "updatelog/UpdateRecorder.h"

#include <utility>

#include "engine/ImageIdentity.h"

namespace selkin {

std::string LoggedImageIdentity() {
  const ImageIdentity& image = EmbeddedImageIdentity();
  return image.version + ", SHA-256 " + image.sha256;
}

LogPort LogPortFor(std::string label, const PortDeviceInfo& info) {
  LogPort port;
  port.label = std::move(label);
  port.device = info.device;
  port.adapter = info.product;
  port.manufacturer = info.manufacturer;
  port.driver = info.driver;
  port.usbId = info.usbId;
  port.latencyTimerMs = info.latencyTimerMs;
  return port;
}

UpdateRecorder::UpdateRecorder(UpdateLogStart start) : UpdateRecorder(std::move(start), Clocks{}) {}

// startedSteady_ is read from clocks_, so clocks_ must stay declared before it in the class.
UpdateRecorder::UpdateRecorder(UpdateLogStart start, Clocks clocks)
    : clocks_(std::move(clocks)), startedSteady_(clocks_.steady()) {
  record_.header = std::move(start);
  record_.started = clocks_.wall();
}

void UpdateRecorder::ObservePhase(std::int16_t phase) {
  if (phase <= lastPhase_.load(std::memory_order_relaxed)) return;
  const auto now = clocks_.steady();
  std::lock_guard<std::mutex> lock(mutex_);
  // Checked again under the lock: another tick may have recorded this phase since the first look,
  // and it would be listed twice.
  if (phase <= lastPhase_.load(std::memory_order_relaxed)) return;
  lastPhase_.store(phase, std::memory_order_relaxed);
  const auto since = now - startedSteady_;
  // A new phase closes the one before: starts at 2 s and 5 s give the first a length of 3 s.
  if (!record_.phases.empty()) record_.phases.back().length = since - record_.phases.back().start;
  record_.phases.push_back({phase, since, {}});
}

void UpdateRecorder::SetRateUsed(std::uint32_t rate) {
  std::lock_guard<std::mutex> lock(mutex_);
  record_.rateUsed = rate;
}

void UpdateRecorder::Note(std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  record_.notes.push_back(std::move(text));
}

UpdateRecord UpdateRecorder::Finish(int result, const FailureDetail& detail) {
  const auto now = clocks_.steady();
  std::lock_guard<std::mutex> lock(mutex_);
  // The last phase has no successor, so the end closes it, in the copy only.
  UpdateRecord record = record_;
  record.elapsed = now - startedSteady_;
  if (!record.phases.empty())
    record.phases.back().length = record.elapsed - record.phases.back().start;
  record.result = result;
  record.detail = detail;
  if (result != 0) {
    record.trace = ring_.Lines();
    record.traceLines = ring_.Pushed();
  }
  return record;
}

}  // namespace selkin
