#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace selkin::test {

// The far end of a line for driver tests: a pseudo-terminal master whose slave
// the driver opens as if it were a serial port.
class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& slavePath() const { return slavePath_; }
  int master() const { return master_; }

  void Write(const std::vector<std::uint8_t>& bytes) const;
  // Reads `count` bytes, or fewer when none arrives for a few seconds (so a
  // broken driver fails the test instead of hanging it).
  std::vector<std::uint8_t> Read(std::size_t count) const;
  void CloseMaster();

 private:
  int master_ = -1;
  std::string slavePath_;
};

}  // namespace selkin::test
