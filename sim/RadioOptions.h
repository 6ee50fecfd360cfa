#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "serial/SerialDriver.h"

namespace selkin::sim {

// Where the radio is in one boot-mode session, in the order a healthy update
// passes through. Each stage names what the radio waits for next.
enum class Stage : std::uint8_t {
  kMatching,          // 0x00 bytes at one of its match rates
  kSync,              // 0x55
  kBootSize,          // the two size bytes of the boot program, echoed
  kBootUpload,        // the boot program, every byte echoed
  kUnitInquiry,       // 27
  kDeviceSelect,      // 10 04 "0114" SUM
  kNewRate,           // 3F 06 rate/100 08 98 01 01 SUM
  kRateConfirm,       // 06, at the new rate
  kEnterProgramming,  // 40
  kTransitionUpload,  // size, the transition program, SUM
  kTransition,        // 4F (status 3), then 43
  kSelectionUpload,   // size, the selection program, SUM
  kProgramming,       // 50 blocks, one 4F (status 4), the end record
  kVerify,            // 52 reads, one 4F (status 3)
  kFailed,            // after an error reply or a fault: a sound tool sends nothing more
};
inline constexpr int kStageCount = 15;

// Every reply the radio sends, as fault options name it.
enum class ReplyPoint : std::uint8_t {
  kMatch,             // the 0x00 that ends the rate match
  kSync,              // 0xAA to 0x55
  kEcho,              // an echo; occurrence 0 and 1 are the size bytes, 2 on the program bytes
  kBootDone,          // the 0xAA after the boot program
  kUnit,              // 37 02 unit SUM
  kDeviceSelect,      // 06
  kNewRate,           // 06, or BF 24 for a rate it does not take
  kRateConfirm,       // 06
  kEnterProgramming,  // 06
  kTransitionUpload,  // 06
  kTransitionStatus,  // 5F 02 03 00 9C
  kSelectUserArea,    // 06
  kSelectionUpload,   // 06
  kBlock,             // 06 to a block frame (occurrence n = the n-th block frame, from 0)
  kProgramStatus,     // 5F 02 04 00 9B
  kEndRecord,         // 06
  kRead,              // 52 length data SUM (occurrence n = the n-th read, from 0)
  kVerifyStatus,      // 5F 02 03 00 9C
};
inline constexpr int kReplyPointCount = 18;

// What a fault does to the reply it hits.
enum class FaultKind : std::uint8_t {
  kError,        // sends the error reply (command | 0x80, code) instead
  kReplace,      // sends `bytes` instead (empty: sends nothing)
  kBadChecksum,  // the reply's last byte one too high
  kReadLength,   // a read reply announces `length`; data and SUM as for the real count
  kTruncate,     // the reply's last byte is never sent
  kDelay,        // the reply starts `delay` later than it would
};

// One fault, fired at one occurrence of one reply in every session. Every fault
// but a delay, a reply to the rate match and a rate refusal (error code 0x24 to
// 3F) leaves the radio in kFailed: a sound tool must give up there.
struct Fault {
  FaultKind kind = FaultKind::kError;
  ReplyPoint at = ReplyPoint::kDeviceSelect;
  std::uint32_t occurrence = 0;
  std::uint8_t code = 0;
  std::vector<std::uint8_t> bytes;
  std::uint32_t length = 0;
  std::chrono::milliseconds delay{0};

  static Fault Error(ReplyPoint at, std::uint8_t code, std::uint32_t occurrence = 0);
  static Fault Replace(ReplyPoint at, std::vector<std::uint8_t> bytes,
                       std::uint32_t occurrence = 0);
  static Fault BadChecksum(ReplyPoint at, std::uint32_t occurrence = 0);
  static Fault ReadLength(std::uint32_t readOccurrence, std::uint32_t length);
  static Fault Truncate(ReplyPoint at, std::uint32_t occurrence = 0);
  static Fault Delay(ReplyPoint at, std::chrono::milliseconds delay, std::uint32_t occurrence = 0);

  friend bool operator==(const Fault&, const Fault&) = default;
};

// One flash byte that never holds what was written (or erased) there: it reads
// back with `mask` flipped.
struct FlashFlip {
  std::uint32_t address = 0;
  std::uint8_t mask = 0x01;
  friend bool operator==(const FlashFlip&, const FlashFlip&) = default;
};

// The cable comes out when the tool sends byte `afterBytes` (from 0) of `stage`:
// that byte and everything after it is lost, and the radio says nothing more.
struct CablePull {
  Stage stage = Stage::kMatching;
  std::uint32_t afterBytes = 0;
  friend bool operator==(const CablePull&, const CablePull&) = default;
};

// The PC's side of the in-process line (SimSerialDriver only).
struct PortBehaviour {
  // The timeouts the port holds when an update saves them.
  CommTimeouts timeouts{10, 20, 30, 40, 50};
  bool failTimeoutRead = false;             // SaveAndClearTimeouts cannot read them
  bool failTimeoutClear = false;            // ... reads them but cannot clear them
  std::vector<std::uint32_t> refusedRates;  // SetLineRate and TryLineRate refuse these
  // Answers IsRealSerialPort as a serial device would, as though the radio
  // were behind a real line (for what a window asks before it sends stand-in
  // data there).
  bool realLine = false;
  friend bool operator==(const PortBehaviour&, const PortBehaviour&) = default;
};

// Everything about the simulated radio that can be chosen. The defaults are a
// healthy radio that answers as fast as the line allows.
struct RadioOptions {
  // Rates the radio can lock onto during the match, and how many 0x00 bytes in a
  // row at one of them it needs before it answers.
  std::vector<std::uint32_t> matchRates{9600, 4800, 2400};
  std::uint32_t zerosToMatch = 1;
  // The programming unit reported to 27, any 16-bit value.
  std::uint16_t unit = 128;
  // Rates 3F may select; any other is refused with BF 24.
  std::vector<std::uint32_t> acceptedRates{115200, 57600, 38400, 19200, 9600, 4800, 2400};
  // Receives everything and never answers.
  bool silent = false;
  std::vector<Fault> faults;
  std::optional<FlashFlip> flashFlip;
  std::optional<CablePull> cablePull;
  // Bytes take their time on the wire (10 bits per byte at the line rate), both ways.
  bool pace = false;
  // The bytes on their way to the tool pass a USB serial adapter's latency
  // timer of this length, which holds them until it runs out or they fill a
  // packet (AdapterLatencyTimer); 0 passes each on at once.
  std::chrono::milliseconds latency{0};
  // No radio at all: the cable's transmit and receive pins are joined at its
  // far end, so every byte comes back at line pace (LoopbackCable), through
  // the same adapter (`latency`); `silent` makes it an open cable. Only the pseudo-terminal
  // server has it.
  bool loopback = false;
  // With `loopback`: at these rates some bytes come back wrong.
  std::vector<std::uint32_t> garbledRates;
  PortBehaviour port;

  friend bool operator==(const RadioOptions&, const RadioOptions&) = default;
};

// Names as the command line and the reports spell them ("programming", "block").
std::string_view StageName(Stage stage);
std::string_view ReplyPointName(ReplyPoint point);
std::optional<Stage> StageFromName(std::string_view name);
std::optional<ReplyPoint> ReplyPointFromName(std::string_view name);

}  // namespace selkin::sim
