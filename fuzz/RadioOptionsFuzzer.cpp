// The simulated radio's options as a user types them: one argument per line,
// each applied alone and then all together as selkin-radio-sim's command line.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "serial/PortTables.h"
#include "sim/RadioModel.h"
#include "sim/RadioOptionsParse.h"
#include "sim/RadioSimCommandLine.h"

namespace selkin::sim {
namespace {

// Ends the process with abort so that the fuzzer records the input as a crash; a plain return
// would let the run go on.
[[noreturn]] void Broken(std::string_view arg, const char* what) {
  // The view has no terminating zero, so its length is passed as the precision.
  std::fprintf(stderr, "radio option \"%.*s\": %s\n", static_cast<int>(arg.size()), arg.data(),
               what);
  std::abort();
}

// An empty list passes, since there is no rate in it to look up.
bool RatesInTable(const std::vector<std::uint32_t>& rates) {
  for (std::uint32_t rate : rates) {
    if (FindRate(rate) < 0) return false;
  }
  return true;
}

// What every accepted option leaves true of the radio it describes.
const char* BrokenPromise(const RadioOptions& o) {
  if (!RatesInTable(o.matchRates) || !RatesInTable(o.acceptedRates)) {
    return "took a rate outside the rate table";
  }
  if (o.zerosToMatch == 0) return "took a match that needs no zero byte";
  if (o.latency.count() < 0 || o.latency.count() > 1000) return "took a latency beyond 1000 ms";
  if (o.flashFlip && (o.flashFlip->address >= kFlashSize || o.flashFlip->mask == 0)) {
    return "took a flash flip outside the flash or with nothing to flip";
  }
  for (const Fault& f : o.faults) {
    // A name of "?" stands here for an enum value that matches no known reply point; the stage
    // check below works the same way.
    if (ReplyPointName(f.at) == "?") return "took a fault at no reply";
    if (f.delay.count() < 0) return "took a negative delay";
  }
  if (o.cablePull && StageName(o.cablePull->stage) == "?") return "took a cable pull at no stage";
  return nullptr;
}

// Holds one argument to both outcomes: if accepted, the changed options must keep every promise;
// if refused, they must equal the copy taken before and an error must be given.
void One(std::string_view arg) {
  RadioOptions options;
  options.unit = 77;  // not the default, to see that a refusal leaves everything alone
  const RadioOptions before = options;
  std::string error;
  if (ParseRadioOption(arg, options, &error)) {
    if (!IsRadioOption(arg)) Broken(arg, "accepted, yet not named one of the options");
    // Without an '=' find gives npos and substr keeps the whole argument: "--unit=256" gives
    // "--unit", "--silent" stays as it is.
    const std::string_view name = arg.substr(0, arg.find('='));
    if (RadioOptionTakesValue(name) && arg.find('=') == std::string_view::npos) {
      Broken(arg, "accepted without the value it needs");
    }
    if (const char* broken = BrokenPromise(options)) Broken(arg, broken);
  } else {
    if (!(options == before)) Broken(arg, "refused, yet the options changed");
    if (error.empty()) Broken(arg, "refused without saying why");
  }
}

// `input` is the unsplit text and serves only to name the case in a failure report.
void CommandLine(const std::vector<std::string>& args, std::string_view input) {
  const RadioSimParseResult parsed = ParseRadioSimArguments(args);
  if (parsed.ok) {
    if (const char* broken = BrokenPromise(parsed.commandLine.radio)) Broken(input, broken);
  } else if (parsed.error.empty() || parsed.error.find('\n') != std::string::npos) {
    Broken(input, "refused without a one-line reason");
  }
}

}  // namespace
}  // namespace selkin::sim

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  std::size_t start = 0;
  // With <= an empty input still gives one empty argument, and so does the end of a text after its
  // last newline: "a\n" gives "a" and "".
  while (start <= input.size()) {
    // On the last line find returns npos, so min cuts it to the size; start then becomes size + 1
    // and the loop ends.
    const std::size_t end = std::min(input.find('\n', start), input.size());
    args.emplace_back(input.substr(start, end - start));
    selkin::sim::One(args.back());
    start = end + 1;
  }
  selkin::sim::CommandLine(args, input);
  return 0;
}
