// The worker: one update from opening the port to the completion message.

#include "engine/FlashWriter.h"
#include "engine/ProtocolConstants.h"

namespace selkin {

namespace {

constexpr unsigned kProgressPeriodMs = 500;

constexpr std::uint32_t kPrepareMaximum = 1952;
constexpr std::uint32_t kTransferMaximum = 262154;
// Each block read is a 12-byte command; the status inquiry adds one byte.
constexpr std::uint32_t kReadCommandBytes = 12;

// What the system may show of the hold that keeps it awake during an update.
constexpr const char* kAwakeReason = "A radio's firmware is being rewritten";

}  // namespace

unsigned CFlashWriter::WorkerProc(void* param) {
  auto* self = static_cast<CFlashWriter*>(param);
  if (self == nullptr) return 0;
  SerialDriver& driver = self->m_driver;
  UpdateNotify& notify = *self->m_hWndNotify;
  int result = ERR_COMM;
  // Asleep, the machine would cut the update off halfway, however far it had
  // come: the system is kept awake before anything else and released only once
  // the port has been given back, however the update ends. Taken and released
  // on this thread, whose state it may be.
  std::unique_ptr<AwakeHold> awake = self->m_awake.KeepAwake(kAwakeReason);

  self->m_failure = FailureDetail{};
  self->At(UpdateStep::kStart);
  const bool progressTimerArmed = notify.SetTimer(TIMER_PROGRESS, kProgressPeriodMs);
  if (!progressTimerArmed) {
    result = self->Fail(ERR_COMM, FailureCause::kTimerRefused);
  } else {
    self->m_bTimeoutsSaved = false;
    self->At(UpdateStep::kPortOpen);
    self->m_hPort = driver.OpenPort(self->m_szPortName, false);
    if (self->m_hPort == INVALID_HANDLE_VALUE) {
      result = self->Fail(ERR_PORT_OPEN, FailureCause::kOpenFailed);
    } else {
      // The update's line settings stay after it; what the driver tunes for
      // it is given back at the close.
      driver.UseForUpdate(self->m_hPort);
      self->At(UpdateStep::kPortSetup);
      if (!driver.SaveAndClearTimeouts(self->m_hPort, self->m_savedTimeouts,
                                       self->m_bTimeoutsSaved)) {
        result = self->Fail(ERR_COMM, FailureCause::kSetupFailed);
      } else {
        result = self->RunPhases();
      }
    }
  }

  if (self->m_hPort != INVALID_HANDLE_VALUE) {
    if (self->m_bTimeoutsSaved) driver.RestoreTimeouts(self->m_hPort, self->m_savedTimeouts);
    driver.ClosePort(self->m_hPort);
    self->m_hPort = INVALID_HANDLE_VALUE;
  }
  if (progressTimerArmed) notify.KillTimer(TIMER_PROGRESS);
  // A failure that a step got over (a burst the radio did not answer, a rate it
  // refused under "Auto") is not where the update failed.
  if (result == 0) self->m_failure = FailureDetail{};
  awake.reset();

  // From here on the engine may be started again; the message is the last act.
  self->m_bWorkerActive.store(false);
  if (result == 0) {
    notify.PostMessage(WM_UPDATE_DONE, 0, 0);
  } else {
    notify.PostMessage(WM_UPDATE_FAILED, result, 0);
  }
  return 0;
}

int CFlashWriter::RunPhases() {
  SetProgress(0, kPrepareMaximum, PHASE_PREPARE);
  int result = LinkUp();
  if (result == 0) result = PrepareDevice();
  if (result == 0) result = PrepareProgramming();
  if (result != 0) return result;

  PhasePause();
  SetProgress(0, kTransferMaximum, PHASE_TRANSFER);
  result = ProgramImage();
  if (result != 0) return result;

  PhasePause();
  // ProgramImage succeeds only with a unit that tiles the image, so it is not 0.
  const std::uint32_t unit = m_nBlockSize.load();
  SetProgress(0, static_cast<std::uint32_t>(kFirmwareImageSize) / unit * kReadCommandBytes + 1,
              PHASE_VERIFY);
  result = VerifyImage();
  PhasePause();
  return result;
}

void CFlashWriter::PhasePause() {
  // Only a cancel may end it early: it is asked for before the next phase,
  // whose first byte would end the update anyway, and after the verify, whose
  // result stands. A deadline's wake-up ended with its read: it is cleared,
  // and a cancel that this drained has already set its flag.
  m_wake.Clear();
  if (m_bCancel.load() == 1) return;
  m_sleeper.SleepUnlessWoken(kPhasePause, m_wake);
}

}  // namespace selkin
