#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "options/Option.h"
#include "options/OptionUsage.h"

namespace selkin {

enum class CliAction { kUpdate, kList, kCheckCable, kHelp, kVersion };

// How users name a port beyond COM1..COM16: on POSIX by its device path, on
// Windows by any COM name the system has (USB adapters often get COM17 and
// above there).
enum class PortSyntax { kPosix, kWindows };

// This platform's way; defined in the platform's source.
PortSyntax NativePortSyntax();

// One --port as the engine and the messages take it (see CliOptions).
struct PortChoice {
  std::string portName;
  std::string devicePath;
  std::string givenPort;
  friend bool operator==(const PortChoice&, const PortChoice&) = default;
};

// The most ports one run updates at once.
inline constexpr std::size_t kMaxPortsAtOnce = 16;

// What the user asked selkin-flash to do, after the arguments were checked.
struct CliOptions {
  CliAction action = CliAction::kUpdate;
  // The name the engine receives: always one of COM1..COM16.
  std::string portName;
  // Set when the user gave a device path, or on Windows a COM name past
  // COM16 ("\\.\COM17"): portName then stands for it.
  std::string devicePath;
  // The port as the user named it ("COM5", "/dev/ttyUSB0", "COM17").
  std::string givenPort;
  // Every --port in the order given (the first is also the three above); a
  // bench of radios gives two to kMaxPortsAtOnce of them.
  std::vector<PortChoice> ports;
  // Set when one port was named twice: the update refuses it, after its
  // record has begun (the usage error of a run that --json tells).
  std::string portGivenTwice;
  std::string rateName = "Auto";
  bool yes = false;
  bool trace = false;
  bool simulate = false;
  bool pace = false;
  // Stand-in data may go to a real serial port.
  bool allowStandinData = false;
  // JSON Lines on standard output, the text on standard error.
  bool json = false;
  // Where the update's log goes: the file --log names (one port only), none
  // with --no-log, otherwise the log folder.
  std::string logFile;
  bool noLog = false;
};

struct ParseResult {
  bool ok = false;
  CliOptions options;
  std::string error;  // one line, without the program name
};

// Reads the arguments after the program name. Nothing the user types becomes a
// path except a --port value that is itself a device path (POSIX: it starts
// with '/'), or on Windows a COM name, which becomes "\\.\COMn" and nothing else.
ParseResult ParseArguments(const std::vector<std::string>& args,
                           PortSyntax syntax = NativePortSyntax());

// The text that --help prints.
std::string UsageText(PortSyntax syntax = NativePortSyntax());

// What --help and the manual page are made of, so that they say the same:
// the ways to run the program, its options, and its exit statuses (each a
// status and its meaning, the meaning's lines for --help split by '\n').
std::vector<options::UsageForm> UsageForms();
std::vector<options::Option> DescribedOptions(PortSyntax syntax = NativePortSyntax());
std::vector<std::pair<std::string, std::string>> UpdateExitStatuses();
std::vector<std::pair<std::string, std::string>> CableCheckExitStatuses();

// Exit status of a usage error, of a start that was refused before any update
// began, and of an update that was declined at the confirmation.
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNotStarted = 1;
// Of --list, --help or --version whose output could not be written.
inline constexpr int kExitUnwritten = 1;

}  // namespace selkin
