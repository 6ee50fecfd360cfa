#pragma once

#include <string>
#include <vector>

namespace selkin {

enum class CliAction { kUpdate, kList, kHelp, kVersion };

// What the user asked selkin-flash to do, after the arguments were checked.
struct CliOptions {
  CliAction action = CliAction::kUpdate;
  // The name the engine receives: always one of COM1..COM16.
  std::string portName;
  // Set when the user gave a device path: portName then stands for it.
  std::string devicePath;
  std::string rateName = "Auto";
  bool yes = false;
  bool trace = false;
  bool simulate = false;
  bool pace = false;
  // Stand-in data may go to a real serial port.
  bool allowStandinData = false;
};

struct ParseResult {
  bool ok = false;
  CliOptions options;
  std::string error;  // one line, without the program name
};

// Reads the arguments after the program name. Nothing the user types becomes a
// path except a --port value that is itself a device path (it starts with '/').
ParseResult ParseArguments(const std::vector<std::string>& args);

// The text that --help prints.
const char* UsageText();

// Exit status of a usage error, of a start that was refused before any update
// began, and of an update that was declined at the confirmation.
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNotStarted = 1;

}  // namespace selkin
