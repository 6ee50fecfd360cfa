// The count of a whole update's traffic against what the engine really does:
// a full update of the simulated radio, in this process on virtual time, with
// every byte and turn counted between the engine and the radio.

#include <gmock/gmock.h>

#include <map>

#include "engine/FirmwareImages.h"
#include "engine/FlashWriter.h"
#include "engine/UpdateTraffic.h"
#include "serial/ForwardingSerialDriver.h"
#include "serial/PortTables.h"
#include "sim/SimSerialDriver.h"
#include "support/EventLog.h"
#include "support/FakeSleeper.h"
#include "support/RecordingAwakeKeeper.h"
#include "support/RecordingNotify.h"
#include "support/SimOnVirtualTime.h"

namespace selkin {
// A leg as its numbers, for a failure to say what differs.
void PrintTo(const RateLeg& leg, std::ostream* os) {
  *os << "at " << leg.rate << ": " << leg.bytesOut << " out, " << leg.bytesIn << " in, "
      << leg.shortTurns << " short turns (";
  for (const auto& [bytes, count] : leg.shortTurnsByBytes) *os << " " << count << " of " << bytes;
  *os << " ), " << leg.longTurns << " long";
}

}  // namespace selkin

namespace selkin::test {
namespace {

// Counts, per line rate, the bytes each way and the turns: a turn is a run of
// writes followed by the bytes read before the next write, long when those
// are more than a status reply; the short ones also by their bytes.
class TurnCounter final : public ForwardingSerialDriver {
 public:
  using ForwardingSerialDriver::ForwardingSerialDriver;

  int SetLineRate(PortHandle port, std::uint32_t rate) override {
    const int taken = Inner().SetLineRate(port, rate);
    if (taken == 1) rate_ = rate;
    return taken;
  }
  bool WriteByte(PortHandle port, std::uint8_t byte) override {
    EndTurn();
    ++legs_[rate_].bytesOut;
    if (!wrote_) sent_ = 0;
    ++sent_;
    turnRate_ = rate_;
    wrote_ = true;
    return Inner().WriteByte(port, byte);
  }
  bool ReadByte(PortHandle port, std::uint8_t& byte) override {
    if (!Inner().ReadByte(port, byte)) return false;
    ++legs_[rate_].bytesIn;
    ++answered_;
    return true;
  }
  // The legs by rate, once the last turn is counted.
  std::map<std::uint32_t, RateLeg> Legs() {
    EndTurn();
    for (auto& [rate, leg] : legs_) leg.rate = rate;
    return legs_;
  }

 private:
  void EndTurn() {
    if (wrote_ && answered_ > 0) {
      RateLeg& leg = legs_[turnRate_];
      if (answered_ > kStatusReplySize) {
        ++leg.longTurns;
      } else {
        ++leg.shortTurns;
        ++leg.shortTurnsByBytes[sent_ + answered_];
      }
      wrote_ = false;
    }
    answered_ = 0;
  }
  static constexpr std::uint32_t kStatusReplySize = 5;
  std::uint32_t rate_ = 0;
  std::uint32_t turnRate_ = 0;
  bool wrote_ = false;
  std::uint32_t sent_ = 0;  // bytes written in the turn
  std::uint32_t answered_ = 0;
  std::map<std::uint32_t, RateLeg> legs_;
};

struct Shape {
  std::uint16_t unit;
  const char* rateName;
  std::uint32_t rate;
};
void PrintTo(const Shape& s, std::ostream* os) {
  *os << "unit " << s.unit << " at " << s.rateName;
}

class UpdateTrafficTest : public ::testing::TestWithParam<Shape> {};

TEST_P(UpdateTrafficTest, MatchesWhatTheEngineSendsAndReceives) {
  const Shape& shape = GetParam();
  sim::RadioOptions options;
  options.unit = shape.unit;
  VirtualTime time;
  EventLog log;
  RecordingNotify notify{time, log};
  FakeSleeper sleeper{time};
  sim::SimSerialDriver radio(options, "COM1");
  SimOnVirtualTime line(radio, time);
  TurnCounter counter(line);
  RecordingAwakeKeeper awake;
  {
    CFlashWriter engine(counter, sleeper, awake);
    time.SetTickHandler([&engine](unsigned id) {
      if (id == TIMER_READ) engine.SignalTimeout();
    });
    line.onStuck = [&engine] { engine.RequestCancel(); };
    ASSERT_EQ(engine.Start(&notify, "COM1", shape.rateName, 0), 1);
    const auto message = notify.WaitForMessage();
    ASSERT_TRUE(message.has_value());
    ASSERT_EQ(message->message, WM_UPDATE_DONE);
  }

  const UpdateTraffic counted =
      CountUpdateTraffic(EmbeddedImages().firmware, shape.unit, 9600, shape.rate);
  const std::map<std::uint32_t, RateLeg> legs = counter.Legs();
  ASSERT_EQ(legs.size(), 2u);
  EXPECT_EQ(legs.at(9600), counted.linkUp);
  EXPECT_EQ(legs.at(shape.rate), counted.working);
  EXPECT_EQ(counted.blocksRead, kFirmwareImageSize / shape.unit);

  std::chrono::milliseconds paused{0};
  for (const auto pause : sleeper.Pauses()) paused += pause;
  EXPECT_EQ(sleeper.Pauses().size(), counted.pauseCount);
  EXPECT_EQ(paused, counted.pauses);
}

INSTANTIATE_TEST_SUITE_P(Shapes, UpdateTrafficTest,
                         ::testing::Values(Shape{128, "115200", 115200},
                                           Shape{256, "57600", 57600}));

// Every block of an erased image is passed over, and still read back.
TEST(UpdateTrafficCount, BlankImageWritesNoBlockButReadsThemAll) {
  static const std::vector<std::uint8_t> blank(kFirmwareImageSize, 0xFF);
  const std::span<const std::uint8_t, kFirmwareImageSize> image(blank.data(), blank.size());
  const UpdateTraffic t = CountUpdateTraffic(image, 128, 9600, 115200);
  EXPECT_EQ(t.blocksWritten, 0u);
  EXPECT_EQ(t.blocksRead, 2048u);
  EXPECT_EQ(t.working.longTurns, 2048u);
}

}  // namespace
}  // namespace selkin::test
