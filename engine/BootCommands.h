#pragma once

#include <cstdint>

namespace selkin {

// Command codes of the radio's boot-mode protocol.
inline constexpr std::uint8_t CMD_DEVICE_SELECT = 0x10;
inline constexpr std::uint8_t CMD_UNIT_INQUIRY = 0x27;
inline constexpr std::uint8_t CMD_NEW_RATE = 0x3F;
inline constexpr std::uint8_t CMD_ENTER_PROGRAMMING = 0x40;
inline constexpr std::uint8_t CMD_SELECT_USER_AREA = 0x43;
inline constexpr std::uint8_t CMD_STATUS_INQUIRY = 0x4F;
inline constexpr std::uint8_t CMD_PROGRAM_BLOCK = 0x50;
inline constexpr std::uint8_t CMD_READ_MEMORY = 0x52;

// Reply codes.
inline constexpr std::uint8_t REPLY_ACK = 0x06;
inline constexpr std::uint8_t REPLY_UNIT = 0x37;
inline constexpr std::uint8_t REPLY_STATUS = 0x5F;
// An error reply starts with the command code with this bit set.
inline constexpr std::uint8_t REPLY_ERROR_BIT = 0x80;

// Link-up bytes.
inline constexpr std::uint8_t LINK_SYNC_REQUEST = 0x55;
inline constexpr std::uint8_t LINK_SYNC_ANSWER = 0xAA;
// The radio's answer once the boot program is in and running.
inline constexpr std::uint8_t LINK_BOOT_STARTED = 0xAA;

// The radio's error code that sends "Auto" rate selection on to the next lower rate.
inline constexpr std::uint8_t RADIO_RATE_REJECTED = 0x24;

}  // namespace selkin
