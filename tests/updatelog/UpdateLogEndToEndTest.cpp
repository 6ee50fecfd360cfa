// Whole updates by the real engine against the in-process simulated radio,
// their bytes fed into the log by its decorator on the worker, their phases
// taken as a front end takes them, and their logs written by the writer's thread.

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "engine/FlashWriter.h"
#include "serial/PortTables.h"
#include "sim/SimSerialDriver.h"
#include "support/EventLog.h"
#include "support/FakeSleeper.h"
#include "support/RecordingNotify.h"
#include "support/SimOnVirtualTime.h"
#include "updatelog/LogFeedingDriver.h"
#include "updatelog/UpdateLogWriter.h"
#include "updatelog/UpdateRecorder.h"

namespace selkin::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sim::Fault;
using sim::RadioOptions;
using sim::ReplyPoint;
using sim::Stage;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Passed to the engine's Start as one bit mask. The rate the tests ask for, 115200, is among them.
constexpr std::uint32_t kAllRates =
    BAUD_115200 | BAUD_57600 | BAUD_38400 | BAUD_19200 | BAUD_9600 | BAUD_4800 | BAUD_2400;

// One radio with its engine, as a front end wires a port: the log's decorator
// between the engine and the line feeds the recorder from the worker thread.
struct Station {
  // The label and the bench flag reach only the recorder, and so only the log; the radio and the
  // engine use "COM1" whatever the label says. The handlers set below capture this, so a Station
  // must stay where it was built.
  Station(RadioOptions options, const std::string& label, bool bench)
      : radio(std::move(options), "COM1"),
        line(radio, time),
        recorder(UpdateLogStart{"selkin-flash 1.07", "stand-in data, SHA-256 test",
                                LogPort{label, "/dev/pts/9", "", "", "", "", -1}, bench, "115200"}),
        feeder(line, recorder),
        engine(feeder, sleeper) {
    // Virtual time drives both timers: the read timer becomes the engine's timeout, and the
    // progress timer samples the phase as a window's timer would.
    time.SetTickHandler([this](unsigned id) {
      if (id == TIMER_READ) engine.SignalTimeout();
      if (id == TIMER_PROGRESS) ObservePhase();
    });
    // Cancelling ends an update that the line reports as stuck, so that Finish gets its message.
    line.onStuck = [this] { engine.RequestCancel(); };
    line.beforeWrite = [this](Stage stage, std::size_t written) {
      // The phase is sampled before the test's hook runs, so a hook that cancels the update still
      // leaves the phase it struck in the log. Sampling at each write also catches a phase in
      // which no progress tick falls.
      ObservePhase();
      if (atWrite) atWrite(stage, written);
    };
  }

  void ObservePhase() {
    std::uint32_t position = 0;
    std::uint32_t maximum = 0;
    std::int16_t phase = 0;
    // A return of 0 means there is no progress to read, and the zeros above must then not be taken
    // for a phase. The position and the maximum are fetched only because the call hands out all
    // three.
    if (engine.GetProgress(&position, &maximum, &phase) != 0) recorder.ObservePhase(phase);
  }

  // ASSERT_EQ returns from the function it stands in, so it needs one that returns void; that is
  // why starting is a step of its own and not part of the constructor.
  void Start() { ASSERT_EQ(engine.Start(&notify, "COM1", "115200", kAllRates), 1); }

  // Waits for the completion message and hands the record to `writer`.
  LogTicket Finish(UpdateLogWriter& writer, const LogDestination& destination) {
    const std::optional<PostedMessage> message = notify.WaitForMessage();
    EXPECT_TRUE(message.has_value());
    // The completion message carries the result code in wParam. Without a message the result is
    // -1, which matches no code the tests expect.
    result = message ? static_cast<int>(message->wParam) : -1;
    // One last look before the record is closed, for a phase that began after the last tick or
    // write.
    ObservePhase();
    return writer.Submit(recorder.Finish(result, engine.GetFailureDetail()), destination);
  }

  // Members are built in this order and destroyed in reverse. Time comes first because the
  // notifier, the sleeper and the line take it; the engine comes after the feeder, the sleeper and
  // the notifier it is given, so it goes before them.
  VirtualTime time;
  EventLog log;
  RecordingNotify notify{time, log};
  FakeSleeper sleeper{time};
  sim::SimSerialDriver radio;
  SimOnVirtualTime line;
  UpdateRecorder recorder;
  LogFeedingDriver feeder;
  CFlashWriter engine;
  // A test's own step before each write, given the stage and the count written. It is empty unless
  // set, and must be set before Start, since the update's writes call it.
  std::function<void(Stage, std::size_t)> atWrite;
  int result = -1;
};

// What a test looks at once the station and the writer of a run are gone. The text stays empty
// when no outcome arrived.
struct Logged {
  int result = -1;
  LogOutcome outcome;
  std::string text;
};

class UpdateLogEndToEndTest : public ::testing::Test {
 protected:
  // Runs one update from start to written log. The shape function gets the station before Start,
  // so its hooks are in place for the first write. Waiting on the ticket before reading means the
  // file is complete when it is opened.
  Logged Run(RadioOptions options, std::function<void(Station&)> shape = {}) {
    Station station(std::move(options), "COM1", false);
    if (shape) shape(station);
    station.Start();
    UpdateLogWriter writer;
    const std::optional<LogOutcome> outcome =
        station.Finish(writer, LogDestination::Folder(temp.path())).Wait(60s);
    Logged logged;
    logged.result = station.result;
    EXPECT_TRUE(outcome.has_value());
    // This function returns a value, so a fatal assertion cannot be used here; the early return
    // keeps the empty optional from being read.
    if (!outcome) return logged;
    logged.outcome = *outcome;
    EXPECT_EQ(outcome->kind, LogOutcome::Kind::kWritten) << outcome->failure;
    logged.text = ReadWhole(outcome->path);
    return logged;
  }

  // The trace section's lines, without their indent.
  static std::vector<std::string> TraceLines(const std::string& text) {
    std::vector<std::string> lines;
    // The leading newline ties the match to the start of a line, so the word inside another line
    // does not count.
    const std::size_t at = text.find("\nTrace: ");
    if (at == std::string::npos) return lines;
    std::size_t from = text.find('\n', at + 1) + 1;
    while (from < text.size()) {
      const std::size_t end = text.find('\n', from);
      // Each line has an indent of two: for "  close" with from at 0 and end at 7, substr(2, 5)
      // gives "close". The loop runs to the end of the text, so it relies on the trace being the
      // last section and on every line ending in a newline.
      lines.push_back(text.substr(from + 2, end - from - 2));
      from = end + 1;
    }
    return lines;
  }

  // The section runs from its heading to the blank line after it, so the newline of its last phase
  // is cut off too.
  static std::string Phases(const std::string& text) {
    const std::size_t from = text.find("Phases:\n");
    const std::size_t to = text.find("\n\n", from);
    return text.substr(from, to - from);
  }

  // The phase lines, without their indent.
  static std::vector<std::string> PhaseLines(const std::string& text) {
    std::vector<std::string> lines;
    // Puts back the newline that Phases cut, so that the loop finds an end for the last line as
    // well.
    const std::string phases = Phases(text) + "\n";
    std::size_t from = phases.find('\n') + 1;
    while (from < phases.size()) {
      const std::size_t end = phases.find('\n', from);
      lines.push_back(phases.substr(from + 2, end - from - 2));
      from = end + 1;
    }
    return lines;
  }

  TempFolder temp;
};

TEST_F(UpdateLogEndToEndTest, AfterASuccess) {
  const Logged logged = Run({});
  ASSERT_EQ(logged.result, 0);
  EXPECT_THAT(logged.text, HasSubstr("Tool:           selkin-flash 1.07\n"));
  EXPECT_THAT(logged.text, HasSubstr("Image:          stand-in data, SHA-256 test\n"));
#ifdef _WIN32
  EXPECT_THAT(logged.text, HasSubstr("\nSystem:         Windows "));
#else
  EXPECT_THAT(logged.text, HasSubstr("\nSystem:         Linux "));
#endif
  EXPECT_THAT(logged.text, HasSubstr("Port:           COM1\nDevice:         /dev/pts/9\n"));
  EXPECT_THAT(logged.text, HasSubstr("Rate asked for: 115200\nRate used:      115200 bit/s\n"));
  const std::vector<std::string> phases = PhaseLines(logged.text);
  ASSERT_EQ(phases.size(), 3u);
  const char* const texts[] = {"Preparing to transfer the firmware...",
                               "Transferring the firmware...", "Verifying the firmware..."};
  // Only the form of the times is checked, as the moments and lengths depend on the run.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_THAT(phases[i], StartsWith(texts[i]));
    EXPECT_THAT(phases[i], HasSubstr(" from "));
    EXPECT_THAT(phases[i], EndsWith(" s"));
  }
  EXPECT_THAT(logged.text, HasSubstr("Outcome:        succeeded\n"
                                     "                Completed!  The firmware has been updated.\n"
                                     "Result code:    0x00 (0)\n"));
  EXPECT_THAT(logged.text, Not(HasSubstr("Trace")));
}

struct PhaseFailure {
  const char* name;
  RadioOptions options;
  int result;
  // Phases count from the first: with 2, the first two texts must be in the log and the third must
  // not.
  int phasesSeen;
  const char* where;     // in the line that tells where it failed
  const char* codeLine;  // the result code line's value
  const char* lastRx;    // the radio's last answer, in the trace
};
// GoogleTest finds this through the type's namespace and prints the row's name when a test fails,
// instead of its bytes.
void PrintTo(const PhaseFailure& c, std::ostream* os) {
  *os << c.name;
}

RadioOptions WithFault(Fault fault) {
  RadioOptions options;
  options.faults.push_back(std::move(fault));
  return options;
}
// An error in flash that only the verify phase can show: programming goes through, and the
// comparison then differs.
RadioOptions WithFlip(std::uint32_t address) {
  RadioOptions options;
  options.flashFlip = sim::FlashFlip{address, 0x01};
  return options;
}

// Joins the fixture's Run and its text helpers with one row of the table below.
class UpdateLogPhaseFailureTest : public UpdateLogEndToEndTest,
                                  public ::testing::WithParamInterface<PhaseFailure> {};

// A failure in each phase: the phases up to it, the window's words, where it
// failed, its code, and the trace's last 200 lines ending with the radio's
// answer and the port given back.
TEST_P(UpdateLogPhaseFailureTest, AfterAFailure) {
  const PhaseFailure& c = GetParam();
  const Logged logged = Run(c.options);
  ASSERT_EQ(logged.result, c.result);
  const char* const phaseTexts[] = {"Preparing to", "Transferring", "Verifying"};
  for (int phase = 0; phase < 3; ++phase) {
    EXPECT_EQ(Phases(logged.text).find(phaseTexts[phase]) != std::string::npos,
              phase < c.phasesSeen)
        << phaseTexts[phase];
  }
  EXPECT_THAT(logged.text, HasSubstr("Outcome:        failed\n"));
  EXPECT_THAT(logged.text, HasSubstr("\n                Failed while " + std::string(c.where)));
  EXPECT_THAT(logged.text, HasSubstr(std::string("Result code:    ") + c.codeLine + "\n"));
  EXPECT_THAT(logged.text, HasSubstr("\nTrace: the last 200 of "));
  EXPECT_THAT(logged.text, HasSubstr(" lines, up to the end of the update\n"));
  const std::vector<std::string> trace = TraceLines(logged.text);
  // The ring holds 200 lines, so every row, even the one that fails while preparing, must have
  // pushed at least that many. Being fatal, this check also guards the indexing from the end
  // below.
  ASSERT_EQ(trace.size(), 200u);
  EXPECT_THAT(trace.back(), HasSubstr("] close"));
  EXPECT_THAT(trace[trace.size() - 2], HasSubstr("] restore timeouts"));
  EXPECT_THAT(trace[trace.size() - 3], HasSubstr(c.lastRx));
}

// The codes 0x21 and 0x2A come from the radio and are told as such. ERR_VERIFY is the engine's
// own, and because the test adds a newline after the value, that row also proves that no such
// remark follows it. The flipped address 0x1C07F lies 0x7F into the block at 0x1C000, which is the
// address the log must name.
INSTANTIATE_TEST_SUITE_P(
    Phases, UpdateLogPhaseFailureTest,
    ::testing::Values(
        PhaseFailure{"prepare", WithFault(Fault::Error(ReplyPoint::kDeviceSelect, 0x21)), 0x21, 1,
                     "selecting the device", "0x21 (33), sent by the radio", "] RX 21"},
        PhaseFailure{"transfer", WithFault(Fault::Error(ReplyPoint::kBlock, 0x2A, 3)), 0x2A, 2,
                     "programming the block at 0x", "0x2A (42), sent by the radio", "] RX 2A"},
        PhaseFailure{"verify", WithFlip(0x1C07F), ERR_VERIFY, 3,
                     "comparing the block at 0x0001C000", "0x94 (148)", "] RX "}),
    [](const ::testing::TestParamInfo<PhaseFailure>& row) { return std::string(row.param.name); });

TEST_F(UpdateLogEndToEndTest, AfterACancel) {
  const Logged logged = Run({}, [](Station& station) {
    // The hook lives in the station it refers to, so the reference stays valid. Cancelling from a
    // programming write places the cancel in the transfer phase on every run, without relying on
    // timing.
    station.atWrite = [&station](Stage stage, std::size_t) {
      if (stage == Stage::kProgramming) station.engine.RequestCancel();
    };
  });
  ASSERT_EQ(logged.result, ERR_CANCELLED);
  EXPECT_THAT(Phases(logged.text), HasSubstr("Transferring the firmware..."));
  EXPECT_THAT(Phases(logged.text), Not(HasSubstr("Verifying")));
  EXPECT_THAT(logged.text,
              HasSubstr("Outcome:        cancelled\n"
                        "                Failed!  The firmware has not been updated.\n"));
  EXPECT_THAT(logged.text, HasSubstr(": the update was cancelled.\n"));
  // The newline straight after the number shows that the code is not put down to the radio.
  EXPECT_THAT(logged.text, HasSubstr("Result code:    0x92 (146)\n"));
  EXPECT_THAT(TraceLines(logged.text).back(), HasSubstr("] close"));
}

// A bench: every radio's update writes a file of its own, named with its port.
TEST_F(UpdateLogEndToEndTest, AfterABench) {
  const std::vector<std::string> labels = {"/dev/ttyUSB0", "/dev/ttyUSB1", "COM7"};
  // Held by pointer because each station's handlers capture its address, which a growing vector of
  // plain stations would change.
  std::vector<std::unique_ptr<Station>> stations;
  stations.push_back(std::make_unique<Station>(RadioOptions{}, labels[0], true));
  stations.push_back(std::make_unique<Station>(WithFault(Fault::Error(ReplyPoint::kBlock, 0x2A, 3)),
                                               labels[1], true));
  stations.push_back(std::make_unique<Station>(RadioOptions{}, labels[2], true));
  // All three start before any is finished, so their updates can overlap while each feeds its own
  // recorder.
  for (auto& station : stations) station->Start();
  UpdateLogWriter writer;
  std::vector<LogTicket> tickets;
  for (auto& station : stations) {
    tickets.push_back(station->Finish(writer, LogDestination::Folder(temp.path())));
  }
  std::vector<std::string> suffixes;
  for (std::size_t i = 0; i < stations.size(); ++i) {
    const std::optional<LogOutcome> outcome = tickets[i].Wait(60s);
    ASSERT_TRUE(outcome.has_value());
    ASSERT_EQ(outcome->kind, LogOutcome::Kind::kWritten) << outcome->failure;
    EXPECT_EQ(outcome->path.parent_path(), temp.path());
    const std::string name = outcome->path.filename().string();
    // The name opens with the start time, 19 characters as in 2027-01-05_14-03-22, which changes
    // from run to run. What is left is the port, without the folder part of its path.
    suffixes.push_back(name.substr(19));
    const std::string text = ReadWhole(outcome->path);
    EXPECT_THAT(text, HasSubstr("Port:           " + labels[i] + "\n"));
    // Only the middle radio has a fault, so its failure must show in its own log and in neither
    // neighbour's.
    EXPECT_THAT(text,
                HasSubstr(i == 1 ? "Outcome:        failed\n" : "Outcome:        succeeded\n"));
  }
  EXPECT_THAT(suffixes, ::testing::ElementsAre("_ttyUSB0.log", "_ttyUSB1.log", "_COM7.log"));
  // Three entries and no more: nothing else may be left in the folder beside the logs.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 3);
}

// A log folder that cannot be written leaves the update as it was: it succeeds,
// and the front end has one sentence to say.
TEST_F(UpdateLogEndToEndTest, AnUnwritableFolderFailsNoUpdate) {
  // A plain file in the middle of the path stops the folder from being made for any user, which
  // permissions alone would not do for root.
  WriteWhole(temp.path() / "file", "");
  // One writer serves both updates, because it is the writer that remembers whether the failure
  // has been told.
  UpdateLogWriter writer;
  for (int update = 0; update < 2; ++update) {
    Station station({}, "COM1", false);
    station.Start();
    const std::optional<LogOutcome> outcome =
        station.Finish(writer, LogDestination::Folder(temp.path() / "file" / "logs")).Wait(60s);
    EXPECT_EQ(station.result, 0);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->kind, LogOutcome::Kind::kNotWritten);
    const std::optional<std::string> notice = writer.TakeFailureNotice();
    EXPECT_EQ(notice.has_value(), update == 0) << "said once, however many logs fail";
    if (notice) {
      EXPECT_THAT(*notice, HasSubstr("is not a folder"));
    }
  }
}

}  // namespace
}  // namespace selkin::test
