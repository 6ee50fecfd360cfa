// Link-up: match the radio's bit rate, synchronise, and upload the boot program
// with a per-byte echo.

#include "engine/FlashWriter.h"

#include "engine/BootFraming.h"
#include "engine/ProtocolConstants.h"
#include "serial/PortTables.h"

namespace selkin {

namespace {

constexpr std::uint8_t kBurst[kMatchBurstBytes] = {};
constexpr std::uint8_t kMatchAnswer = 0x00;

constexpr std::uint32_t kEchoSeconds = 1;
constexpr std::uint32_t kCompletionSeconds = 5;

}  // namespace

int CFlashWriter::MatchRate(std::uint32_t rate) {
  At(UpdateStep::kRateMatch, std::nullopt, rate);
  if (m_driver.SetLineRate(m_hPort, rate) != 1) {
    return Fail(ERR_COMM, PortFailure(FailureCause::kRateRefused));
  }
  for (int burst = 0; burst < kMatchBurstsPerRate; ++burst) {
    const int result = Send(sizeof kBurst, kBurst);
    if (result != 0) return result;
    std::uint32_t waiting = 0;
    if (!m_driver.BytesWaiting(m_hPort, waiting)) {
      return Fail(ERR_COMM, PortFailure(FailureCause::kReadFailed));
    }
    // Anything but the match answer only means: try the next burst. A cancel
    // seen here is reported by the next burst's Send.
    if (waiting > 0 && Expect(kMatchAnswer, kEchoSeconds) == 0) return 0;
  }
  return Fail(ERR_COMM, FailureCause::kNotDetected);
}

int CFlashWriter::LinkUp() {
  bool matched = false;
  for (int row = kFirstMatchRow; row <= kLastMatchRow && !matched; ++row) {
    const int result = MatchRate(g_rateTable[row].rate);
    if (result == 0) {
      matched = true;
      m_nLinkRate.store(g_rateTable[row].rate);
    } else if (result == ERR_CANCELLED) {
      return ERR_CANCELLED;
    }
  }
  if (!matched) {
    At(UpdateStep::kRateMatch);
    return Fail(ERR_NOT_DETECTED, FailureCause::kNotDetected);
  }

  // The first byte after the match answer is taken as the answer to the request.
  At(UpdateStep::kSync);
  int result = Send(1, &LINK_SYNC_REQUEST);
  if (result == 0) result = Expect(LINK_SYNC_ANSWER, kEchoSeconds);
  if (result != 0) return result;

  std::uint8_t size[2] = {};
  PutBe16(size, static_cast<std::uint16_t>(kBootProgramSize));
  At(UpdateStep::kBootSize);
  for (const std::uint8_t& byte : size) {
    result = Send(1, &byte);
    if (result == 0) result = Expect(byte, kEchoSeconds);
    if (result != 0) return result;
  }

  const std::span<const std::uint8_t, kBootProgramSize> program = m_images.boot;
  At(UpdateStep::kBootUpload);
  for (std::uint32_t k = 0; k < program.size(); ++k) {
    m_where.offset = k;
    result = Send(1, &program[k]);
    if (result == 0) result = Expect(program[k], kEchoSeconds);
    if (result != 0) return result;
    if (k % kBootPaceEvery == 0) m_sleeper.Sleep(kBootPacePause);
  }
  At(UpdateStep::kBootStart);
  return Expect(LINK_BOOT_STARTED, kCompletionSeconds);
}

}  // namespace selkin
