#pragma once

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

}  // namespace selkin
