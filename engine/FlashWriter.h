#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "engine/ResultCodes.h"
#include "engine/Sleeper.h"
#include "engine/UpdateNotify.h"
#include "serial/SerialDriver.h"

namespace selkin {

// One firmware update at a time over the radio's serial boot link, run on a
// worker thread from opening the port to the verified image. The owner talks to
// a running update only through RequestCancel, SignalTimeout and GetProgress; the
// worker answers only through the UpdateNotify given to Start.
class CFlashWriter {
 public:
  // Uses the platform's serial driver and real pauses.
  CFlashWriter();
  // Seams: another driver (simulator, tracing decorator) and pauses a test drives.
  CFlashWriter(SerialDriver& driver, Sleeper& sleeper);
  virtual ~CFlashWriter();

  CFlashWriter(const CFlashWriter&) = delete;
  CFlashWriter& operator=(const CFlashWriter&) = delete;

  // 1 when the worker was started, 0 when the request was refused.
  int Start(UpdateNotify* notify, const char* portName, const char* rateName,
            std::uint32_t rateMask);

  // 1 when all three places were given and filled; 0, nothing written, otherwise.
  int GetProgress(std::uint32_t* position, std::uint32_t* maximum, std::int16_t* phase) const;
  void SetProgress(std::uint32_t position, std::uint32_t maximum, std::int16_t phase);
  void RequestCancel();
  void SignalTimeout();

  // The programming unit the radio reported in the last update.
  std::uint32_t BlockSize() const { return m_nBlockSize; }

  // ... the worker, framing and protocol steps follow (engine internals).
};

}  // namespace selkin
