#include "fuzz/support/StreamUpdate.h"

#include "engine/ResultCodes.h"
#include "fuzz/support/SparseImages.h"
#include "serial/PortTables.h"

namespace selkin::fuzz {

namespace {

constexpr std::uint32_t kEveryRate =
    BAUD_115200 | BAUD_57600 | BAUD_38400 | BAUD_19200 | BAUD_9600 | BAUD_4800 | BAUD_2400;
// Three match rates, ten bursts of ten zero bytes each.
constexpr std::uint64_t kMatchBytes = 300;

}  // namespace

StreamUpdate::StreamUpdate()
    : owner_(counter_),
      line_(counter_, owner_, SparseImages().firmware),
      engine_(line_, owner_, SparseImages()) {
  line_.onStuck = &StreamUpdate::Stop;
  line_.stuckContext = this;
}

void StreamUpdate::Stop(void* self) {
  static_cast<StreamUpdate*>(self)->engine_.RequestCancel();
}

const char* StreamUpdate::Run(std::span<const std::uint8_t> said) {
  counter_ = CallCounter{};
  owner_.Begin(&engine_);
  line_.Begin(said);
  line_.callLimit = kMaxCalls;
  line_.emptyPollLimit = kMaxEmptyPolls;
  engine_.RunUpdate(owner_, "COM1", kAutoRateName, kEveryRate);
  result_ = owner_.record.messages > 0 ? static_cast<int>(owner_.record.lastWParam) : -1;
  return BrokenRule();
}

bool StreamUpdate::RadioErrorCodeLast() const {
  const RadioStreamLine::Record& l = line_.record;
  return l.consumed >= 2 && (l.beforeLastRead & 0x80) != 0 && l.lastRead != 0 &&
         l.lastRead == result_;
}

const char* StreamUpdate::BrokenRule() const {
  const RadioStreamLine::Record& l = line_.record;
  const VirtualOwner::Record& o = owner_.record;
  if (l.stuck) return "the update waited where nothing could end the wait";
  if (l.ranAway) return "the update ran on past the bound on port calls";
  if (l.mostEmptyPollsInARow > kMaxEmptyPolls)
    return "the engine polled a silent line without waiting";
  if (o.now > kMaxVirtualMs) return "the update took longer than its pauses and one deadline";

  if (l.opens != 1 || l.closes != 1) return "the port was not opened and closed exactly once";
  if (l.misuses != 0) return "a port call broke the driver's contract";
  if (!l.timeoutsRestored) return "the port's timeouts were not put back";
  if (o.readTimerArmed || o.progressTimerArmed) return "a timer was left running";
  if (o.progressTimersArmed != 1 || o.armedOtherTimer) return "a timer other than the update's own";
  if (o.messages != 1) return "not exactly one completion message";
  if (o.postedAtCall != counter_.calls || l.closedAt > o.postedAtCall) {
    return "the completion message was not the last act";
  }
  if (o.deadlinesPassed > 1) return "the update went on after a read deadline had passed";
  if (l.writtenAfterDeadline != 0) return "written after a read deadline had passed";
  // A block that came back wrong ends the verify pass there, whatever the result.
  if (l.writtenAfterBadReadBack != 0) return "written after a block read back wrong";

  if (result_ == 0) {
    if (o.lastMessage != WM_UPDATE_DONE) return "success reported with the failure message";
    if (o.deadlinesPassed != 0) return "success after a read deadline had passed";
    if (!line_.readBack.WholeImageEqual()) {
      return "success without the whole image read back equal to it";
    }
    return nullptr;
  }
  if (o.lastMessage != WM_UPDATE_FAILED) return "a failure reported with the success message";
  if (l.lastWriteAt > l.lastLookAt) return "written after the failure that ended the update";

  const bool radioCode = RadioErrorCodeLast();
  if (o.deadlinesPassed == 1 && result_ != ERR_TIMEOUT) {
    return "a read deadline passed and the result is not the timeout";
  }
  if (line_.readBack.LastVerdict() == ReadBackCheck::Verdict::kDiffers && result_ != ERR_VERIFY) {
    return "a block read back different and the result is not the verify failure";
  }
  switch (result_) {
    case ERR_NOT_DETECTED:
      if ((l.written != kMatchBytes || l.nonZeroWritten != 0) && !radioCode) {
        return "not detected after something other than the 30 bursts";
      }
      break;
    case ERR_TIMEOUT:
      if (o.deadlinesPassed != 1 && !radioCode) return "a timeout without a deadline passing";
      break;
    case ERR_VERIFY:
      if (line_.readBack.LastVerdict() != ReadBackCheck::Verdict::kDiffers && !radioCode) {
        return "a verify failure after a read back that was not well-formed and different";
      }
      break;
    case ERR_COMM:
      break;
    default:
      if (!radioCode)
        return "a result that is neither the engine's nor the radio's last error code";
  }
  return nullptr;
}

}  // namespace selkin::fuzz
