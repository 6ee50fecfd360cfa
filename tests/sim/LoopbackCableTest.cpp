/*
 * Drives the cable directly, with no terminal or clock: bytes go into Carry, and what it returns
 * is checked along with the session's counters.
 */
#include "sim/LoopbackCable.h"

#include <gtest/gtest.h>

#include "sim/RadioModel.h"

namespace selkin::sim {
namespace {

TEST(LoopbackCable, EveryFourthByteComesBackWrongOnlyAtTheRatesThatGarble) {
  RadioOptions options;
  options.loopback = true;
  options.garbledRates = {57600};
  LoopbackCable cable(options);
  for (std::uint8_t b = 1; b <= 8; ++b) EXPECT_EQ(cable.Carry(b, 9600), b);
  // Eight bytes went before, a multiple of four, so 4 and 8 come back wrong whether or not those
  // count.
  for (std::uint8_t b = 1; b <= 8; ++b) {
    const std::uint8_t expected = b % 4 == 0 ? Garbled(b) : b;
    EXPECT_EQ(cable.Carry(b, 57600), expected) << int{b};
  }
  EXPECT_EQ(cable.BytesReceived(), 16u);
  EXPECT_EQ(cable.BytesSent(), 16u);
  cable.BeginSession();
  EXPECT_EQ(cable.BytesReceived(), 0u);
}

TEST(LoopbackCable, AnOpenCableCarriesNothingBack) {
  RadioOptions options;
  options.loopback = true;
  options.silent = true;
  LoopbackCable cable(options);
  EXPECT_EQ(cable.Carry(0x55, 115200), std::nullopt);
  // The unanswered byte still counts as received.
  EXPECT_EQ(cable.BytesReceived(), 1u);
  EXPECT_EQ(cable.BytesSent(), 0u);
}

}  // namespace
}  // namespace selkin::sim
