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
    RateCheck r{kRates[i++], o, 64, 64, 0, {}};
    if (o == kNothing) r.received = 0, r.wrong = 64;
    if (o == kWrong) r.wrong = 16;
    if (o == kRefused) r.sent = r.received = 0;
    rates.push_back(r);
  }
  return rates;
}

UpdatePrediction Prediction(std::uint32_t rate, std::chrono::nanoseconds turnTime,
                            std::chrono::nanoseconds shortTurn = 0ns,
                            std::uint32_t linkRate = 9600) {
  UpdatePrediction p;
  p.linkRate = linkRate;
  p.workingRate = rate;
  p.turns = 4901;
  p.lineTime = 41600ms;
  p.pauseTime = 7680ms;
  p.turnTime = turnTime;
  // The short turns cost alike at both rates.
  p.costs.shortTurn = shortTurn;
  p.costs.linkShortTurn = shortTurn;
  return p;
}

PortHint Hint(PortSyntax syntax, const std::string& device, const std::string& timerFile = "") {
  PortHint hint;
  hint.syntax = syntax;
  hint.device = device;
  hint.timerFile = timerFile;
  return hint;
}

// Every rate came back right, `late` after its window.
std::vector<RateCheck> LateRates(std::chrono::nanoseconds late) {
  std::vector<RateCheck> rates = Rates({kOk, kOk, kOk, kOk, kOk, kOk, kOk});
  for (RateCheck& r : rates) r.late = late;
  return rates;
}

TEST(CableReport, TellsEachRatesOutcomeInItsWords) {
  const struct {
    RateCheck check;
    const char* text;
    const char* row;
  } cases[] = {
      {{115200, kOk, 64, 64, 0, {}}, "ok", "  115200  ok"},
      {{9600, kNothing, 64, 0, 64, {}}, "nothing came back", "  9600    nothing came back"},
      {{9600, kWrong, 64, 60, 7, {}}, "7 of 64 bytes wrong", "  9600    7 of 64 bytes wrong"},
      {{9600, kRefused, 0, 0, 0, {}},
       "the port does not take this rate",
       "  9600    the port does not take this rate"},
      // Echoes that came back after the window: how late, to the millisecond.
      {{57600, kOk, 64, 64, 0, 600'400us},
       "ok, but came back 600 ms late",
       "  57600   ok, but came back 600 ms late"},
      {{2400, kWrong, 64, 64, 3, 1'250ms},
       "3 of 64 bytes wrong, and those that came back came "
       "1250 ms late",
       "  2400    3 of 64 bytes wrong, and those that came back came 1250 ms late"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RateOutcomeText(c.check), c.text);
    EXPECT_EQ(RateRow(c.check), c.row);
  }
}

TEST(CableReport, ConcludesWhatToDoAndTheExitStatus) {
  const PortHint linux = Hint(PortSyntax::kPosix, "/dev/ttyUSB0");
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

// The rate match looks for the radio's answer right after each burst: an
// answer held back past the bursts (102 ms at 9600) is never taken, however
// well the bytes come back, and the update would not find the radio.
TEST(CableReport, ALoopTooLateForTheRateMatchRunsNoUpdate) {
  const PortHint linux = Hint(PortSyntax::kPosix, "/dev/ttyUSB0");
  const std::string advice =
      "it would not find the radio. Use another adapter or a serial port of the computer "
      "itself, or lower this one's latency: the driver's low-latency request (made on every "
      "open; setserial /dev/ttyUSB0 low_latency makes it by hand) did not lower it; set its "
      "timer to 1 ms, as root: echo 1 > /sys/class/tty/ttyUSB0/device/latency_timer";
  const auto all = Rates({kOk, kOk, kOk, kOk, kOk, kOk, kOk});
  const struct {
    const char* name;
    std::vector<RateCheck> rates;
    std::optional<UpdatePrediction> prediction;
    int status;
    std::string conclusion;
  } cases[] = {
      {"every echo 600 ms late", LateRates(600ms), Prediction(115200, 2940s, 600ms),
       kExitCableNoUpdate,
       "Bytes come back, but 600 ms late, and an update must hear the radio's first answer "
       "within 102 ms (the rate match at 9600): " +
           advice},
      // The rows say 600 ms; the turns timed at the link-up rate 600.6 ms. One
      // run names one figure: the row's.
      {"rows and turns a rounding apart", LateRates(600400us), Prediction(115200, 2940s, 600600us),
       kExitCableNoUpdate,
       "Bytes come back, but 600 ms late, and an update must hear the radio's first answer "
       "within 102 ms (the rate match at 9600): " +
           advice},
      {"late, no turn timed", LateRates(610ms), std::nullopt, kExitCableNoUpdate,
       "Bytes come back, but 610 ms late, and an update must hear the radio's first answer "
       "within 102 ms (the rate match at 9600): " +
           advice},
      {"on time, but past the rate match", all, Prediction(115200, 1470s, 300ms),
       kExitCableNoUpdate,
       "Bytes come back, but 300 ms late, and an update must hear the radio's first answer "
       "within 102 ms (the rate match at 9600): " +
           advice},
      // At 4800 the bursts last twice as long.
      {"within the window at 4800", Rates({kWrong, kWrong, kWrong, kWrong, kWrong, kOk, kOk}),
       Prediction(4800, 735s, 150ms, 4800), kExitCableSomeRates,
       "Bytes come back wrong above 4800: choose --rate 4800. An update at 4800 will take about "
       "784 s. Of that, 735 s is the adapter holding back each answer (149.97 ms a turn): the "
       "driver's low-latency request (made on every open; setserial /dev/ttyUSB0 low_latency "
       "makes it by hand) did not lower it; set its timer to 1 ms, as root: echo 1 > "
       "/sys/class/tty/ttyUSB0/device/latency_timer"},
      {"just within the window", all, Prediction(115200, 490s, 100ms), 0,
       "The cable and adapter work at every rate; an update at 115200 will take about 539 s. Of "
       "that, 490 s is the adapter holding back each answer (99.98 ms a turn): the driver's "
       "low-latency request (made on every open; setserial /dev/ttyUSB0 low_latency makes it "
       "by hand) did not lower it; set its timer to 1 ms, as root: echo 1 > "
       "/sys/class/tty/ttyUSB0/device/latency_timer"},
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
  EXPECT_EQ(Conclude(rates, slow, Hint(PortSyntax::kPosix, "/dev/ttyUSB1")).conclusion,
            start +
                "the driver's low-latency request (made on every open; setserial "
                "/dev/ttyUSB1 low_latency makes it by hand) did not lower it; set its timer "
                "to 1 ms, as root: echo 1 > /sys/class/tty/ttyUSB1/device/latency_timer");
  EXPECT_TRUE(Conclude(rates, slow,
                       Hint(PortSyntax::kPosix, "/dev/ttyUSB1",
                            "/sys/class/tty/ttyUSB1/device/latency_timer"))
                  .conclusion.ends_with("echo 1 > /sys/class/tty/ttyUSB1/device/latency_timer"));
  // A device with no latency timer (a UART, a pseudo-terminal) gets no timer's
  // command: it would name a file that is not there.
  for (const char* device : {"/dev/ttyS0", "/dev/pts/3", ""}) {
    SCOPED_TRACE(device);
    EXPECT_EQ(Conclude(rates, slow, Hint(PortSyntax::kPosix, device)).conclusion,
              start.substr(0, start.size() - 2) + ".");
    const CableVerdict tooLate = Conclude(LateRates(600ms), Prediction(115200, 2940s, 600ms),
                                          Hint(PortSyntax::kPosix, device));
    EXPECT_TRUE(tooLate.conclusion.ends_with(
        "it would not find the radio. Use another adapter or a serial port of the computer "
        "itself."))
        << tooLate.conclusion;
  }
  EXPECT_EQ(Conclude(rates, slow, Hint(PortSyntax::kWindows, "")).conclusion,
            start +
                "in Device Manager, open the port's Properties, Port Settings, Advanced, and "
                "set the Latency Timer to 1 ms.");
  // 6.2 s of 55.5 s is less than a quarter.
  EXPECT_EQ(Conclude(rates, Prediction(115200, 6200ms), Hint(PortSyntax::kPosix, "")).conclusion,
            "The cable and adapter work at every rate; an update at 115200 will take about 55 s.");
}

// Through a UART whose receive FIFO stays above 1 byte (the user may not
// lower it), the conclusion says what the FIFO costs and how to lower it; it
// is not the adapter's latency. Where the check lowered it as the update
// will, or the port has none, nothing is said of it.
TEST(CableReport, SaysWhatAReceiveFifoThatStaysCostsAndHowToLowerIt) {
  const auto rates = Rates({kOk, kOk, kOk, kOk, kOk, kOk, kOk});
  UpdatePrediction p = Prediction(115200, 14s, 600us);
  p.costs.linkShortTurn = 4600us;
  p.fifoTime = 8800ms;
  PortHint uart = Hint(PortSyntax::kPosix, "/dev/ttyS1");
  uart.receiveTriggerBytes = 8;
  uart.triggerCommand = "echo 1 | sudo tee /sys/class/tty/ttyS1/rx_trig_bytes";
  EXPECT_TRUE(uart.FifoStays());
  EXPECT_EQ(Conclude(rates, p, uart).conclusion,
            "The cable and adapter work at every rate; an update at 115200 will take about 63 s. "
            "Of that, 9 s is the UART's receive FIFO holding back each answer (its trigger is 8 "
            "bytes, and you may not lower it): lower it as root (echo 1 | sudo tee "
            "/sys/class/tty/ttyS1/rx_trig_bytes, until the next boot), or install the package's "
            "udev rule (60-selkin-update.rules), with which an update lowers it for a member of "
            "dialout.");
  EXPECT_EQ(ReceiveFifoRow(uart), "  receive FIFO trigger: 8 bytes, which you may not lower");
  // The FIFO's share is not counted as the adapter's latency: 25 s of turns,
  // 16 of them the FIFO's, leave 9 s, less than a quarter of 74 s.
  p.turnTime = 25s;
  p.fifoTime = 16s;
  EXPECT_EQ(Conclude(rates, p, uart).conclusion.find("adapter holding"), std::string::npos);

  uart.triggerLowered = true;
  EXPECT_FALSE(uart.FifoStays());
  EXPECT_EQ(ReceiveFifoRow(uart),
            "  receive FIFO trigger: 8 bytes, lowered to 1 for the check, as an update lowers it");
  p = Prediction(115200, 3s, 300us);
  p.fifoTime = 1s;
  EXPECT_EQ(Conclude(rates, p, uart).conclusion,
            "The cable and adapter work at every rate; an update at 115200 will take about 52 s.");
  EXPECT_EQ(ReceiveFifoRow(Hint(PortSyntax::kPosix, "/dev/ttyUSB0")), "");

  // Windows cannot read the trigger: a port of its own serial driver hears of
  // Device Manager once the FIFO's share is worth it.
  PortHint windows = Hint(PortSyntax::kWindows, "\\\\.\\COM1");
  windows.windowsUart = true;
  p = Prediction(115200, 12s, 600us);
  p.fifoTime = 9s;
  EXPECT_EQ(Conclude(rates, p, windows).conclusion,
            "The cable and adapter work at every rate; an update at 115200 will take about 61 s. "
            "Of that, up to 9 s may be the port's receive FIFO holding back each answer: in "
            "Device Manager, open the port's Properties, Port Settings, Advanced, and set the "
            "Receive Buffer to its lowest (1).");
  p.fifoTime = 2s;  // 2 s of 51 s
  EXPECT_EQ(Conclude(rates, p, windows).conclusion.find("FIFO"), std::string::npos);
}

TEST(CableReport, TheLinkUpsTurnsHaveARowOfTheirOwn) {
  Turnaround t;
  t.rate = 115200;
  t.oneByte = {1, {690us, 640us}};
  t.readBack = {146, {13500us}};
  t.linkRate = 9600;
  t.linkOneByte = {1, {6850us, 6500us, 7000us}};
  EXPECT_EQ(LinkTurnaroundRow(t),
            "  turnaround at 9600 (the link-up), out and back: 1 byte 6.85 ms (min 6.50)");
  t.linkRate = 115200;
  EXPECT_EQ(LinkTurnaroundRow(t), "");
}

}  // namespace
}  // namespace selkin
