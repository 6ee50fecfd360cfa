#pragma once

// Sizes and pauses of the boot protocol that the engine's steps use and that
// the count of a whole update's traffic (UpdateTraffic) must agree with.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace selkin {

// The rate match tries rows 4 to 6 of the rate table (9600, 4800, 2400), in
// this order, with bursts of zero bytes.
inline constexpr int kFirstMatchRow = 4;
inline constexpr int kLastMatchRow = 6;
inline constexpr std::size_t kMatchBurstBytes = 10;
// Bursts at each match rate, back to back; the radio's answer is looked for
// right after each of them, without a wait.
inline constexpr int kMatchBurstsPerRate = 10;

// The radio needs a breather after every third boot-program byte.
inline constexpr std::uint32_t kBootPaceEvery = 3;
inline constexpr std::chrono::milliseconds kBootPacePause{10};

// The worker pauses before the transfer phase, before the verify phase and
// after it.
inline constexpr std::chrono::milliseconds kPhasePause{500};
inline constexpr std::uint32_t kPhasePauseCount = 3;

// 37 02, the unit's two bytes, the checksum.
inline constexpr std::uint32_t kUnitReplySize = 5;
// Around a block read back: the command code, 4 length bytes, the checksum.
inline constexpr std::uint32_t kReadReplyOverhead = 6;

}  // namespace selkin
