#include "engine/FlashWriter.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "serial/PlatformSerialDriver.h"
#include "serial/PortTables.h"

#if defined(__linux__)
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace selkin {

namespace {

// The worker runs below the owner's priority so that a window stays responsive
// while an update runs. Where the platform refuses, the update runs as it is.
void LowerCurrentThreadPriority() {
#if defined(__linux__)
  // On Linux the nice value belongs to the thread named by its id.
  const id_t self = static_cast<id_t>(gettid());
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, self);
  if (errno == 0) (void)setpriority(PRIO_PROCESS, self, current + 1);
#endif
}

// The worker's sleeps are measured in byte times (87 us at 115200): the
// transmit pacing and the waits for the rest of a reply. Linux lets a thread's
// timers run late by its timer slack, 50 us by default, which would add most of
// a byte time to each of them. Where the request is refused they are only less
// exact.
void TightenCurrentThreadTimers() {
#if defined(__linux__)
  (void)prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

}  // namespace

CFlashWriter::CFlashWriter()
    : m_driver(PlatformSerialDriver()), m_sleeper(m_realSleeper), m_images(EmbeddedImages()) {}

CFlashWriter::CFlashWriter(SerialDriver& driver, Sleeper& sleeper)
    : CFlashWriter(driver, sleeper, EmbeddedImages()) {}

CFlashWriter::CFlashWriter(SerialDriver& driver, Sleeper& sleeper, const FirmwareImages& images)
    : m_driver(driver), m_sleeper(sleeper), m_images(images) {}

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

  m_bWorkerActive.store(true);
  try {
    m_worker = std::thread([this] {
      LowerCurrentThreadPriority();
      TightenCurrentThreadTimers();
      WorkerProc(this);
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
