#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "FakeSerialDriver.h"
#include "engine/FirmwareImages.h"

namespace selkin::test {

// The radio's side of the protocol, written out turn by turn for the scripted
// driver. Frames are built here from their layout, independently of the engine;
// the example frames of the tests pin them to the exact bytes.

std::uint8_t Checksum(const Bytes& bytes);
Bytes WithChecksum(Bytes frame);
Bytes Be32(std::uint32_t value);

Bytes NewRateFrame(std::uint32_t rate);
Bytes UnitReply(std::uint16_t unit);
Bytes StatusReply(std::uint8_t status);
Bytes UploadFrame(std::span<const std::uint8_t> program);
Bytes ProgramFrame(std::uint32_t address, std::span<const std::uint8_t> data);
Bytes ReadFrame(std::uint32_t address, std::uint32_t count);
Bytes ReadReplyFrame(std::span<const std::uint8_t> data);
bool IsBlank(std::span<const std::uint8_t> block);

using Turns = std::vector<Exchange>;

// `silentBursts` bursts go unanswered before one is answered with 0x00.
Turns LinkUpTurns(std::span<const std::uint8_t> boot, std::size_t silentBursts = 0);
// Set-up with a fixed rate accepted at once.
Turns SetupTurns(const FirmwareImages& images, std::uint16_t unit, std::uint32_t rate);
Turns ProgramTurns(std::span<const std::uint8_t> image, std::uint32_t unit);
// `flash` is what the radio reads back.
Turns VerifyTurns(std::span<const std::uint8_t> flash, std::uint32_t unit);
Turns FullUpdateTurns(const FirmwareImages& images, std::uint16_t unit, std::uint32_t rate);

void Append(Turns& to, const Turns& more);

// Images a test can shape: patterned programs and a blank firmware image in
// which chosen bytes are written.
class TestImages {
 public:
  TestImages();
  // Writes `value` at `offset` of the firmware image.
  TestImages& Set(std::uint32_t offset, std::uint8_t value);
  Bytes firmware;
  Bytes boot;
  Bytes transition;
  Bytes selection;
  FirmwareImages View() const;
};

}  // namespace selkin::test
