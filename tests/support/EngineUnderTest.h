/*
 * Opens up the engine's inner steps so that a test can call them one at a time, without starting
 * the worker thread. The using-declarations make inherited members public, the setters fill the
 * fields a step reads, and the getters show what it left behind. AttachForSteps comes before any
 * step that talks to the port or the notification.
 */
#pragma once

#include <cstring>

#include "engine/FlashWriter.h"

namespace selkin::test {

// The engine with its single steps reachable, so each can be driven on the test's
// own thread with the state the worker would have given it.
class EngineUnderTest : public CFlashWriter {
 public:
  using CFlashWriter::CFlashWriter;

  using CFlashWriter::BootChecksum;
  using CFlashWriter::CheckStatus;
  using CFlashWriter::ConfirmRate;
  using CFlashWriter::EnterProgramming;
  using CFlashWriter::Expect;
  using CFlashWriter::InquireUnit;
  using CFlashWriter::LinkUp;
  using CFlashWriter::MatchRate;
  using CFlashWriter::PrepareDevice;
  using CFlashWriter::PrepareProgramming;
  using CFlashWriter::ProgramBlock;
  using CFlashWriter::ProgramImage;
  using CFlashWriter::ReadBlock;
  using CFlashWriter::ReadDataReply;
  using CFlashWriter::ReadReply;
  using CFlashWriter::Receive;
  using CFlashWriter::RequestRate;
  using CFlashWriter::SelectDevice;
  using CFlashWriter::SelectRate;
  using CFlashWriter::SelectUserArea;
  using CFlashWriter::Send;
  using CFlashWriter::UploadSelectionProgram;
  using CFlashWriter::UploadTransitionProgram;
  using CFlashWriter::VerifyImage;
  using CFlashWriter::WorkerProc;

  // What the worker has set up by the time the protocol steps run.
  void AttachForSteps(UpdateNotify& notify, PortHandle port) {
    // Only the address is kept, so the notification must outlive the steps that use it.
    m_hWndNotify = &notify;
    m_hPort = port;
  }
  // Only forgets the handle; the driver is not told, so the port stays open there.
  void DetachPort() { m_hPort = INVALID_HANDLE_VALUE; }
  void ChooseRate(const char* rateName, std::uint32_t mask) {
    // Copies at most one character less than the field holds and never touches its last byte, so a
    // longer name is cut short.
    std::strncpy(m_szRateName, rateName, sizeof m_szRateName - 1);
    m_dwRateMask = mask;
  }
  // The unit lives in the field m_nBlockSize.
  void SetUnit(std::uint32_t unit) { m_nBlockSize = unit; }
  void SetFlags(std::int32_t cancel, std::int32_t timeout) {
    m_bCancel = cancel;
    m_bTimeout = timeout;
  }

  std::int32_t CancelFlag() const { return m_bCancel; }
  std::int32_t TimeoutFlag() const { return m_bTimeout; }
  std::uint32_t Position() const { return m_nProgressPos; }
  const char* RateNameField() const { return m_szRateName; }
  const char* PortNameField() const { return m_szPortName; }
  // The size has to be taken here, where the field is still an array; from the pointer that
  // RateNameField returns, sizeof would give the size of a pointer.
  std::size_t RateNameFieldSize() const { return sizeof m_szRateName; }
  std::uint32_t RateMaskField() const { return m_dwRateMask; }
  UpdateNotify* NotifyField() const { return m_hWndNotify; }
  PortHandle PortField() const { return m_hPort; }
};

}  // namespace selkin::test
