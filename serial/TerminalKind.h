#pragma once

namespace selkin {

// What kind of terminal an open descriptor is, judged by the device it is open
// on rather than by any path: a link, /dev/tty or /proc/self/fd/N leads to the
// same answer as the device itself. POSIX only.
enum class TerminalKind {
  kOther,                 // not a pseudo-terminal: a serial device, a console, or no terminal
  kPseudoTerminalSlave,   // /dev/pts/N: a program holds the master side
  kPseudoTerminalMaster,  // /dev/ptmx and the like: the side a program holds
};

TerminalKind TerminalKindOf(int fd);

}  // namespace selkin
