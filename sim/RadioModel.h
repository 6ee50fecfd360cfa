#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/RadioOptions.h"

namespace selkin::sim {

inline constexpr std::uint32_t kFlashSize = 262144;
inline constexpr std::uint32_t kBootProgramSize = 1852;
inline constexpr std::uint32_t kTransitionProgramSize = 905;
inline constexpr std::uint32_t kSelectionProgramSize = 1367;

// The codes the radio answers with when the tool breaks the protocol. Which code
// means what is this radio's own choice; only 0x24 has a meaning for the tool.
inline constexpr std::uint8_t kErrChecksum = 0x11;
inline constexpr std::uint8_t kErrProgramSize = 0x12;
inline constexpr std::uint8_t kErrDeviceCode = 0x21;
inline constexpr std::uint8_t kErrRate = 0x24;
inline constexpr std::uint8_t kErrRateSettings = 0x26;
inline constexpr std::uint8_t kErrAddress = 0x2A;
inline constexpr std::uint8_t kErrLength = 0x2B;
inline constexpr std::uint8_t kErrProgramming = 0x53;
inline constexpr std::uint8_t kErrCommand = 0x80;

// A byte the radio sends: at `rate`, after a pause of `delayBefore` (a fault).
struct OutByte {
  std::uint8_t byte = 0;
  std::uint32_t rate = 0;
  std::chrono::milliseconds delayBefore{0};
};

enum class Direction : std::uint8_t { kToRadio, kFromRadio };

// One byte on the line as the radio saw it. `garbled` marks a byte that crossed
// between different rates, `byte` then being what arrived.
struct TranscriptEntry {
  Direction direction = Direction::kToRadio;
  std::uint8_t byte = 0;
  Stage stage = Stage::kMatching;
  bool garbled = false;
};

// A frame or byte that breaks the protocol, in the stage where it arrived.
struct Violation {
  Stage stage = Stage::kMatching;
  std::string text;
};

// What a byte sent at one rate and received at another turns into. The
// receiver samples the wrong bit cells; the model makes that a fixed shift of the
// value, so the byte always differs, the outcome is the same on every run, and
// an echo that crosses twice does not come back right.
inline std::uint8_t Garbled(std::uint8_t byte) {
  return static_cast<std::uint8_t>(byte + 0x5B);
}

// One start bit, eight data bits, one stop bit. Zero for an unknown rate (0).
std::chrono::nanoseconds ByteTime(std::uint32_t rate);

// The radio's microcontroller in serial boot mode: a strict, deterministic
// state machine fed one byte at a time, with its flash and a record of the
// session. No I/O, no threads, no clock: the transports do those. Not
// thread-safe; its owner serialises access.
class RadioModel {
 public:
  explicit RadioModel(RadioOptions options);

  // Back to the start of boot mode, as after a power cycle: the flash keeps its
  // contents; the record of the session (transcript, violations, counts) starts anew.
  void BeginSession();

  // One byte that the tool sent at `toolRate`. Any reply goes to the output.
  void Receive(std::uint8_t byte, std::uint32_t toolRate);
  bool HasOutput() const { return !output_.empty(); }
  // Hands the bytes sent since the last call to the transport, oldest first.
  std::vector<OutByte> TakeOutput();

  Stage CurrentStage() const { return stage_; }
  // The rate the radio listens and answers at; 0 until a rate matched.
  std::uint32_t ListenRate() const { return listenRate_; }
  bool CablePulled() const { return cablePulled_; }

  const std::vector<std::uint8_t>& Flash() const { return flash_; }
  const std::vector<Violation>& Violations() const { return violations_; }
  // Counts every violation, also those beyond the kept list's limit.
  std::uint64_t ViolationCount() const { return violationCount_; }
  const std::vector<TranscriptEntry>& Transcript() const { return transcript_; }

  std::uint64_t BytesReceived() const { return bytesReceived_; }
  std::uint64_t BytesSent() const { return bytesSent_; }
  // Bytes that arrived after the radio gave up (an error reply or a failing
  // fault): a sound tool sends none.
  std::uint64_t BytesAfterFailure() const { return bytesAfterFailure_; }
  // Whether an injected fault, a delay included, took effect in this session.
  bool FaultFired() const { return faultFired_; }
  std::uint32_t BlocksWritten() const { return blocksWritten_; }
  std::uint32_t ReadsAnswered() const { return readsAnswered_; }
  bool Erased() const { return erased_; }

  const RadioOptions& Options() const { return options_; }

  // The flash contents before any update: a fixed pattern, never all 0xFF.
  static std::uint8_t OldFlashByte(std::uint32_t address);

 private:
  enum class Outcome { kNormal, kErrorSent, kAltered };

  void Enter(Stage stage);
  void Violate(std::string text);
  void Fail();
  void Queue(const std::vector<std::uint8_t>& bytes, std::chrono::milliseconds delay);
  Outcome Answer(ReplyPoint point, std::vector<std::uint8_t> reply, std::uint8_t command);
  // The radio's own error reply to a broken frame; the session is over.
  void Refuse(std::uint8_t command, std::uint8_t code, std::string why);

  void OnMatching(std::uint8_t byte, std::uint32_t toolRate);
  void OnSync(std::uint8_t byte);
  void OnBootSize(std::uint8_t byte);
  void OnBootUpload(std::uint8_t byte);
  void OnRateConfirm(std::uint8_t byte);
  void OnUploadByte(std::uint8_t byte);
  void OnCommandByte(std::uint8_t byte);
  std::size_t CommandFrameLength() const;  // 0 while still unknown
  void OnCommandFrame();

  void OnDeviceSelect();
  void OnNewRate();
  void OnProgramStatus();
  void OnBlock();
  void OnEndRecord();
  void OnRead();
  void OnVerifyStatus();
  void WriteBlock(std::uint32_t address, const std::vector<std::uint8_t>& data);
  void FlipIfCovered(std::uint32_t from, std::uint32_t count);

  RadioOptions options_;
  std::vector<std::uint8_t> flash_;
  std::vector<bool> written_;  // bytes programmed since the last erase
  bool erased_ = false;

  // Protocol state of the session.
  Stage stage_ = Stage::kMatching;
  std::uint32_t listenRate_ = 0;
  std::uint32_t zeroRun_ = 0;
  std::uint32_t zeroRunRate_ = 0;
  std::vector<std::uint8_t> frame_;
  std::uint32_t bootSize_ = 0;
  std::uint32_t bootReceived_ = 0;
  bool transitionStatusSeen_ = false;
  bool programStatusSeen_ = false;
  bool verifyStatusSeen_ = false;
  bool missingStatusReported_ = false;
  std::int64_t lastBlock_ = -1;
  std::int64_t lastRead_ = -1;
  std::uint32_t nextRead_ = 0;
  std::array<std::uint32_t, kReplyPointCount> occurrences_{};
  std::uint32_t bytesInStage_ = 0;
  bool cablePulled_ = false;

  // Record of the session.
  std::vector<OutByte> output_;
  std::vector<Violation> violations_;
  std::uint64_t violationCount_ = 0;
  std::vector<TranscriptEntry> transcript_;
  std::uint64_t bytesReceived_ = 0;
  std::uint64_t bytesSent_ = 0;
  std::uint64_t bytesAfterFailure_ = 0;
  bool faultFired_ = false;
  std::uint32_t blocksWritten_ = 0;
  std::uint32_t readsAnswered_ = 0;
};

}  // namespace selkin::sim
