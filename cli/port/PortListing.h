#pragma once

#include <ostream>

#include "serial/PortResolver.h"
#include "serial/SerialDriver.h"

namespace selkin {

class JsonRecord;

// Prints each usable port (one that opens and takes a rate), in COM1..COM16
// order, with its device, what the system says about it and the rates it takes,
// found by the same probe the window makes. Returns the exit status: 0, or
// "not started" with "There are no serial ports available." when none is usable.
// With `record` (--json), each usable port is also told there.
int ListPorts(SerialDriver& driver, const PortResolver& resolver, std::ostream& out,
              std::ostream& err, JsonRecord* record = nullptr);

}  // namespace selkin
