#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <thread>

#include "awake/AwakeKeeper.h"
#include "engine/FailureDetail.h"
#include "engine/FirmwareImages.h"
#include "engine/ResultCodes.h"
#include "engine/Sleeper.h"
#include "engine/UpdateNotify.h"
#include "serial/SerialDriver.h"
#include "serial/WakeSignal.h"

namespace selkin {

// One firmware update at a time over the radio's serial boot link, run on a
// worker thread from opening the port to the verified image. The owner talks to
// a running update only through RequestCancel, SignalTimeout and GetProgress; the
// worker answers only through the UpdateNotify given to Start.
class CFlashWriter {
 public:
  // Uses the platform's serial driver, real pauses, and keeps the system awake
  // through the platform's keeper.
  CFlashWriter();
  // Seams: another driver (simulator, tracing decorator) and pauses a test drives.
  CFlashWriter(SerialDriver& driver, Sleeper& sleeper);
  // As above, sending other images than the ones built into the program.
  CFlashWriter(SerialDriver& driver, Sleeper& sleeper, const FirmwareImages& images);
  // As above, with another keeper of the system's wakefulness (which must
  // outlive the engine), so that a test need not reach the system's own.
  CFlashWriter(SerialDriver& driver, Sleeper& sleeper, AwakeKeeper& awake);
  CFlashWriter(SerialDriver& driver, Sleeper& sleeper, const FirmwareImages& images,
               AwakeKeeper& awake);
  // Joins the worker. An update still running is cancelled first, so that its
  // worker never outlives the engine it works on.
  virtual ~CFlashWriter();

  CFlashWriter(const CFlashWriter&) = delete;
  CFlashWriter& operator=(const CFlashWriter&) = delete;

  // 1 when the worker was started, 0 when the request was refused (also while
  // the previous update is still running). The cancel and timeout flags are
  // cleared before the worker starts, so a cancel requested as soon as this
  // returns 1 is never lost.
  int Start(UpdateNotify* notify, const char* portName, const char* rateName,
            std::uint32_t rateMask);

  // 1 when all three places were given and filled; 0, nothing written, otherwise.
  int GetProgress(std::uint32_t* position, std::uint32_t* maximum, std::int16_t* phase) const;
  void SetProgress(std::uint32_t position, std::uint32_t maximum, std::int16_t phase);
  void RequestCancel();
  void SignalTimeout();

  // The programming unit the radio reported in the last update.
  std::uint32_t BlockSize() const { return m_nBlockSize; }

  // The rates the last update settled on: the one the link-up matched (9600,
  // 4800 or 2400) and the working rate the radio accepted and the line was set
  // to (with "Auto", after any rate the radio refused). 0 until the update got
  // that far. The worker writes them; any thread may read them at any time.
  std::uint32_t LinkRate() const { return m_nLinkRate.load(); }
  std::uint32_t WorkingRate() const { return m_nWorkingRate.load(); }

  // Where and why the last update failed. The worker writes it, so read it only
  // once the update's completion message has arrived, and before the next Start.
  FailureDetail GetFailureDetail() const { return m_failure; }

 protected:
  // Everything below runs on the worker thread. It is reachable from a derived
  // class so that single steps can be driven one at a time.

  // The thread's body: the whole update. `param` is the engine; always returns 0.
  static unsigned WorkerProc(void* param);

  // Framing (every byte on the line goes through these).
  [[nodiscard]] int Send(std::uint32_t count, const std::uint8_t* bytes);
  // `restOfReply`: how many bytes the caller expects to read after these, as
  // part of the same reply; the driver may let them pile up before waking.
  [[nodiscard]] int Receive(std::uint32_t count, std::uint32_t seconds, std::uint8_t* buffer,
                            std::uint32_t restOfReply = 0);
  [[nodiscard]] int Expect(std::uint8_t value, std::uint32_t seconds);
  [[nodiscard]] int ReadReply(std::uint32_t capacity, std::uint32_t* count, std::uint8_t* buffer);
  [[nodiscard]] int ReadDataReply(std::uint32_t capacity, std::uint32_t* count,
                                  std::uint8_t* buffer);
  static void BootChecksum(const std::uint8_t* bytes, std::uint32_t count,
                           std::uint8_t& accumulator);

  // Link-up and boot-program upload.
  [[nodiscard]] int LinkUp();
  [[nodiscard]] int MatchRate(std::uint32_t rate);

  // Device set-up.
  [[nodiscard]] int PrepareDevice();
  [[nodiscard]] int PrepareProgramming();
  [[nodiscard]] int CheckStatus(std::uint8_t expected);
  [[nodiscard]] int InquireUnit();
  [[nodiscard]] int SelectDevice();
  [[nodiscard]] int SelectRate();
  [[nodiscard]] int RequestRate(std::uint32_t rate);
  [[nodiscard]] int ConfirmRate();
  [[nodiscard]] int EnterProgramming();
  [[nodiscard]] int UploadTransitionProgram();
  [[nodiscard]] int SelectUserArea();
  [[nodiscard]] int UploadSelectionProgram();

  // Programming and verify passes.
  [[nodiscard]] int ProgramImage();
  [[nodiscard]] int ProgramBlock(const std::uint8_t* data, std::uint32_t address,
                                 std::uint32_t length);
  [[nodiscard]] int VerifyImage();
  [[nodiscard]] int ReadBlock(std::uint8_t* buffer, std::uint32_t address, std::uint32_t count);

  // How long one wait for a readable port may last before the flags are looked
  // at again. Cancel and deadline cut it short through m_wake; the bound only
  // covers a driver that cannot report readiness.
  static constexpr std::chrono::milliseconds kReadableWaitBound{5};

  // Words the owner's thread writes (flags) or reads (progress) while the worker runs.
  std::atomic<std::int32_t> m_bTimeout{0};
  std::atomic<std::int32_t> m_bCancel{0};
  UpdateNotify* m_hWndNotify = nullptr;
  char m_szRateName[7] = {};
  char m_szPortName[6] = {};
  std::atomic<std::uint32_t> m_nBlockSize{0};
  CommTimeouts m_savedTimeouts{};
  bool m_bTimeoutsSaved = false;
  std::uint32_t m_dwRateMask = 0;
  std::atomic<std::uint32_t> m_nProgressPos{0};
  std::atomic<std::int16_t> m_nPhase{0};
  std::atomic<std::uint32_t> m_nProgressMax{0};
  std::atomic<std::uint32_t> m_nLinkRate{0};
  std::atomic<std::uint32_t> m_nWorkingRate{0};
  PortHandle m_hPort = INVALID_HANDLE_VALUE;

 private:
  // Steps 6 to 9 of the worker: the three phases with their pauses.
  [[nodiscard]] int RunPhases();
  // The pause around the phases; a cancel ends it early.
  void PhasePause();
  // Shared helpers of the command steps.
  // A single-byte command whose only good answer is the acknowledge.
  [[nodiscard]] int SendExpectingAck(std::uint8_t command);
  [[nodiscard]] int SendCommandByte(std::uint8_t command, std::uint32_t replyCapacity,
                                    std::uint32_t* count, std::uint8_t* reply);
  // Sends a whole command frame and reads its answer: the acknowledge or the
  // command's own error reply (AwaitAckOrError).
  [[nodiscard]] int SendFrameAwaitingAck(std::span<const std::uint8_t> frame);
  // Reads the answer to `command`, which may be only the acknowledge or the
  // command's error reply; gives 0, the radio's error code or ERR_COMM.
  [[nodiscard]] int AwaitAckOrError(std::uint8_t command);
  // Uploads `program` after `command` announced it; its error reply is that command's.
  [[nodiscard]] int UploadProgram(std::span<const std::uint8_t> program, std::uint8_t command);
  bool UnitTilesImage() const;
  // Both passes ask for the radio's status once, right after the fifth block.
  static constexpr std::uint32_t kStatusBlockIndex = 4;
  static bool IsStatusBlock(std::uint32_t offset, std::uint32_t unit);

  // Of the `missing` bytes a read that timed out still wanted, how many are
  // waiting in the port's queue (asked once, nothing read; 0 when the port
  // cannot tell).
  std::uint32_t CameUnread(std::uint32_t missing);
  // A reply is read in pieces: after a failed later piece, counts the `earlier`
  // bytes of the reply in the recorded failure. Returns `result`.
  [[nodiscard]] int CountEarlierReplyBytes(int result, std::uint32_t earlier);
  // The step the worker is in, and its block or rate, for a failure to name.
  void At(UpdateStep step, std::optional<std::uint32_t> address = {},
          std::optional<std::uint32_t> rate = {});
  // Records why the current step failed and returns `result`. Every site that
  // produces a non-zero result calls it; the sites that pass a result on do not,
  // so the update's detail is the one of the site its result came from.
  [[nodiscard]] int Fail(int result, FailureCause cause, std::optional<std::uint32_t> expected = {},
                         std::optional<std::uint32_t> got = {});
  // The cause of a port call that just failed: `cause`, unless the port's
  // device went away (kDeviceGone), so that a front end can tell a pulled
  // adapter from a refused call. The result code stays what it is.
  FailureCause PortFailure(FailureCause cause);

  SerialDriver& m_driver;
  // Holds the system awake from the worker's start to its completion message.
  AwakeKeeper& m_awake;
  RealSleeper m_realSleeper;  // what the default constructor pauses with
  Sleeper& m_sleeper;
  FirmwareImages m_images;

  FailureDetail m_where;    // the current step: worker only
  FailureDetail m_failure;  // see GetFailureDetail

  // Raised together with a flag so that a worker waiting for the port wakes at once.
  WakeSignal m_wake;

  std::thread m_worker;
  // True from Start until the worker is about to post its completion message.
  std::atomic<bool> m_bWorkerActive{false};
};

}  // namespace selkin
