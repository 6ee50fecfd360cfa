#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace selkin {

// The worker's steps, as a failure names them.
enum class UpdateStep : std::uint8_t {
  kNone,
  kStart,  // arming the progress timer
  kPortOpen,
  kPortSetup,  // saving and clearing the port's timeouts
  kRateMatch,
  kSync,
  kBootSize,
  kBootUpload,
  kBootStart,  // the radio's answer once the boot program runs
  kUnitInquiry,
  kDeviceSelect,
  kRateSelect,
  kRateRequest,
  kRateConfirm,
  kEnterProgramming,
  kTransitionUpload,
  kStatusInquiry,
  kSelectUserArea,
  kSelectionUpload,
  kProgramPass,
  kProgramBlock,
  kEndRecord,
  kVerifyPass,
  kReadBlock,
  kVerifyCompare,
};

// What went wrong at the failing site.
enum class FailureCause : std::uint8_t {
  kNone,
  kTimerRefused,   // the progress timer could not be set
  kOpenFailed,     // the port could not be opened
  kSetupFailed,    // the port's timeouts could not be read or cleared
  kWriteFailed,    // a byte could not be written
  kReadFailed,     // the port could not be asked or read
  kDeviceGone,     // a call on the port failed because its device went away (an
                   // adapter pulled out, the line hung up): SerialDriver::PortWentAway
  kRateRefused,    // the port did not take the line rate (rate)
  kNoRate,         // "Auto", but the port took none of the rates
  kCancelled,      // the cancel flag was found set
  kNoAnswer,       // the deadline passed: `got` of `expected` bytes had come (read or
                   // waiting) when it was seen; all of them: ReadAfterDeadline
  kNotDetected,    // no 0x00 answer to the bursts at any match rate
  kWrongByte,      // another byte than the one expected (expected, got)
  kBadReply,       // a reply byte the command does not allow (expected, got)
  kReplyTooLong,   // a reply announced more data bytes (got) than it may hold (expected)
  kBadLength,      // a reply announced another length (got) than asked for (expected)
  kBadChecksum,    // a reply's checksum (got) differs from its sum (expected)
  kRadioError,     // the radio sent an error reply; the result is its code (got)
  kBadUnit,        // the programming unit (got) does not tile the image
  kNoBuffer,       // no buffer, or too small a one, for a reply
  kVerifyDiffers,  // a byte read back (got) differs from the image (expected)
};

// Where and why an update failed: the worker fills it in at the site that
// produced the update's result code, so the result codes themselves stay as they
// are. `offset` counts bytes within what the step handles: the program being
// uploaded, the block being compared or the reply being judged.
struct FailureDetail {
  FailureDetail() = default;
  FailureDetail(int result_, UpdateStep step_, FailureCause cause_)
      : result(result_), step(step_), cause(cause_) {}

  int result = 0;
  UpdateStep step = UpdateStep::kNone;
  FailureCause cause = FailureCause::kNone;
  std::optional<std::uint32_t> address;  // flash address of the block
  std::optional<std::uint32_t> rate;     // line rate the step worked at or asked for
  std::optional<std::uint32_t> offset;
  std::optional<std::uint32_t> expected;
  std::optional<std::uint32_t> got;

  // The result is an error code that the radio sent, not one of the engine's
  // own, even where the two share a number.
  bool FromRadio() const { return cause == FailureCause::kRadioError; }
};

// The line gave back what the tool had sent instead of answering: the radio
// answers the rate-match bursts once, with one 0x00, and the sync request with
// 0xAA, while a cable whose transmit and receive pins are joined (as for the
// cable check) returns the rest of the bursts' 0x00 bytes, or the request
// itself. True when the sync got either of those.
bool LineEchoesWhatWasSent(const FailureDetail& detail);

// The deadline of a read was seen with the whole reply there: the answer came
// but was read too late, most likely because this program was held up
// (stopped, or a machine too busy to run it), not because the radio or the
// cable failed to answer.
bool ReadAfterDeadline(const FailureDetail& detail);

// "selecting the device", "programming the block" ...
const char* StepName(UpdateStep step);

// One line for a person: the step, the block or rate, and what was expected and
// got, e.g. "Failed while uploading the boot program, byte 999: expected 0x3C, got 0x3D."
// Empty when nothing was recorded.
std::string DescribeFailure(const FailureDetail& detail);

}  // namespace selkin
