#include "engine/UpdateTraffic.h"

#include <algorithm>

#include "engine/BootFraming.h"
#include "engine/ProtocolConstants.h"

namespace selkin {
namespace {

constexpr std::uint8_t kErased = 0xFF;
// A command answered by the acknowledge alone.
constexpr std::uint64_t kAckSize = 1;
// A program upload: its length field, the program, the checksum.
constexpr std::uint64_t UploadSize(std::size_t program) {
  return UploadLengthField(0).size() + program + 1;
}

void Turn(RateLeg& leg, std::uint64_t out, std::uint64_t in) {
  leg.bytesOut += out;
  leg.bytesIn += in;
  ++leg.shortTurns;
  ++leg.shortTurnsByBytes[out + in];
}

bool IsBlank(std::span<const std::uint8_t> block) {
  return std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == kErased; });
}

}  // namespace

UpdateTraffic CountUpdateTraffic(std::span<const std::uint8_t, kFirmwareImageSize> firmware,
                                 std::uint32_t unit, std::uint32_t linkRate,
                                 std::uint32_t workingRate) {
  UpdateTraffic t;
  RateLeg& link = t.linkUp;
  RateLeg& work = t.working;
  link.rate = linkRate;
  work.rate = workingRate;

  // Link-up: one burst answered by 0x00, the synchronisation, the two size
  // bytes and every boot-program byte echoed, the last echo followed by the
  // radio's word that the program runs, which comes without a request.
  Turn(link, kMatchBurstBytes, 1);
  Turn(link, 1, 1);
  for (int i = 0; i < 2; ++i) Turn(link, 1, 1);
  for (std::size_t k = 0; k + 1 < kBootProgramSize; ++k) Turn(link, 1, 1);
  Turn(link, 1, 2);
  t.pauseCount = (kBootProgramSize + kBootPaceEvery - 1) / kBootPaceEvery;
  t.pauses = t.pauseCount * kBootPacePause;

  // Set-up at the link-up rate; the answer to the rate request still comes at it.
  Turn(link, 1, kUnitReplySize);
  Turn(link, kDeviceSelectFrameSize, kAckSize);
  Turn(link, kNewRateFrameSize, kAckSize);
  // At the working rate: confirmation, programming mode, the transition
  // program, status, user area, the selection program.
  Turn(work, 1, kAckSize);
  Turn(work, 1, kAckSize);
  Turn(work, UploadSize(kTransitionProgramSize), kAckSize);
  Turn(work, 1, kStatusReplySize);
  Turn(work, 1, kAckSize);
  Turn(work, UploadSize(kSelectionProgramSize), kAckSize);

  // Programming pass: every block with data, one status inquiry, the end record.
  if (unit != 0) {
    for (std::size_t offset = 0; offset + unit <= firmware.size(); offset += unit) {
      ++t.blocksRead;
      if (IsBlank(firmware.subspan(offset, unit))) continue;
      ++t.blocksWritten;
      Turn(work, kProgramBlockHeaderSize + unit + 1, kAckSize);
    }
  }
  Turn(work, 1, kStatusReplySize);
  Turn(work, kProgramBlockHeaderSize + 1, kAckSize);

  // Verify pass: every block read back, one status inquiry.
  work.bytesOut += std::uint64_t{t.blocksRead} * kReadMemoryFrameSize;
  work.bytesIn += std::uint64_t{t.blocksRead} * (unit + kReadReplyOverhead);
  work.longTurns += t.blocksRead;
  Turn(work, 1, kStatusReplySize);

  t.pauseCount += kPhasePauseCount;
  t.pauses += kPhasePauseCount * kPhasePause;
  return t;
}

}  // namespace selkin
