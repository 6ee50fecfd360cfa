#include "engine/FlashWriter.h"

#include <cstring>
#include <system_error>

#include "engine/WorkerThread.h"
#include "serial/PlatformSerialDriver.h"
#include "serial/PortTables.h"

namespace selkin {

CFlashWriter::CFlashWriter()
    : m_driver(PlatformSerialDriver()),
      m_awake(PlatformAwakeKeeper()),
      m_sleeper(m_realSleeper),
      m_images(EmbeddedImages()) {}

CFlashWriter::CFlashWriter(SerialDriver& driver, Sleeper& sleeper)
    : CFlashWriter(driver, sleeper, EmbeddedImages(), PlatformAwakeKeeper()) {}

CFlashWriter::CFlashWriter(SerialDriver& driver, Sleeper& sleeper, const FirmwareImages& images)
    : CFlashWriter(driver, sleeper, images, PlatformAwakeKeeper()) {}

CFlashWriter::CFlashWriter(SerialDriver& driver, Sleeper& sleeper, AwakeKeeper& awake)
    : CFlashWriter(driver, sleeper, EmbeddedImages(), awake) {}

CFlashWriter::CFlashWriter(SerialDriver& driver, Sleeper& sleeper, const FirmwareImages& images,
                           AwakeKeeper& awake)
    : m_driver(driver), m_awake(awake), m_sleeper(sleeper), m_images(images) {}

CFlashWriter::~CFlashWriter() {
  if (m_worker.joinable()) {
    if (m_bWorkerActive.load()) RequestCancel();
    m_worker.join();
  }
}

int CFlashWriter::Start(UpdateNotify* notify, const char* portName, const char* rateName,
                        std::uint32_t rateMask) {
  if (notify == nullptr || portName == nullptr || rateName == nullptr) return 0;
  if (FindRateName(rateName) < 0 && std::strcmp(rateName, kAutoRateName) != 0) return 0;
  if (FindPortName(portName) < 0) return 0;
  // One update at a time: the worker's fields must not change under it.
  if (m_bWorkerActive.load()) return 0;
  // The previous worker has posted its message and is ending (or has ended).
  if (m_worker.joinable()) m_worker.join();

  // The checks above guarantee that both names fit their fields.
  m_hWndNotify = notify;
  std::memcpy(m_szRateName, rateName, std::strlen(rateName) + 1);
  std::memcpy(m_szPortName, portName, std::strlen(portName) + 1);
  m_dwRateMask = rateMask;

  // The flags are cleared here, before the worker exists, not by the worker: a
  // cancel requested as soon as this returns would otherwise be wiped by a
  // worker that had not yet started. Flags first, then the wake-up, so the
  // signal is never left raised with both flags clear.
  m_bTimeout.store(0);
  m_bCancel.store(0);
  m_wake.Clear();
  // Cleared with the flags, so that no reader takes the last update's rates for this one's.
  m_nLinkRate.store(0);
  m_nWorkingRate.store(0);

  m_bWorkerActive.store(true);
  try {
    m_worker = std::thread([this] {
      PrepareWorkerThread();
      WorkerProc(this);
      FinishWorkerThread();
    });
  } catch (const std::system_error&) {
    m_bWorkerActive.store(false);
    return 0;
  }
  return 1;
}

int CFlashWriter::GetProgress(std::uint32_t* position, std::uint32_t* maximum,
                              std::int16_t* phase) const {
  if (position == nullptr || maximum == nullptr || phase == nullptr) return 0;
  *position = m_nProgressPos.load();
  *maximum = m_nProgressMax.load();
  *phase = m_nPhase.load();
  return 1;
}

void CFlashWriter::SetProgress(std::uint32_t position, std::uint32_t maximum, std::int16_t phase) {
  m_nProgressPos.store(position);
  m_nProgressMax.store(maximum);
  m_nPhase.store(phase);
}

void CFlashWriter::At(UpdateStep step, std::optional<std::uint32_t> address,
                      std::optional<std::uint32_t> rate) {
  m_where = FailureDetail{};
  m_where.step = step;
  m_where.address = address;
  m_where.rate = rate;
}

FailureCause CFlashWriter::PortFailure(FailureCause cause) {
  return m_driver.PortWentAway(m_hPort) ? FailureCause::kDeviceGone : cause;
}

int CFlashWriter::Fail(int result, FailureCause cause, std::optional<std::uint32_t> expected,
                       std::optional<std::uint32_t> got) {
  m_failure = m_where;
  m_failure.result = result;
  m_failure.cause = cause;
  m_failure.expected = expected;
  m_failure.got = got;
  return result;
}

void CFlashWriter::RequestCancel() {
  m_bCancel.store(1);
  m_wake.Notify();
}

void CFlashWriter::SignalTimeout() {
  m_bTimeout.store(1);
  m_wake.Notify();
}

}  // namespace selkin
