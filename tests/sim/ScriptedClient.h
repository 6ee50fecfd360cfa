#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "serial/SerialDriver.h"
#include "serial/WakeSignal.h"

namespace selkin::sim::test {

using Bytes = std::vector<std::uint8_t>;

// Frames as the tool sends them, built here byte by byte from the protocol so
// that the tests do not lean on the engine.
Bytes WithChecksum(Bytes frame);
Bytes DeviceSelectFrame();
Bytes NewRateFrame(std::uint32_t rate);
// Size, `size` program bytes (their content does not matter to the radio), SUM.
Bytes UploadFrame(std::uint32_t size);
Bytes BlockFrame(std::uint32_t address, const std::uint8_t* data, std::size_t count);
Bytes EndRecord();
Bytes ReadFrame(std::uint32_t address, std::uint32_t count);
Bytes StatusReply(std::uint8_t status);
// A 262144-byte image with data blocks and blank ones (the fifth 128-byte block blank).
Bytes TestImage();

// One end of the line as the scripted client sees it.
class TestLine {
 public:
  virtual ~TestLine() = default;
  virtual bool Write(const Bytes& bytes) = 0;
  // Up to `count` bytes, as many as arrive within `within`.
  virtual Bytes Read(std::size_t count, std::chrono::milliseconds within) = 0;
  virtual bool SetRate(std::uint32_t rate) = 0;
};

// Through any SerialDriver (the in-process radio here).
class DriverLine final : public TestLine {
 public:
  DriverLine(SerialDriver& driver, PortHandle port) : driver_(driver), port_(port) {}
  bool Write(const Bytes& bytes) override;
  Bytes Read(std::size_t count, std::chrono::milliseconds within) override;
  bool SetRate(std::uint32_t rate) override;

 private:
  SerialDriver& driver_;
  PortHandle port_;
  WakeSignal wake_;
};

// Plain POSIX calls on a terminal descriptor (the pseudo-terminal's slave).
class FdLine final : public TestLine {
 public:
  explicit FdLine(int fd) : fd_(fd) {}
  bool Write(const Bytes& bytes) override;
  Bytes Read(std::size_t count, std::chrono::milliseconds within) override;
  bool SetRate(std::uint32_t rate) override;

 private:
  int fd_;
};

// Speaks the boot protocol as the frames prescribe, one step at a time, and
// says what went wrong when a reply is not the one expected.
class ScriptedClient {
 public:
  explicit ScriptedClient(TestLine& line,
                          std::chrono::milliseconds replyWait = std::chrono::seconds(5))
      : line_(line), replyWait_(replyWait) {}

  // Sends `frame` and reads up to `replyLength` bytes.
  Bytes Exchange(const Bytes& frame, std::size_t replyLength);
  // Sends `frame` and checks that exactly `reply` comes back.
  bool Expect(const Bytes& frame, const Bytes& reply);

  // Bursts of ten 0x00 at `rate` until one 0x00 comes back; at most `bursts`.
  bool Match(std::uint32_t rate, int bursts = 10);
  // Match at `rate`, synchronisation, the echoed boot program, its end byte.
  bool LinkUp(std::uint32_t rate = 9600);
  // The set-up commands, from 27 to the selection upload, moving to `workRate`.
  bool SetUp(std::uint32_t workRate, std::uint16_t* unit = nullptr);
  // Every non-blank block, the status inquiry after the fifth position, the end record.
  bool Program(const Bytes& image, std::uint32_t unit);
  // Reads every block back and compares; the status inquiry after the fifth.
  bool Verify(const Bytes& image, std::uint32_t unit);

  const std::string& Error() const { return error_; }
  TestLine& Line() { return line_; }

 private:
  bool Fail(std::string what);

  TestLine& line_;
  std::chrono::milliseconds replyWait_;
  std::string error_;
};

std::string HexText(const Bytes& bytes);

}  // namespace selkin::sim::test
