// Whole updates against the simulated radio: in-process for the fault table and
// the cancel points, over a pseudo-terminal through the real serial driver once.

#include <gmock/gmock.h>

#include <condition_variable>
#include <functional>
#include <mutex>

#include "engine/FirmwareImages.h"
#include "engine/FlashWriter.h"
#include "engine/ThreadedNotify.h"
#include "serial/PortTables.h"
#include "serial/TransmitPacer.h"
#ifndef _WIN32
// The radio on a pseudo-terminal exists on POSIX only; the Windows build meets
// it from outside, through Wine (tests/windows).
#include "serial/PosixSerialDriver.h"
#include "sim/PtyRadioServer.h"
#endif
#include "sim/SimSerialDriver.h"
#include "support/EventLog.h"
#include "support/FakeSleeper.h"
#include "support/RadioTurns.h"
#include "support/RecordingAwakeKeeper.h"
#include "support/RecordingNotify.h"
#include "support/SimOnVirtualTime.h"

namespace selkin::test {
namespace {

using namespace std::chrono_literals;
using sim::CablePull;
using sim::Fault;
using sim::RadioOptions;
using sim::ReplyPoint;
using sim::Stage;

// The rates offered to "Auto", which falls back through them until the radio takes one. A rate
// given by name does not depend on the mask: LateReplyWithinItsDeadlineIsTaken passes 0 with
// "115200" and still expects success.
constexpr std::uint32_t kAllRates =
    BAUD_115200 | BAUD_57600 | BAUD_38400 | BAUD_19200 | BAUD_9600 | BAUD_4800 | BAUD_2400;

// Copies the firmware view into a vector, so that it can be compared with the radio's flash using
// a plain ==.
std::vector<std::uint8_t> ImageBytes() {
  const auto image = EmbeddedImages().firmware;
  return {image.begin(), image.end()};
}

// Puts each violation on a line of its own, with the stage it happened in, for streaming into a
// failed expectation. No violations give an empty text.
std::string Texts(const std::vector<sim::Violation>& violations) {
  std::string all;
  for (const sim::Violation& v : violations)
    all += std::string(sim::StageName(v.stage)) + ": " + v.text + "\n";
  return all;
}

// The radio in this process, the read deadlines on virtual time, no real pauses.
class InProcessUpdate : public ::testing::Test {
 protected:
  // Wires the parts from the inside out: the line wraps the radio, and the engine writes to the
  // line. Both callbacks look up `engine` when they fire, not when they are set, so neither may
  // fire once Run has reset it. The options come in by value, which leaves the test's own copy
  // intact for later checks such as options.unit.
  void Build(RadioOptions options) {
    radio = std::make_unique<sim::SimSerialDriver>(std::move(options), "COM1");
    line = std::make_unique<SimOnVirtualTime>(*radio, time);
    engine = std::make_unique<CFlashWriter>(*line, sleeper, awake);
    time.SetTickHandler([this](unsigned id) {
      // Only the read deadline reaches the engine; a progress tick must not count as a timeout.
      if (id == TIMER_READ) engine->SignalTimeout();
    });
    // A stuck line is ended through the engine's ordinary cancel path, so Run still gets a
    // completion message and the test fails on the result code instead of hanging.
    line->onStuck = [this] { engine->RequestCancel(); };
  }

  // Runs one update and joins its worker; returns its only completion message.
  PostedMessage Run(const char* rate = "115200", std::uint32_t mask = kAllRates) {
    // An EXPECT and not an ASSERT, because gtest's ASSERT macros return without a value and this
    // function has to return a message.
    EXPECT_EQ(engine->Start(&notify, "COM1", rate, mask), 1);
    const std::optional<PostedMessage> message = notify.WaitForMessage();
    // The worker wrote its detail before it posted the message.
    last = engine->GetFailureDetail();
    // Both rates are copied out here because the engine is destroyed two lines down, while the
    // tests compare them after Run has returned.
    linkRate = engine->LinkRate();
    workingRate = engine->WorkingRate();
    // Destroying the engine joins its worker, so nothing can be posted after this. The message
    // count below is therefore final, and a second completion message would be caught. It also
    // means each Run needs a Build before it.
    engine.reset();
    EXPECT_TRUE(message.has_value());
    EXPECT_EQ(notify.Messages().size(), 1u) << "exactly one completion message";
    // With no message at all, the stand-by value carries -1 as lParam. The expectations here want
    // 0 there, so the caller's comparison fails too, without reading an empty optional.
    return message.value_or(PostedMessage{0, -1, -1});
  }

  // What every update leaves behind, whatever its outcome.
  void ExpectTidyEnd(bool timeoutsRestorable) {
    // Meant to be called after Run, when the worker is gone and the radio, the timers and the log
    // no longer change.
    EXPECT_FALSE(radio->IsOpen());
    if (timeoutsRestorable) {
      // The engine changes the port's timeouts for the update and has to put back what it found,
      // which here are the defaults of PortBehaviour. With the cable pulled the port can no longer
      // take them, so those rows skip this check.
      EXPECT_EQ(radio->CurrentTimeouts(), sim::PortBehaviour{}.timeouts);
    }
    EXPECT_FALSE(time.Armed(TIMER_READ));
    EXPECT_FALSE(time.Armed(TIMER_PROGRESS));
    const std::vector<std::string> entries = log.Entries();
    // An ASSERT, since the index size() - 2 below would wrap around on a log with fewer than two
    // entries.
    ASSERT_GE(entries.size(), 2u);
    // Second to last, so exactly one entry may follow the stopping of this timer. An engine that
    // finished first and stopped the timer afterwards would fail here.
    EXPECT_EQ(entries[entries.size() - 2], "KillTimer 2");
    EXPECT_EQ(radio->BytesAfterFailure(), 0u) << "sent after the radio gave up";
    EXPECT_TRUE(radio->Violations().empty()) << Texts(radio->Violations());
  }

  // The clock and the log come first because notify and sleeper are constructed with references to
  // them. Moving either one below its users would hand out references to members that do not exist
  // yet.
  VirtualTime time;
  EventLog log;
  RecordingNotify notify{time, log};
  FakeSleeper sleeper{time};
  RecordingAwakeKeeper awake;
  // Members are destroyed in reverse order, so a test that stops early still loses the engine
  // first, then the line it writes to, then the radio under that line. Keep these three in this
  // order.
  std::unique_ptr<sim::SimSerialDriver> radio;
  std::unique_ptr<SimOnVirtualTime> line;
  std::unique_ptr<CFlashWriter> engine;
  FailureDetail last;  // of the update that Run ran
  std::uint32_t linkRate = 0;
  std::uint32_t workingRate = 0;
};

// One row of the fault table. `shape` edits a default RadioOptions before the radio is built, and
// `result` is the code expected as the message's wParam. `cablePulled` has to be set by hand in
// each row that uses WithCablePull; without it ExpectTidyEnd would demand restored timeouts from a
// port that is gone.
struct Outcome {
  const char* name;
  std::function<void(RadioOptions&)> shape;
  const char* rate;
  int result;
  bool cablePulled = false;
};
// gtest finds this by argument-dependent lookup and prints the row's name in its reports instead
// of the raw bytes of the struct.
void PrintTo(const Outcome& o, std::ostream* os) {
  *os << o.name;
}

class SimulatedFaultTest : public InProcessUpdate, public ::testing::WithParamInterface<Outcome> {};

// One row per stage and kind of fault: the update ends with its code, nothing is
// sent after the failure, the port is given back and the radio saw nothing wrong.
TEST_P(SimulatedFaultTest, EndsWithItsCodeAndLeavesEverythingTidy) {
  const Outcome& o = GetParam();
  RadioOptions options;
  o.shape(options);
  Build(options);
  EXPECT_EQ(Run(o.rate), (PostedMessage{WM_UPDATE_FAILED, o.result, 0}));
  ExpectTidyEnd(!o.cablePulled);
}

// Turns a lambda into the std::function that the rows hold. WithFault and WithCablePull go through
// it as well, so all rows are shaped in the same way.
auto With(std::function<void(RadioOptions&)> f) {
  return f;
}
// The fault is captured by value because the table is built long before the test body calls the
// function. It is appended, so faults already in the options stay.
auto WithFault(Fault fault) {
  return With([fault](RadioOptions& o) { o.faults.push_back(fault); });
}
// Sets the single cable pull the options hold, replacing an earlier one. Stage and count are
// copied into the closure, which outlives this call.
auto WithCablePull(Stage stage, std::uint32_t afterBytes) {
  return With([=](RadioOptions& o) { o.cablePull = CablePull{stage, afterBytes}; });
}

// The rows follow the order of an update. Some refusals pass the radio's code through as the
// result (device 0x21, block 0x2A), others become ERR_COMM: code 0x11 ends as ERR_COMM on the unit
// inquiry but as 0x11 on a read. Echo 2 + 999 is the 1000th program byte because two echoes come
// before the program's. The wrong status replies keep a valid checksum, 5F+02+03+00+9C = 0x100, so
// that only the status value can be what fails.
INSTANTIATE_TEST_SUITE_P(
    Stages, SimulatedFaultTest,
    ::testing::Values(
        Outcome{"timeouts unreadable", With([](RadioOptions& o) { o.port.failTimeoutRead = true; }),
                "115200", ERR_COMM},
        Outcome{"silent radio", With([](RadioOptions& o) { o.silent = true; }), "115200",
                ERR_NOT_DETECTED},
        Outcome{"cable out during the match", WithCablePull(Stage::kMatching, 0), "115200",
                ERR_NOT_DETECTED, true},
        Outcome{"sync answered wrongly", WithFault(Fault::Replace(ReplyPoint::kSync, {0xAB})),
                "115200", ERR_COMM},
        Outcome{"sync not answered", WithFault(Fault::Replace(ReplyPoint::kSync, {})), "115200",
                ERR_TIMEOUT},
        Outcome{"1000th program byte echoed wrongly",
                WithFault(Fault::BadChecksum(ReplyPoint::kEcho, 2 + 999)), "115200", ERR_COMM},
        Outcome{"cable out during the boot upload", WithCablePull(Stage::kBootUpload, 100),
                "115200", ERR_COMM, true},
        Outcome{"boot program never confirmed", WithFault(Fault::Truncate(ReplyPoint::kBootDone)),
                "115200", ERR_TIMEOUT},
        Outcome{"unit inquiry refused", WithFault(Fault::Error(ReplyPoint::kUnit, 0x11)), "115200",
                ERR_COMM},
        Outcome{"unit reply checksum wrong", WithFault(Fault::BadChecksum(ReplyPoint::kUnit)),
                "115200", ERR_COMM},
        Outcome{"device refused", WithFault(Fault::Error(ReplyPoint::kDeviceSelect, 0x21)),
                "115200", 0x21},
        Outcome{"rate refused with another code",
                WithFault(Fault::Error(ReplyPoint::kNewRate, 0x25)), "115200", 0x25},
        Outcome{"no rate taken under Auto", With([](RadioOptions& o) { o.acceptedRates.clear(); }),
                "Auto", 0x24},
        Outcome{"port refuses the chosen rate",
                With([](RadioOptions& o) { o.port.refusedRates = {115200}; }), "115200", ERR_COMM},
        Outcome{"confirmation answered wrongly",
                WithFault(Fault::Replace(ReplyPoint::kRateConfirm, {0x15})), "115200", ERR_COMM},
        Outcome{"programming state refused",
                WithFault(Fault::Error(ReplyPoint::kEnterProgramming, 0x80)), "115200", ERR_COMM},
        Outcome{"transition program refused",
                WithFault(Fault::Error(ReplyPoint::kTransitionUpload, 0x51)), "115200", 0x51},
        Outcome{"status 3 checksum wrong",
                WithFault(Fault::BadChecksum(ReplyPoint::kTransitionStatus)), "115200", ERR_COMM},
        Outcome{"user area refused", WithFault(Fault::Error(ReplyPoint::kSelectUserArea, 0x80)),
                "115200", ERR_COMM},
        Outcome{"selection program refused",
                WithFault(Fault::Error(ReplyPoint::kSelectionUpload, 0x52)), "115200", 0x52},
        Outcome{"unit 0", With([](RadioOptions& o) { o.unit = 0; }), "115200", ERR_COMM},
        Outcome{"unit 3", With([](RadioOptions& o) { o.unit = 3; }), "115200", ERR_COMM},
        Outcome{"block refused", WithFault(Fault::Error(ReplyPoint::kBlock, 0x2A, 3)), "115200",
                0x2A},
        Outcome{"end record never acknowledged", WithFault(Fault::Truncate(ReplyPoint::kEndRecord)),
                "115200", ERR_TIMEOUT},
        Outcome{"cable out mid-block", WithCablePull(Stage::kProgramming, 1000), "115200", ERR_COMM,
                true},
        Outcome{
            "status 4 wrong",
            WithFault(Fault::Replace(ReplyPoint::kProgramStatus, {0x5F, 0x02, 0x03, 0x00, 0x9C})),
            "115200", ERR_COMM},
        Outcome{"end record refused", WithFault(Fault::Error(ReplyPoint::kEndRecord, 0x53)),
                "115200", 0x53},
        Outcome{"read refused", WithFault(Fault::Error(ReplyPoint::kRead, 0x11, 7)), "115200",
                0x11},
        Outcome{"read announces 127", WithFault(Fault::ReadLength(0, 127)), "115200", ERR_COMM},
        Outcome{"read announces 0xFFFFFFFF", WithFault(Fault::ReadLength(2, 0xFFFFFFFF)), "115200",
                ERR_COMM},
        Outcome{"read checksum wrong", WithFault(Fault::BadChecksum(ReplyPoint::kRead, 5)),
                "115200", ERR_COMM},
        Outcome{"read missing its last byte", WithFault(Fault::Truncate(ReplyPoint::kRead, 9)),
                "115200", ERR_TIMEOUT},
        Outcome{"cable out during the verify", WithCablePull(Stage::kVerify, 50), "115200",
                ERR_COMM, true},
        Outcome{
            "status 3 wrong in the verify",
            WithFault(Fault::Replace(ReplyPoint::kVerifyStatus, {0x5F, 0x02, 0x04, 0x00, 0x9B})),
            "115200", ERR_COMM},
        Outcome{"flash byte that does not hold", With([](RadioOptions& o) {
                  // Flips bit 0 of one byte that was programmed. 0x1C07F is the last byte of the
                  // 128-byte block at 0x1C000, so a compare that stopped one byte short would miss
                  // it.
                  o.flashFlip = sim::FlashFlip{0x1C07F, 0x01};
                }),
                "115200", ERR_VERIFY},
        Outcome{"blank flash that does not read back blank", With([](RadioOptions& o) {
                  // This address lies in a blank part of the image, which the programming pass
                  // does not send. The failure shows that the verify reads the skipped blocks as
                  // well.
                  o.flashFlip = sim::FlashFlip{0x30000, 0x80};
                }),
                "115200", ERR_VERIFY}));

// Where an update failed, as the engine recorded it, for faults at different
// stages. A radio code that shares its number with one of the engine's own
// (0x90, 0x94) is still told apart as the radio's.
struct DetailCase {
  // `expected` is a function and not a finished FailureDetail because some rows take bytes or
  // addresses from the embedded images. That way the images are read inside the running test and
  // not while the table is being registered.
  const char* name;
  std::function<void(RadioOptions&)> shape;
  const char* rate;
  std::function<FailureDetail()> expected;
};
void PrintTo(const DetailCase& c, std::ostream* os) {
  *os << c.name;
}

// The flash address of the n-th block (from 0) that the programming pass sends.
std::uint32_t NthSentBlock(std::uint32_t n, std::uint32_t unit = 128) {
  // Walks the image in programming units and passes over the blank ones, as the programming pass
  // does. The && keeps n from counting down on a blank block. For n = 3 the first three written
  // blocks take n to 0 and the fourth returns its offset, which is also its flash address since
  // the image starts at 0. The image size has to be a multiple of `unit`, because each step looks
  // at a full unit.
  const std::vector<std::uint8_t> image = ImageBytes();
  for (std::uint32_t offset = 0; offset < image.size(); offset += unit) {
    if (!IsBlank({image.data() + offset, unit}) && n-- == 0) return offset;
  }
  // Fewer than n + 1 written blocks: an address outside the image, which no recorded failure
  // should match.
  return 0xFFFFFFFF;
}

class SimulatedFailureDetailTest : public InProcessUpdate,
                                   public ::testing::WithParamInterface<DetailCase> {};

// Compares the recorded detail field by field. A field that a row leaves alone is still compared,
// with its default, so a value recorded where none belongs fails as well.
TEST_P(SimulatedFailureDetailTest, NamesTheStepAndWhatWentWrong) {
  const DetailCase& c = GetParam();
  RadioOptions options;
  c.shape(options);
  Build(options);
  const FailureDetail want = c.expected();
  EXPECT_EQ(Run(c.rate), (PostedMessage{WM_UPDATE_FAILED, want.result, 0}));
  const FailureDetail& got = last;
  EXPECT_EQ(got.result, want.result);
  // Compared by name so that a mismatch prints readable steps; the std::string makes it a
  // comparison of the text and not of pointers.
  EXPECT_EQ(StepName(got.step), std::string(StepName(want.step)));
  EXPECT_EQ(got.cause, want.cause) << DescribeFailure(got);
  EXPECT_EQ(got.address, want.address) << DescribeFailure(got);
  EXPECT_EQ(got.rate, want.rate) << DescribeFailure(got);
  EXPECT_EQ(got.offset, want.offset) << DescribeFailure(got);
  EXPECT_EQ(got.expected, want.expected) << DescribeFailure(got);
  EXPECT_EQ(got.got, want.got) << DescribeFailure(got);
  // Separates a code the radio sent from an engine code with the same number; `result` alone
  // cannot tell the two apart.
  EXPECT_EQ(got.FromRadio(), want.cause == FailureCause::kRadioError);
}

// The meaning of `expected` and `got` depends on the cause: byte counts for kNoAnswer, byte values
// for kWrongByte, kBadReply and kVerifyDiffers, announced lengths for kBadLength. For kRadioError
// `got` holds the radio's code.
INSTANTIATE_TEST_SUITE_P(
    Stages, SimulatedFailureDetailTest,
    ::testing::Values(
        DetailCase{"timeouts unreadable",
                   With([](RadioOptions& o) { o.port.failTimeoutRead = true; }), "115200",
                   [] { return FailureDetail(ERR_COMM, UpdateStep::kPortSetup, FailureCause::kSetupFailed); }},
        DetailCase{"silent radio", With([](RadioOptions& o) { o.silent = true; }), "115200",
                   [] {
                     return FailureDetail(ERR_NOT_DETECTED, UpdateStep::kRateMatch, FailureCause::kNotDetected);
                   }},
        DetailCase{"sync not answered", WithFault(Fault::Replace(ReplyPoint::kSync, {})), "115200",
                   [] {
                     // One byte was awaited and none came before the deadline.
                     FailureDetail d = FailureDetail(ERR_TIMEOUT, UpdateStep::kSync, FailureCause::kNoAnswer);
                     d.expected = 1;
                     d.got = 0;
                     return d;
                   }},
        DetailCase{"1000th program byte echoed wrongly",
                   WithFault(Fault::BadChecksum(ReplyPoint::kEcho, 2 + 999)), "115200",
                   [] {
                     FailureDetail d =
                         FailureDetail(ERR_COMM, UpdateStep::kBootUpload, FailureCause::kWrongByte);
                     // The offset counts program bytes only, from 0, so it is 999 although the
                     // fault sits at echo 1001. The bad echo is the sent byte plus one, and the
                     // cast wraps 0xFF to 0x00 as a byte on the line would.
                     const std::uint8_t sent = EmbeddedImages().boot[999];
                     d.offset = 999;
                     d.expected = sent;
                     d.got = static_cast<std::uint8_t>(sent + 1);
                     return d;
                   }},
        DetailCase{"device refused with the radio's code 0x90",
                   WithFault(Fault::Error(ReplyPoint::kDeviceSelect, 0x90)), "115200",
                   [] {
                     // 0x90 is the number of ERR_PORT_OPEN too. `result` holds that shared number,
                     // while the cause and `got` say that it came from the radio.
                     FailureDetail d =
                         FailureDetail(ERR_PORT_OPEN, UpdateStep::kDeviceSelect, FailureCause::kRadioError);
                     d.got = 0x90;
                     return d;
                   }},
        DetailCase{"no rate taken under Auto",
                   With([](RadioOptions& o) { o.acceptedRates.clear(); }), "Auto",
                   [] {
                     // A refused rate only moves "Auto" on to the next one, so the failure
                     // recorded is that of the last attempt.
                     FailureDetail d =
                         FailureDetail(0x24, UpdateStep::kRateRequest, FailureCause::kRadioError);
                     d.rate = 2400;  // the last one asked for
                     d.got = 0x24;
                     return d;
                   }},
        DetailCase{"rate answered with one byte that is no reply",
                   WithFault(Fault::Replace(ReplyPoint::kNewRate, {0x15})), "115200",
                   [] {
                     // The single byte 0x15 is not the acknowledge, so the engine goes on waiting
                     // for the rest of a longer reply until the deadline passes. That makes it a
                     // timeout and not a wrong byte.
                     FailureDetail d(ERR_TIMEOUT, UpdateStep::kRateRequest, FailureCause::kNoAnswer);
                     d.rate = 115200;
                     d.expected = 2;  // at least: the shortest reply that is not the acknowledge
                     d.got = 1;
                     return d;
                   }},
        DetailCase{"port refuses the chosen rate",
                   With([](RadioOptions& o) { o.port.refusedRates = {115200}; }), "115200",
                   [] {
                     // Here the computer's own port turns the rate down and not the radio, so the
                     // cause is kRateRefused and `got` keeps its default.
                     FailureDetail d =
                         FailureDetail(ERR_COMM, UpdateStep::kRateSelect, FailureCause::kRateRefused);
                     d.rate = 115200;
                     return d;
                   }},
        DetailCase{"fourth block refused with the radio's code 0x94",
                   WithFault(Fault::Error(ReplyPoint::kBlock, 0x94, 3)), "115200",
                   [] {
                     // The fault's last argument counts from 0, so 3 is the fourth block sent. Its
                     // address depends on which blocks of the image are blank and therefore has to
                     // be looked up.
                     FailureDetail d =
                         FailureDetail(ERR_VERIFY, UpdateStep::kProgramBlock, FailureCause::kRadioError);
                     d.address = NthSentBlock(3);
                     d.got = 0x94;
                     return d;
                   }},
        DetailCase{
            "status 4 wrong",
            WithFault(Fault::Replace(ReplyPoint::kProgramStatus, {0x5F, 0x02, 0x03, 0x00, 0x9C})),
            "115200",
            [] {
              // Byte 2 of the reply 5F 02 03 00 9C is the status, 3 where 4 was due. The checksum
              // adds up, so it is the status that gets reported.
              FailureDetail d = FailureDetail(ERR_COMM, UpdateStep::kStatusInquiry, FailureCause::kBadReply);
              d.offset = 2;
              d.expected = 4;
              d.got = 3;
              return d;
            }},
        DetailCase{"first read announces 127", WithFault(Fault::ReadLength(0, 127)), "115200",
                   [] {
                     FailureDetail d =
                         FailureDetail(ERR_COMM, UpdateStep::kReadBlock, FailureCause::kBadLength);
                     d.address = 0;
                     d.expected = 128;
                     d.got = 127;
                     return d;
                   }},
        DetailCase{"tenth read missing its last byte",
                   WithFault(Fault::Truncate(ReplyPoint::kRead, 9)), "115200",
                   [] {
                     // Reads run through the flash from 0 without gaps, so the tenth starts at 9 *
                     // 128 = 1152. The reply has 6 bytes around its 128 of data, and the truncated
                     // one lacks the last of its 134.
                     FailureDetail d =
                         FailureDetail(ERR_TIMEOUT, UpdateStep::kReadBlock, FailureCause::kNoAnswer);
                     d.address = 9 * 128;
                     d.expected = 134;  // the whole reply to a read of 128 bytes
                     d.got = 133;
                     return d;
                   }},
        DetailCase{"flash byte that does not hold",
                   With([](RadioOptions& o) { o.flashFlip = sim::FlashFlip{0x1C07F, 0x01}; }),
                   "115200", [] {
                     // The address names the start of the block and the offset the byte in it:
                     // 0x1C000 + 0x7F = 0x1C07F. `got` is the written byte with the flipped bit.
                     FailureDetail d =
                         FailureDetail(ERR_VERIFY, UpdateStep::kVerifyCompare, FailureCause::kVerifyDiffers);
                     const std::uint8_t written = EmbeddedImages().firmware[0x1C07F];
                     d.address = 0x1C000;
                     d.offset = 0x7F;
                     d.expected = written;
                     d.got = static_cast<std::uint8_t>(written ^ 0x01);
                     return d;
                   }}));

// `linkRate` is the rate at which the radio was first matched, and `workingRate` the one both
// sides moved to afterwards. The default suits rows whose radio answers the match at 9600.
struct Success {
  const char* name;
  std::function<void(RadioOptions&)> shape;
  const char* rate;
  std::uint32_t workingRate;
  std::uint32_t linkRate = 9600;
};
void PrintTo(const Success& s, std::ostream* os) {
  *os << s.name;
}

class SimulatedUpdateTest : public InProcessUpdate,
                            public ::testing::WithParamInterface<Success> {};

// Checks the rates from both ends, the simulated line and the engine, so that an engine reporting
// something other than what it set is noticed.
TEST_P(SimulatedUpdateTest, WritesTheImageIntoTheRadio) {
  const Success& s = GetParam();
  RadioOptions options;
  s.shape(options);
  Build(options);
  EXPECT_EQ(Run(s.rate), (PostedMessage{WM_UPDATE_DONE, 0, 0}));
  ExpectTidyEnd(true);
  EXPECT_EQ(DescribeFailure(last), "") << "a success names no failure";
  EXPECT_EQ(radio->LineRate(), s.workingRate);
  // The engine tells the rates it settled on itself, "Auto" after its fallbacks.
  EXPECT_EQ(workingRate, s.workingRate);
  EXPECT_EQ(linkRate, s.linkRate);
  // EXPECT_TRUE around ==, because EXPECT_EQ would print both images on a mismatch.
  EXPECT_TRUE(radio->Radio().Flash() == ImageBytes()) << "flash differs from the image";
  // The verify reads the whole 262144 bytes once, one programming unit at a time: 2048 reads for a
  // unit of 128, 1024 for 256.
  EXPECT_EQ(radio->Radio().ReadsAnswered(), 262144u / options.unit);
}

// In the second row "Auto" has 115200 and 57600 refused and stops at 38400, never getting down to
// 2400. In the third the match succeeds only at 2400, yet the update runs at the 9600 asked for:
// the two rates are independent.
INSTANTIATE_TEST_SUITE_P(
    Radios, SimulatedUpdateTest,
    ::testing::Values(Success{"healthy radio", With([](RadioOptions&) {}), "115200", 115200},
                      Success{"Auto, radio takes only 38400 and 2400", With([](RadioOptions& o) {
                                o.acceptedRates = {38400, 2400};
                              }),
                              "Auto", 38400},
                      Success{"matches only at 2400 after many zeros", With([](RadioOptions& o) {
                                o.matchRates = {2400};
                                o.zerosToMatch = 25;
                              }),
                              "9600", 9600, 2400},
                      Success{"unit 256", With([](RadioOptions& o) { o.unit = 256; }), "57600",
                              57600}));

// `byteInStage` counts the writes of that stage from 0, so 700 stands for the 701st.
struct CancelPoint {
  const char* name;
  Stage stage;
  std::size_t byteInStage;
};
void PrintTo(const CancelPoint& c, std::ostream* os) {
  *os << c.name;
}

class SimulatedCancelTest : public InProcessUpdate,
                            public ::testing::WithParamInterface<CancelPoint> {};

TEST_P(SimulatedCancelTest, StopsAfterTheByteBeingWritten) {
  const CancelPoint& c = GetParam();
  Build(RadioOptions{});
  std::size_t inStage = 0;
  std::size_t lastWrite = 0;
  // Runs just before each byte goes out. The counter moves only in the chosen stage, and the ==
  // holds once, so one cancel is requested. The byte about to be written still goes out, hence
  // `written` + 1 as the expected total. The locals are captured by reference, which works because
  // Run joins the worker before they are read or go out of scope.
  line->beforeWrite = [&](Stage stage, std::size_t written) {
    if (stage == c.stage && inStage++ == c.byteInStage) {
      engine->RequestCancel();
      lastWrite = written + 1;
    }
  };
  EXPECT_EQ(Run("115200"), (PostedMessage{WM_UPDATE_FAILED, ERR_CANCELLED, 0}));
  // One byte more would mean the engine went on after the cancel, one less that it dropped the
  // byte in hand.
  EXPECT_EQ(line->Written(), lastWrite);
  ExpectTidyEnd(true);
}

// The points lie in the rate match, the boot upload, the programming and the verify, since each
// waits and writes in its own way and has to notice the cancel itself.
INSTANTIATE_TEST_SUITE_P(
    Points, SimulatedCancelTest,
    ::testing::Values(CancelPoint{"link-up, rate match", Stage::kMatching, 0},
                      CancelPoint{"link-up, boot upload", Stage::kBootUpload, 700},
                      CancelPoint{"transfer, mid-block", Stage::kProgramming, 5000},
                      CancelPoint{"verify", Stage::kVerify, 100}));

// The owner's side with real time: deadlines measured by ThreadedNotify.
class Completion : public NotifyHandler {
 public:
  // The callback is a std::function because the engine it signals belongs to the test, which
  // passes a lambda that looks the engine up at each deadline.
  explicit Completion(std::function<void()> onReadDeadline) : onReadDeadline_(onReadDeadline) {}
  void OnTimer(unsigned id) override {
    if (id == TIMER_READ) onReadDeadline_();
  }
  // Called from the notifying side while the test thread may be inside Wait or Count, so the list
  // is touched only under the lock.
  void OnMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override {
    std::lock_guard lock(mutex_);
    messages_.push_back({message, wParam, lParam});
    arrived_.notify_all();
  }
  // The predicate covers a message that came before the wait began, and spurious wake-ups. The
  // message stays in the list so that Count still sees it. After 120 seconds the result is
  // nullopt, which equals no PostedMessage, so the caller's comparison fails instead of blocking
  // for good.
  std::optional<PostedMessage> Wait() {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, 120s, [&] { return !messages_.empty(); })) return std::nullopt;
    return messages_.front();
  }
  std::size_t Count() const {
    std::lock_guard lock(mutex_);
    return messages_.size();
  }

 private:
  std::function<void()> onReadDeadline_;
  // Mutable so that the const Count can lock it.
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<PostedMessage> messages_;
};

class NoPauses final : public Sleeper {
 public:
  // Skips the engine's deliberate pauses only. The read deadlines do not pass through the Sleeper
  // and keep their real length.
  void Sleep(std::chrono::milliseconds) override {}
};

// Real deadlines, measured by ThreadedNotify: a reply that comes late but within
// its deadline is taken, and the whole update succeeds.
TEST(RealTimeRadioTest, LateReplyWithinItsDeadlineIsTaken) {
  RadioOptions options;
  // The reply to the device selection comes 600 ms late, which is still inside the engine's
  // deadline for it.
  options.faults.push_back(Fault::Delay(ReplyPoint::kDeviceSelect, 600ms));
  sim::SimSerialDriver radio(options, "COM1");
  NoPauses noPauses;
  RecordingAwakeKeeper awake;
  auto engine = std::make_unique<CFlashWriter>(radio, noPauses, awake);
  // Holds `engine` by reference and follows it at each deadline, so deadlines may arrive only
  // while the engine exists.
  Completion completion([&] { engine->SignalTimeout(); });
  {
    ThreadedNotify notify(completion);
    ASSERT_EQ(engine->Start(&notify, "COM1", "115200", 0), 1);
    EXPECT_EQ(completion.Wait(), (PostedMessage{WM_UPDATE_DONE, 0, 0}));
    engine.reset();  // joins the worker before the notification goes
  }
  // Counted after both the worker and the notification are gone, so a late second message would
  // show.
  EXPECT_EQ(completion.Count(), 1u);
  // Without this the test would also pass if the delay had never been applied.
  EXPECT_TRUE(radio.Radio().FaultFired());
  EXPECT_TRUE(radio.Violations().empty()) << Texts(radio.Violations());
  EXPECT_FALSE(radio.IsOpen());
}

#ifndef _WIN32
// The real serial driver on a pseudo-terminal, paced as selkin-flash paces it:
// a terminal write returns before the byte has had its time on a line, and the
// rate match looks for the radio's answer right after each burst. A programming
// unit of 1024 and an image of a few written blocks keep the paced run short.
TEST(PseudoTerminalUpdateTest, FullUpdateThroughThePosixDriver) {
  RadioOptions options;
  options.unit = 1024;
  sim::PtyRadioServer server(options);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  // The engine opens "COM1" as usual and this maps the name to the terminal's path. The path is
  // asked for at the time of opening, after Start has created the terminal.
  PosixSerialDriver driver([&](const char* name) {
    return std::string(name) == "COM1" ? server.DevicePath() : std::string();
  });
  TransmitPacer line(driver);
  TestImages images;
  // One byte each in the first, a middle and the very last unit: with 1024-byte units those are
  // the blocks at 0x00000, 0x1C000 and 0x3FC00. 0x3FFFF is the last address of the 262144-byte
  // image, so both ends are covered.
  images.Set(0x0000, 0x00).Set(0x1C07F, 0x5A).Set(0x3FFFF, 0x01);
  NoPauses noPauses;
  RecordingAwakeKeeper awake;
  // The engine gets a view of the images, so `images` has to outlive it; being declared earlier,
  // it does.
  auto engine = std::make_unique<CFlashWriter>(line, noPauses, images.View(), awake);
  Completion completion([&] { engine->SignalTimeout(); });
  {
    ThreadedNotify notify(completion);
    ASSERT_EQ(engine->Start(&notify, "COM1", "Auto", kAllRates), 1);
    EXPECT_EQ(completion.Wait(), (PostedMessage{WM_UPDATE_DONE, 0, 0}));
    engine.reset();
  }
  // The server notices the end of the session on its own side, some time after the engine has
  // reported success. The ASSERT also keeps front() below from being called on an empty list.
  ASSERT_TRUE(server.WaitForSessions(1, 30s));
  const sim::PtyRadioServer::SessionSummary session = server.Sessions().front();
  EXPECT_TRUE(session.violations.empty()) << Texts(session.violations);
  EXPECT_EQ(session.bytesAfterFailure, 0u);
  // The update ends with the verify, so a session that stopped in an earlier stage would show here
  // even if the engine had reported success.
  EXPECT_EQ(session.finalStage, Stage::kVerify);
  EXPECT_TRUE(server.Flash() == images.firmware) << "flash differs from the image";
  server.Stop();
}
#endif

}  // namespace
}  // namespace selkin::test
