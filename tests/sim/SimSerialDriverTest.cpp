// The in-process driver as the engine and discovery use it.
#include "sim/SimSerialDriver.h"

#include <gtest/gtest.h>

#include <chrono>

#include "ScriptedClient.h"

namespace selkin::sim::test {
namespace {

using namespace std::chrono_literals;

TEST(SimSerialDriver, OpensOnlyItsOwnPortAndOnlyOnce) {
  SimSerialDriver driver(RadioOptions{}, "COM3");
  EXPECT_EQ(driver.OpenPort("COM1", false), INVALID_HANDLE_VALUE);
  EXPECT_EQ(driver.OpenPort(nullptr, false), INVALID_HANDLE_VALUE);
  const PortHandle probe = driver.OpenPort("COM3", true);
  ASSERT_NE(probe, INVALID_HANDLE_VALUE);
  // The port has one holder at a time: even a probe keeps an update from opening it.
  EXPECT_EQ(driver.OpenPort("COM3", false), INVALID_HANDLE_VALUE);
  driver.ClosePort(probe);
  const PortHandle port = driver.OpenPort("COM3", false);
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  // Handles are not reused, so the old probe handle cannot pass for the new one.
  EXPECT_NE(port, probe);
  driver.ClosePort(port);
  EXPECT_FALSE(driver.IsOpen());
  // Of the five attempts only the two that succeeded count, and only the one opened with false
  // counts as an update. The refused ones are not misuse either.
  EXPECT_EQ(driver.OpenCount(), 2u);
  EXPECT_EQ(driver.UpdateOpenCount(), 1u);
  EXPECT_EQ(driver.MisusedCalls(), 0u);
}

TEST(SimSerialDriver, IsARealLineOnlyWhenToldTo) {
  for (const bool realLine : {false, true}) {
    RadioOptions options;
    // The second argument of OpenPort, true, makes this a probe, which is enough to ask what kind
    // of port it is.
    options.port.realLine = realLine;
    SimSerialDriver driver(options, "COM1");
    const PortHandle probe = driver.OpenPort("COM1", true);
    ASSERT_NE(probe, INVALID_HANDLE_VALUE);
    EXPECT_EQ(driver.IsRealSerialPort(probe), realLine);
    driver.ClosePort(probe);
    // Nothing is known of a handle that is not open: it counts as real.
    EXPECT_TRUE(driver.IsRealSerialPort(probe));
  }
}

TEST(SimSerialDriver, ProbeHandleTakesRatesButCarriesNoTraffic) {
  RadioOptions options;
  // Two different refusals are tried below: 115200 is turned down by this port's settings, while
  // 12345 is not a rate of the table at all.
  options.port.refusedRates = {115200};
  SimSerialDriver driver(options);
  const PortHandle probe = driver.OpenPort("COM1", true);
  ASSERT_NE(probe, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(driver.QueryLineSettings(probe));
  EXPECT_FALSE(driver.TryLineRate(probe, 115200));
  EXPECT_FALSE(driver.TryLineRate(probe, 12345));
  EXPECT_TRUE(driver.TryLineRate(probe, 57600));
  // A successful try leaves the line at the rate tried.
  EXPECT_EQ(driver.LineRate(), 57600u);
  std::uint32_t waiting;
  EXPECT_FALSE(driver.WriteByte(probe, 0x00));
  EXPECT_FALSE(driver.BytesWaiting(probe, waiting));
  // The write and the query for waiting bytes are the two misuses. The refused rates before them
  // are ordinary answers and add nothing; the call on the closed handle below makes the third.
  EXPECT_EQ(driver.MisusedCalls(), 2u);
  driver.ClosePort(probe);
  EXPECT_FALSE(driver.QueryLineSettings(probe));  // a closed handle is no handle
  EXPECT_EQ(driver.MisusedCalls(), 3u);
}

TEST(SimSerialDriver, SetLineRateTakesOnlyTableRatesThePortAllows) {
  RadioOptions options;
  options.port.refusedRates = {57600};
  SimSerialDriver driver(options);
  const PortHandle port = driver.OpenPort("COM1", false);
  // 0 and 12345 are not in the table, and 57600 is refused by the port. All three must leave the
  // line at the 9600 it has after opening.
  for (std::uint32_t rate : {0u, 12345u, 57600u}) {
    EXPECT_EQ(driver.SetLineRate(port, rate), 0) << rate;
  }
  EXPECT_EQ(driver.LineRate(), 9600u);
  EXPECT_EQ(driver.SetLineRate(port, 115200), 1);
  EXPECT_EQ(driver.LineRate(), 115200u);
  driver.ClosePort(port);
}

TEST(SimSerialDriver, TimeoutsAreSavedClearedAndRestored) {
  // What the port is told to fail, and what must follow: the call's result, whether the saved
  // values can be used, and whether the timeouts were cleared.
  struct Case {
    bool failRead, failClear;
    bool result, savedOk, cleared;
  };
  // When the read fails, nothing is cleared and nothing is saved. When only the clearing fails,
  // the call still returns false, yet savedOk is true: result and savedOk are separate answers,
  // and the saved values can be restored regardless of the result.
  for (const Case& k :
       {Case{false, false, true, true, true}, Case{true, false, false, false, false},
        Case{false, true, false, true, false}}) {
    RadioOptions options;
    options.port.failTimeoutRead = k.failRead;
    options.port.failTimeoutClear = k.failClear;
    const CommTimeouts original = options.port.timeouts;
    SimSerialDriver driver(options);
    const PortHandle port = driver.OpenPort("COM1", false);
    CommTimeouts saved;
    // Starts as the opposite of what is expected, so the check passes only if the call really
    // writes it.
    bool savedOk = !k.savedOk;
    EXPECT_EQ(driver.SaveAndClearTimeouts(port, saved, savedOk), k.result);
    EXPECT_EQ(savedOk, k.savedOk);
    if (k.savedOk) {
      EXPECT_EQ(saved, original);
    }
    EXPECT_EQ(driver.CurrentTimeouts(), k.cleared ? CommTimeouts{} : original);
    if (k.savedOk) {
      // In the third case the timeouts were never cleared, so restoring them must simply leave the
      // original values in place.
      driver.RestoreTimeouts(port, saved);
      EXPECT_EQ(driver.CurrentTimeouts(), original);
    }
    driver.ClosePort(port);
  }
}

TEST(SimSerialDriver, WaitReadableReturnsWhenWokenOrWhenAByteIsDue) {
  RadioOptions options;
  // The delay holds back the answer to the matching byte, which gives the test a stretch of time
  // in which nothing can be read yet.
  options.faults = {Fault::Delay(ReplyPoint::kMatch, 50ms)};
  SimSerialDriver driver(options);
  const PortHandle port = driver.OpenPort("COM1", false);
  WakeSignal wake;
  wake.Notify();
  driver.WaitReadable(port, 1min, wake);  // returns at once: the signal is raised
  // Without this the signal would stay raised, and the second wait would return at once, before
  // the answer is due.
  wake.Clear();

  ASSERT_TRUE(driver.WriteByte(port, 0x00));
  // Starts at 1 so that the 0 checked below must come from the driver.
  std::uint32_t waiting = 1;
  ASSERT_TRUE(driver.BytesWaiting(port, waiting));
  EXPECT_EQ(waiting, 0u);
  driver.WaitReadable(port, 1min, wake);  // sleeps until the answer is due, not a minute
  ASSERT_TRUE(driver.BytesWaiting(port, waiting));
  EXPECT_EQ(waiting, 1u);
  driver.ClosePort(port);
}

TEST(SimSerialDriver, NewSessionStartsAtTheBeginningOfBootModeWithTheFlashKept) {
  SimSerialDriver driver(RadioOptions{});
  PortHandle port = driver.OpenPort("COM1", false);
  DriverLine line(driver, port);
  ScriptedClient client(line);
  // Moves the session past its first stage, so that the return to kMatching after reopening shows
  // a real reset.
  ASSERT_TRUE(client.Match(9600)) << client.Error();
  EXPECT_EQ(driver.CurrentStage(), Stage::kSync);
  driver.ClosePort(port);

  port = driver.OpenPort("COM1", false);
  EXPECT_EQ(driver.CurrentStage(), Stage::kMatching);
  EXPECT_EQ(driver.Radio().Flash()[0], RadioModel::OldFlashByte(0));
  driver.ClosePort(port);
}

TEST(SimSerialDriver, PacedReplyIsNotEarly) {
  RadioOptions options;
  options.pace = true;
  // The answer comes only after the tenth zero, so the whole burst has to cross the line first.
  options.zerosToMatch = 10;
  SimSerialDriver driver(options);
  const PortHandle port = driver.OpenPort("COM1", false);
  DriverLine line(driver, port);
  ASSERT_TRUE(line.SetRate(9600));
  // Taken before the write, so the time to send the ten bytes is part of what is measured.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(line.Write(Bytes(10, 0x00)));
  ASSERT_EQ(line.Read(1, 5s), Bytes{0x00});
  // Ten bytes to the radio and one back, 10 bits each at 9600 bps.
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  // 11 bytes of 10 bits are 110 bits, about 11.5 ms at 9600 bps. Only a lower bound is checked,
  // since a busy machine may take longer.
  EXPECT_GE(elapsed.count(), 11 * 10 / 9600.0);
  driver.ClosePort(port);
}

// Behind an adapter's latency timer the answers to turns made one after the
// other come at its time-outs, a latency apart, however soon the radio answered.
TEST(SimSerialDriver, RepliesPassTheAdaptersTimer) {
  RadioOptions options;
  options.latency = 40ms;
  SimSerialDriver driver(options);
  const PortHandle port = driver.OpenPort("COM1", false);
  DriverLine line(driver, port);
  ASSERT_TRUE(line.SetRate(9600));
  const auto start = std::chrono::steady_clock::now();
  // The order matters: the 0x00 completes the matching, and only then is 0x55 answered with 0xAA.
  for (const auto& [sent, answer] : {std::pair<std::uint8_t, std::uint8_t>{0x00, 0x00},
                                     std::pair<std::uint8_t, std::uint8_t>{0x55, 0xAA}}) {
    ASSERT_TRUE(line.Write(Bytes{sent}));
    ASSERT_EQ(line.Read(1, 5s), Bytes{answer});
  }
  // Two turns give one full latency between their answers. The bound is 40 ms and not 80, because
  // how long the first answer waits depends on where the timer stands.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 40ms);
  driver.ClosePort(port);
}

}  // namespace
}  // namespace selkin::sim::test
