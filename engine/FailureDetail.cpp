#include "engine/FailureDetail.h"

#include <cstdio>

#include "engine/BootCommands.h"

namespace selkin {
namespace {

// Both values are passed on every call, and snprintf ignores the ones the format does not use, so
// a format may hold at most two conversions, both for unsigned int. Text beyond 159 characters
// would be cut off, not overrun the buffer.
std::string Format(const char* format, std::uint32_t a, std::uint32_t b = 0) {
  char text[160];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(a), static_cast<unsigned>(b));
  return text;
}

std::string CauseText(const FailureDetail& d) {
  const std::uint32_t expected = d.expected.value_or(0);
  const std::uint32_t got = d.got.value_or(0);
  switch (d.cause) {
    case FailureCause::kNone:
      return "";
    case FailureCause::kTimerRefused:
      return "the progress timer could not be set";
    case FailureCause::kOpenFailed:
      return "the port could not be opened";
    case FailureCause::kSetupFailed:
      return "the port's timeouts could not be read or cleared";
    case FailureCause::kWriteFailed:
      return "a byte could not be written to the port";
    case FailureCause::kReadFailed:
      return "the port could not be read";
    case FailureCause::kDeviceGone:
      return "the port's device went away";
    case FailureCause::kRateRefused:
      return "the port did not take the rate";
    case FailureCause::kNoRate:
      return "the port took none of the rates, so there was none to ask the radio for";
    case FailureCause::kCancelled:
      return "the update was cancelled";
    case FailureCause::kNoAnswer:
      if (ReadAfterDeadline(d)) {
        return "the reply had come, but was read only after its deadline had passed: this "
               "program was held up (stopped, or the computer too busy)";
      }
      if (got > 0) return Format("the reply stopped after %u of %u bytes", got, expected);
      return "no answer in time";
    case FailureCause::kNotDetected:
      return "no answer to the bursts at 9600, 4800 or 2400 bit/s";
    case FailureCause::kWrongByte:
      return Format("expected 0x%02X, got 0x%02X", expected, got);
    case FailureCause::kBadReply:
      return Format("the radio answered 0x%02X where 0x%02X was expected", got, expected);
    case FailureCause::kReplyTooLong:
      return Format("the reply announced %u data bytes, more than the %u it may hold", got,
                    expected);
    case FailureCause::kBadLength:
      return Format("the reply announced %u bytes instead of %u", got, expected);
    case FailureCause::kBadChecksum:
      return Format("the reply's checksum is 0x%02X, its bytes need 0x%02X", got, expected);
    case FailureCause::kRadioError:
      return Format("the radio answered with its error code 0x%02X", got);
    case FailureCause::kBadUnit:
      return Format("the radio's programming unit of %u bytes does not divide the image", got);
    case FailureCause::kNoBuffer:
      return "no buffer for the reply";
    case FailureCause::kVerifyDiffers:
      return Format("the radio's flash holds 0x%02X where the image has 0x%02X", got, expected);
  }
  return "";
}

}  // namespace

bool LineEchoesWhatWasSent(const FailureDetail& detail) {
  if (detail.step != UpdateStep::kSync || detail.cause != FailureCause::kWrongByte) return false;
  return detail.got == 0x00 || detail.got == LINK_SYNC_REQUEST;
}

bool ReadAfterDeadline(const FailureDetail& detail) {
  return detail.cause == FailureCause::kNoAnswer && detail.expected.value_or(0) > 0 &&
         detail.got == detail.expected;
}

// Each phrase must read on from "Failed while ". The pointers are to string literals, so callers
// neither free nor copy them.
const char* StepName(UpdateStep step) {
  switch (step) {
    case UpdateStep::kNone:
      return "updating";
    case UpdateStep::kStart:
      return "starting the update";
    case UpdateStep::kPortOpen:
      return "opening the port";
    case UpdateStep::kPortSetup:
      return "setting up the port";
    case UpdateStep::kRateMatch:
      return "matching the radio's rate";
    case UpdateStep::kSync:
      return "synchronising with the radio";
    case UpdateStep::kBootSize:
      return "sending the boot program's size";
    case UpdateStep::kBootUpload:
      return "uploading the boot program";
    case UpdateStep::kBootStart:
      return "waiting for the boot program to start";
    case UpdateStep::kUnitInquiry:
      return "asking for the programming unit";
    case UpdateStep::kDeviceSelect:
      return "selecting the device";
    case UpdateStep::kRateSelect:
      return "selecting the rate";
    case UpdateStep::kRateRequest:
      return "asking for the rate";
    case UpdateStep::kRateConfirm:
      return "confirming the rate";
    case UpdateStep::kEnterProgramming:
      return "entering programming";
    case UpdateStep::kTransitionUpload:
      return "uploading the transition program";
    case UpdateStep::kStatusInquiry:
      return "asking for the status";
    case UpdateStep::kSelectUserArea:
      return "selecting the user area";
    case UpdateStep::kSelectionUpload:
      return "uploading the selection program";
    case UpdateStep::kProgramPass:
      return "starting the programming pass";
    case UpdateStep::kProgramBlock:
      return "programming the block";
    case UpdateStep::kEndRecord:
      return "sending the end record";
    case UpdateStep::kVerifyPass:
      return "starting the verify pass";
    case UpdateStep::kReadBlock:
      return "reading back the block";
    case UpdateStep::kVerifyCompare:
      return "comparing the block";
  }
  return "updating";
}

std::string DescribeFailure(const FailureDetail& detail) {
  if (detail.cause == FailureCause::kNone) return "";
  std::string text = "Failed while ";
  text += StepName(detail.step);
  // The test is for presence, not for a non-zero value, so a block at flash address 0 is still
  // named, as " at 0x00000000".
  if (detail.address) text += Format(" at 0x%08X", *detail.address);
  if (detail.rate) text += Format(" (%u bit/s)", *detail.rate);
  if (detail.offset) text += Format(", byte %u", *detail.offset);
  text += ": ";
  // The cause texts carry no final full stop because it is added after them. A radio error 0x53 in
  // the block at 0x400 gives "Failed while programming the block at 0x00000400: the radio answered
  // with its error code 0x53."
  text += CauseText(detail);
  text += '.';
  return text;
}

}  // namespace selkin
