#include "cli/cable/CableReport.h"

#include <gtest/gtest.h>

namespace selkin {
namespace {

using namespace std::chrono_literals;
constexpr auto kOk = RateOutcome::kOk;
constexpr auto kNothing = RateOutcome::kNothingBack;
constexpr auto kWrong = RateOutcome::kWrongBytes;
constexpr auto kRefused = RateOutcome::kRateRefused;

// The seven rates, highest first, with these outcomes.
std::vector<RateCheck> Rates(std::initializer_list<RateOutcome> outcomes) {
  static constexpr std::uint32_t kRates[] = {115200, 57600, 38400, 19200, 9600, 4800, 2400};
  std::vector<RateCheck> rates;
  std::size_t i = 0;
  for (const RateOutcome o : outcomes) {
    RateCheck r{kRates[i++], o, 64, 64, 0};
    if (o == kNothing) r.received = 0, r.wrong = 64;
    if (o == kWrong) r.wrong = 16;
    if (o == kRefused) r.sent = r.received = 0;
    rates.push_back(r);
  }
  return rates;
}

UpdatePrediction Prediction(std::uint32_t rate, std::chrono::nanoseconds turnTime) {
  UpdatePrediction p;
  p.linkRate = 9600;
  p.workingRate = rate;
  p.turns = 4901;
  p.lineTime = 41600ms;
  p.pauseTime = 7680ms;
  p.turnTime = turnTime;
  return p;
}

TEST(CableReport, TellsEachRatesOutcomeInItsWords) {
  EXPECT_EQ(RateOutcomeText({9600, kOk, 64, 64, 0}), "ok");
  EXPECT_EQ(RateOutcomeText({9600, kNothing, 64, 0, 64}), "nothing came back");
  EXPECT_EQ(RateOutcomeText({9600, kWrong, 64, 60, 7}), "7 of 64 bytes wrong");
  EXPECT_EQ(RateOutcomeText({9600, kRefused, 0, 0, 0}), "the port does not take this rate");
  EXPECT_EQ(RateRow({115200, kOk, 64, 64, 0}), "  115200  ok");
  EXPECT_EQ(RateRow({9600, kWrong, 64, 64, 3}), "  9600    3 of 64 bytes wrong");
}

TEST(CableReport, ConcludesWhatToDoAndTheExitStatus) {
  const LatencyHint linux{PortSyntax::kPosix, "/dev/ttyUSB0", ""};
  const auto fast = Prediction(115200, 400ms);
  const struct {
    const char* name;
    std::vector<RateCheck> rates;
    std::optional<UpdatePrediction> prediction;
    int status;
    std::string conclusion;
  } cases[] = {
      {"every rate", Rates({kOk, kOk, kOk, kOk, kOk, kOk, kOk}), fast, 0,
       "The cable and adapter work at every rate; an update at 115200 will take about 50 s."},
      {"nothing at all",
       Rates({kNothing, kNothing, kNothing, kNothing, kNothing, kNothing, kNothing}), std::nullopt,
       kExitCableNoUpdate,
       "Nothing came back at any rate: join the pins at the radio end, or check that this is "
       "the adapter's port."},
      {"wrong above 38400", Rates({kWrong, kWrong, kOk, kOk, kOk, kOk, kOk}), Prediction(38400, 1s),
       kExitCableSomeRates,
       "Bytes come back wrong above 38400: choose --rate 38400. An update at 38400 will take "
       "about 50 s."},
      {"silent above 57600", Rates({kNothing, kOk, kOk, kOk, kOk, kOk, kOk}), std::nullopt,
       kExitCableSomeRates, "Nothing comes back above 57600: choose --rate 57600."},
      {"port without 115200", Rates({kRefused, kOk, kOk, kOk, kOk, kOk, kOk}),
       Prediction(57600, 400ms), kExitCableSomeRates,
       "The cable and adapter work at every rate the port takes (not 115200); an update at "
       "57600 will take about 50 s."},
      {"wrong in the middle", Rates({kOk, kOk, kWrong, kOk, kWrong, kOk, kOk}), fast,
       kExitCableSomeRates,
       "The line is unreliable: bytes come back wrong at 38400 and 9600, not at 115200, 57600, "
       "19200, 4800 and 2400; check the cable and its connectors, or try another adapter. An "
       "update at 115200 will take about 50 s."},
      {"no link-up rate", Rates({kOk, kOk, kOk, kOk, kWrong, kWrong, kNothing}), std::nullopt,
       kExitCableNoUpdate,
       "An update links up at 9600, 4800 or 2400, and none of them works here: check the cable "
       "and its connectors, or try another adapter."},
      {"wrong everywhere", Rates({kWrong, kWrong, kWrong, kWrong, kWrong, kWrong, kNothing}),
       std::nullopt, kExitCableNoUpdate,
       "Bytes come back wrong at every rate: check the cable and its connectors, or try "
       "another adapter."},
      {"no rate taken",
       Rates({kRefused, kRefused, kRefused, kRefused, kRefused, kRefused, kRefused}), std::nullopt,
       kExitCableNoUpdate, "The port takes none of the rates: check that this is a serial port."},
  };
  for (const auto& c : cases) {
    const CableVerdict verdict = Conclude(c.rates, c.prediction, linux);
    EXPECT_EQ(verdict.status, c.status) << c.name;
    EXPECT_EQ(verdict.conclusion, c.conclusion) << c.name;
  }
}

// Behind an adapter whose latency is much of the update, the conclusion says
// how to lower it, in the platform's terms; a small share goes unmentioned.
TEST(CableReport, SaysHowToLowerALatencyThatIsMuchOfTheUpdate) {
  const auto rates = Rates({kOk, kOk, kOk, kOk, kOk, kOk, kOk});
  const auto slow = Prediction(115200, 79100ms);  // 16.14 ms a turn
  const std::string start =
      "The cable and adapter work at every rate; an update at 115200 will take about 128 s. "
      "Of that, 79 s is the adapter holding back each answer (16.14 ms a turn): ";
  EXPECT_EQ(Conclude(rates, slow, {PortSyntax::kPosix, "/dev/ttyUSB1", ""}).conclusion,
            start +
                "the driver's low-latency request (made on every open; setserial "
                "/dev/ttyUSB1 low_latency makes it by hand) did not lower it; set its timer "
                "to 1 ms, as root: echo 1 > /sys/bus/usb-serial/devices/ttyUSB1/latency_timer");
  EXPECT_TRUE(
      Conclude(rates, slow,
               {PortSyntax::kPosix, "/dev/ttyUSB1", "/sys/class/tty/ttyUSB1/device/latency_timer"})
          .conclusion.ends_with("echo 1 > /sys/class/tty/ttyUSB1/device/latency_timer"));
  EXPECT_EQ(Conclude(rates, slow, {PortSyntax::kWindows, "", ""}).conclusion,
            start +
                "in Device Manager, open the port's Properties, Port Settings, Advanced, and "
                "set the Latency Timer to 1 ms.");
  // 6.2 s of 55.5 s is less than a quarter.
  EXPECT_EQ(Conclude(rates, Prediction(115200, 6200ms), {PortSyntax::kPosix, "", ""}).conclusion,
            "The cable and adapter work at every rate; an update at 115200 will take about 55 s.");
}

}  // namespace
}  // namespace selkin
