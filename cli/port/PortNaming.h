#pragma once

#include <functional>
#include <string>

#include "cli/options/CliOptions.h"
#include "serial/PortResolver.h"

namespace selkin {

// The device path a port name stands for in this run. Only the path the user
// gave ever replaces the fixed COM-name table.
PortResolver ResolverFor(const std::string& fixedPath);

// How messages name the port: the device path the user gave; on Windows the
// COM name itself; otherwise the COM name with the device it stands for.
// Every byte outside printable ASCII is escaped (PrintableText).
std::string PortLabelFor(const PortChoice& port, const std::string& device);
// The same label with the name's own bytes, as the record carries it.
std::string RawPortLabelFor(const PortChoice& port, const std::string& device);

// How the trace names a port that is opened by `portName` in this run: as
// messages name it, so that the device it leads to is the one named (the
// engine opens the COM name "COM1" for a device path the user gave). `port`
// is the run's port; any other COM name is named with its own device, and a
// name that is no COM name (a path the listing opens by itself) as itself.
std::function<std::string(const char*)> TraceNamer(const PortChoice& port, PortResolver resolver);

}  // namespace selkin
