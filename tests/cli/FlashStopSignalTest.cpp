// Stop signals (Ctrl-C, a polite kill) at moments of an update where one is
// easily lost: as it begins, over its last second and just after the port is
// given back. Whenever it comes, the program ends soon after, with the cancel's
// status, or the success's when the verify had already succeeded, and the port
// is free again.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FlashChild.h"
#include "engine/FirmwareImages.h"
#include "engine/ResultCodes.h"
#include "serial/PosixSerialDriver.h"
#include "sim/PtyRadioServer.h"
#include "sim/RadioOptions.h"

namespace selkin {
namespace {

using namespace std::chrono_literals;

// What a case's moment is counted from, as the radio sees it.
enum class From {
  kFirstByte,      // the update's first byte: it has just begun
  kLastRead,       // the verify's last read: the update's last second begins
  kPortGivenBack,  // the program closed the port: the update is over
};

struct StopCase {
  From from;
  std::chrono::milliseconds after;
  int signal;
};

// The radio holds its answer to the verify's last read back this long; the
// update then pauses 500 ms before it gives the port back. So the moments up to
// about a second after the radio took that read cover the update's last second:
// a cancel of the last read, then a stop while the verify has succeeded.
constexpr std::chrono::milliseconds kLastAnswerHeld{500};

// Only a hang detector: a stop ends the program well within it.
constexpr std::chrono::milliseconds kEndsWithin{2000};
// How long a whole update may take on a slow machine, to reach a moment.
constexpr std::chrono::seconds kUpdateLimit{180};

struct CaseResult {
  bool reached = false;  // the moment came and the signal was sent
  bool ended = false;    // the program ended within kEndsWithin
  ProgramRun run;
  bool sessionEnded = false;
  bool portFree = false;
  bool flashWritten = false;
};

bool WaitForRadio(const sim::PtyRadioServer& radio, From from) {
  const auto limit = std::chrono::steady_clock::now() + kUpdateLimit;
  if (from == From::kPortGivenBack) return radio.WaitForSessions(1, kUpdateLimit);
  const auto lastRead = static_cast<std::uint32_t>(kFirmwareImageSize / sim::RadioOptions{}.unit);
  while (std::chrono::steady_clock::now() < limit) {
    const auto session = radio.CurrentSession();
    if (from == From::kFirstByte ? session.bytesReceived > 0 : session.readsAnswered >= lastRead) {
      return true;
    }
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

CaseResult RunCase(const StopCase& c) {
  CaseResult result;
  sim::RadioOptions options;
  const auto reads = static_cast<std::uint32_t>(kFirmwareImageSize / options.unit);
  options.faults.push_back(sim::Fault::Delay(sim::ReplyPoint::kRead, kLastAnswerHeld, reads - 1));
  sim::PtyRadioServer radio(options);
  if (!radio.Start(nullptr)) return result;
  const std::string path = radio.DevicePath();

  FlashProcess process({"--port", path, "--rate", "115200", "--yes"});
  if (!process.started() || !WaitForRadio(radio, c.from)) return result;
  std::this_thread::sleep_for(c.after);
  process.Signal(c.signal);
  result.reached = true;
  result.ended = process.ExitsWithin(kEndsWithin);
  result.run = process.Finish();

  result.sessionEnded = radio.WaitForSessions(1, 10s);
  PosixSerialDriver again([&path](const char*) { return path; });
  const PortHandle port = again.OpenPort("COM1", false);
  result.portFree = port != INVALID_HANDLE_VALUE;
  if (result.portFree) again.ClosePort(port);
  const auto& image = EmbeddedImages().firmware;
  result.flashWritten = radio.Flash() == std::vector<std::uint8_t>(image.begin(), image.end());
  radio.Stop();
  return result;
}

std::string Describe(const StopCase& c) {
  const char* from = c.from == From::kFirstByte  ? "the first byte"
                     : c.from == From::kLastRead ? "the last read"
                                                 : "the port given back";
  return std::string(strsignal(c.signal)) + " " + std::to_string(c.after.count()) + " ms after " +
         from;
}

// The cases run side by side, each with a radio of its own: an update takes
// some twenty seconds however little the machine has to do.
TEST(FlashStopSignalTest, AStopAtAnyMomentEndsTheProgramSoonWithThePortFree) {
  const std::vector<StopCase> cases = {
      {From::kFirstByte, 0ms, SIGTERM},      {From::kFirstByte, 150ms, SIGINT},
      {From::kLastRead, 0ms, SIGINT},        {From::kLastRead, 250ms, SIGTERM},
      {From::kLastRead, 500ms, SIGINT},      {From::kLastRead, 700ms, SIGTERM},
      {From::kLastRead, 900ms, SIGINT},      {From::kLastRead, 1100ms, SIGTERM},
      {From::kPortGivenBack, 0ms, SIGINT},   {From::kPortGivenBack, 50ms, SIGTERM},
      {From::kPortGivenBack, 100ms, SIGINT},
  };
  std::vector<CaseResult> results(cases.size());
  std::vector<std::thread> runs;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    runs.emplace_back([&, i] { results[i] = RunCase(cases[i]); });
  }
  for (std::thread& t : runs) t.join();

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const StopCase& c = cases[i];
    const CaseResult& r = results[i];
    SCOPED_TRACE(Describe(c));
    ASSERT_TRUE(r.reached) << "the update did not get there";
    EXPECT_TRUE(r.ended) << "the program did not end within " << kEndsWithin.count() << " ms";
    const ProgramRun& run = r.run;
    if (c.from == From::kFirstByte) {
      EXPECT_EQ(run.exitStatus, ERR_CANCELLED) << run.err;
    } else if (c.from == From::kPortGivenBack) {
      EXPECT_EQ(run.exitStatus, 0) << run.err;
    }
    if (run.exitStatus == 0) {
      // A success only where the verify had succeeded, and said so.
      EXPECT_TRUE(r.flashWritten);
      EXPECT_TRUE(Contains(run.out, "Completed!  The firmware has been updated.\n")) << run.out;
    } else {
      EXPECT_EQ(run.exitStatus, ERR_CANCELLED) << run.err;
      EXPECT_TRUE(Contains(run.err, "Failed!  The firmware has not been updated.\n")) << run.err;
    }
    EXPECT_TRUE(r.sessionEnded) << "the radio never saw the port closed";
    EXPECT_TRUE(r.portFree) << "the port is still held";
  }
}

// Starts the program with `signals` ignored, as nohup, `trap '' HUP` or a
// shell's background job leave them; an ignored signal stays ignored across
// exec. Only this thread spawns.
class IgnoredFor {
 public:
  explicit IgnoredFor(const std::vector<int>& signals) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (const int signal : signals) {
      struct sigaction before {};
      if (sigaction(signal, &ignore, &before) == 0) restore_.push_back({signal, before});
    }
  }
  ~IgnoredFor() {
    for (const auto& [signal, before] : restore_) sigaction(signal, &before, nullptr);
  }
  IgnoredFor(const IgnoredFor&) = delete;
  IgnoredFor& operator=(const IgnoredFor&) = delete;

 private:
  std::vector<std::pair<int, struct sigaction>> restore_;
};

// A stop sent as the program starts, while it has them blocked as its parent
// left them (a parent that takes its own signals through signalfd), waits for
// the update and is taken as its cancel. Caught but never unblocked, it would
// let the update run on.
TEST(FlashStopSignalTest, AStopThatComesBlockedAtTheStartIsTakenAsTheCancel) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    sim::PtyRadioServer radio(sim::RadioOptions{});
    ASSERT_TRUE(radio.Start(nullptr));
    const std::string path = radio.DevicePath();
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, signal);
    FlashProcess process({"--port", path, "--rate", "115200", "--yes"}, Stdio{}, &blocked);
    ASSERT_TRUE(process.started());
    process.Signal(signal);

    // Only a hang detector, which also covers the program's start: the update
    // itself would take some twenty seconds.
    EXPECT_TRUE(process.ExitsWithin(10s)) << "the stop was not taken";
    const ProgramRun run = process.Finish();
    EXPECT_EQ(run.exitStatus, ERR_CANCELLED) << run.err;
    EXPECT_TRUE(Contains(run.err, "Failed!  The firmware has not been updated.\n")) << run.err;
    PosixSerialDriver again([&path](const char*) { return path; });
    const PortHandle port = again.OpenPort("COM1", false);
    EXPECT_NE(port, INVALID_HANDLE_VALUE) << "the port is still held";
    if (port != INVALID_HANDLE_VALUE) again.ClosePort(port);
    radio.Stop();
  }
}

// A stop signal the program started with ignored stays ignored: an owner who
// starts the update under nohup over ssh says "don't stop on a hang-up", and a
// background job of a script ignores Ctrl-C on purpose. Sent as the update
// begins and again in its verify, they leave it to its end, verified; also SIGINT
// ignored and blocked at once, whose pending one is dropped, not taken.
TEST(FlashStopSignalTest, AStopSignalIgnoredAtTheStartStaysIgnored) {
  sim::PtyRadioServer radio(sim::RadioOptions{});
  ASSERT_TRUE(radio.Start(nullptr));
  const std::string path = radio.DevicePath();
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  std::optional<FlashProcess> process;
  {
    const IgnoredFor ignored({SIGHUP, SIGINT, SIGTERM});
    process.emplace(std::vector<std::string>{"--port", path, "--rate", "115200", "--yes"}, Stdio{},
                    &blocked);
  }
  ASSERT_TRUE(process->started());
  for (const int signal : {SIGINT, SIGHUP, SIGTERM}) process->Signal(signal);
  ASSERT_TRUE(WaitForRadio(radio, From::kFirstByte));
  for (const int signal : {SIGHUP, SIGINT, SIGTERM}) process->Signal(signal);
  const auto limit = std::chrono::steady_clock::now() + kUpdateLimit;
  while (radio.CurrentSession().readsAnswered == 0 && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(10ms);
  }
  for (const int signal : {SIGHUP, SIGTERM, SIGINT}) process->Signal(signal);

  const ProgramRun run = process->Finish();
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "Completed!  The firmware has been updated.\n")) << run.out;
  const auto& image = EmbeddedImages().firmware;
  EXPECT_EQ(radio.Flash(), std::vector<std::uint8_t>(image.begin(), image.end()));
  radio.Stop();
}

}  // namespace
}  // namespace selkin
