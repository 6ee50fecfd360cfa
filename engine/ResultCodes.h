#pragma once

#include <cstdint>

namespace selkin {

// An update's result: 0 is success, these are the engine's own failures, and any
// other non-zero value is an error code byte the radio sent, passed on unchanged.
inline constexpr int ERR_PORT_OPEN = 0x90;
inline constexpr int ERR_NOT_DETECTED = 0x91;
inline constexpr int ERR_CANCELLED = 0x92;
inline constexpr int ERR_TIMEOUT = 0x93;
inline constexpr int ERR_VERIFY = 0x94;
inline constexpr int ERR_COMM = 0x99;

inline constexpr std::int16_t PHASE_PREPARE = 1;
inline constexpr std::int16_t PHASE_TRANSFER = 2;
inline constexpr std::int16_t PHASE_VERIFY = 3;

}  // namespace selkin
