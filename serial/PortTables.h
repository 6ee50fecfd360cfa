#pragma once

#include <cstdint>

namespace selkin {

// The names offered to the user and accepted by the engine, in list order.
inline constexpr int kPortNameCount = 16;
extern const char* const g_portNames[kPortNameCount];

// Rate flags, one bit per rate. Their numeric order differs from the rate order
// (BAUD_57600 is the larger number); only set membership matters.
inline constexpr std::uint32_t BAUD_2400 = 0x100;
inline constexpr std::uint32_t BAUD_4800 = 0x200;
inline constexpr std::uint32_t BAUD_9600 = 0x800;
inline constexpr std::uint32_t BAUD_19200 = 0x2000;
inline constexpr std::uint32_t BAUD_38400 = 0x4000;
inline constexpr std::uint32_t BAUD_115200 = 0x20000;
inline constexpr std::uint32_t BAUD_57600 = 0x40000;

struct RateEntry {
  const char* name;
  std::uint32_t rate;
  std::uint32_t flag;
};

// Highest rate first; the row index links name, rate and flag.
inline constexpr int kRateCount = 7;
extern const RateEntry g_rateTable[kRateCount];

// The rate name that lets the engine choose among the rates a port took.
inline constexpr const char* kAutoRateName = "Auto";

// Exact, case-sensitive lookups; -1 when absent (also for a null pointer).
int FindPortName(const char* name);
int FindRateName(const char* name);
int FindRate(std::uint32_t rate);

}  // namespace selkin
