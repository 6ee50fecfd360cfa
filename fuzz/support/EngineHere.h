#pragma once

#include <cstring>

#include "engine/FlashWriter.h"

namespace selkin::fuzz {

// The engine with its update run on the caller's thread, and its reply readers
// reachable one at a time: a fuzzer runs millions of updates, and a thread per
// update would cost more than most of them take.
class EngineHere final : public CFlashWriter {
 public:
  using CFlashWriter::CFlashWriter;

  using CFlashWriter::CheckStatus;
  using CFlashWriter::Expect;
  using CFlashWriter::InquireUnit;
  using CFlashWriter::ProgramBlock;
  using CFlashWriter::ReadBlock;
  using CFlashWriter::ReadDataReply;
  using CFlashWriter::ReadReply;
  using CFlashWriter::RequestRate;

  // What Start stores for the worker (the names are the table's, so they fit),
  // then the worker's whole update, here.
  void RunUpdate(UpdateNotify& owner, const char* portName, const char* rateName,
                 std::uint32_t rateMask) {
    m_hWndNotify = &owner;
    std::memcpy(m_szRateName, rateName, std::strlen(rateName) + 1);
    std::memcpy(m_szPortName, portName, std::strlen(portName) + 1);
    m_dwRateMask = rateMask;
    m_bTimeout.store(0);
    m_bCancel.store(0);
    m_nBlockSize.store(0);
    WorkerProc(this);
  }

  // What the worker has set up by the time a protocol step runs.
  void AttachForSteps(UpdateNotify& owner, PortHandle port, std::uint32_t unit) {
    m_hWndNotify = &owner;
    m_hPort = port;
    m_nBlockSize.store(unit);
    m_bTimeout.store(0);
    m_bCancel.store(0);
  }
  void Detach() { m_hPort = INVALID_HANDLE_VALUE; }
};

}  // namespace selkin::fuzz
