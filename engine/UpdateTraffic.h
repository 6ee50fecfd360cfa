#pragma once

// What a whole successful update puts on the line, counted from the engine's
// own frames, programs and pauses: how many bytes go each way at each rate,
// how many times the engine sends and then waits for an answer, and how long
// it pauses. From these and what a cable's turnaround costs, the cable check
// tells how long an update through that cable will take.

#include <chrono>
#include <cstdint>
#include <map>
#include <span>

#include "engine/FirmwareImages.h"

namespace selkin {

// The traffic at one line rate.
struct RateLeg {
  std::uint32_t rate = 0;
  std::uint64_t bytesOut = 0;  // tool to radio
  std::uint64_t bytesIn = 0;   // radio to tool
  // Request/answer turns: the engine sends, then waits for the radio. Short
  // turns are answered in a few bytes (an echo, an acknowledge, a status);
  // long ones by a block of flash read back.
  std::uint64_t shortTurns = 0;
  std::uint64_t longTurns = 0;
  // The short turns by their bytes on the line, out and back (a block
  // written: its frame and the acknowledge): how many of each. Behind an
  // adapter's latency timer a turn whose line time the timer's period covers
  // costs no more than the shortest.
  std::map<std::uint64_t, std::uint64_t> shortTurnsByBytes;
  friend bool operator==(const RateLeg&, const RateLeg&) = default;
};

struct UpdateTraffic {
  // From the rate match to the request for the working rate, answered at the
  // rate that matched.
  RateLeg linkUp;
  // From the rate confirmation to the last block read back.
  RateLeg working;
  std::uint32_t blocksWritten = 0;  // blocks that hold a byte other than 0xFF
  std::uint32_t blocksRead = 0;
  std::uint32_t pauseCount = 0;
  std::chrono::milliseconds pauses{0};
};

// The programming unit the radio reports (the simulated radio's too); an
// update learns it only from the radio itself.
inline constexpr std::uint32_t kUsualProgrammingUnit = 128;

// One update of `firmware` with programming unit `unit` (which must tile the
// image; 0 gives no blocks): the first burst at `linkRate` answered, the
// working rate `workingRate` accepted at once.
UpdateTraffic CountUpdateTraffic(std::span<const std::uint8_t, kFirmwareImageSize> firmware,
                                 std::uint32_t unit, std::uint32_t linkRate,
                                 std::uint32_t workingRate);

}  // namespace selkin
