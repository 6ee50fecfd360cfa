/*
 * Routes a run's progress calls to a terminal display chosen by the number of ports. With one port
 * the index is dropped and everything goes to a ProgressDisplay; with several it is passed on, so
 * that a BenchDisplay can tell the ports apart. Both adapters own their display and add no
 * locking, so calls from several threads rely on the display's own.
 */
#include "cli/run/RunDisplay.h"

#include "cli/run/RadioUpdate.h"
#include "cli/terminal/BenchDisplay.h"
#include "cli/terminal/ProgressDisplay.h"

namespace selkin {
namespace {

class OnePortDisplay final : public RunDisplay {
 public:
  // A trace on the same terminal makes the display treat the output as no terminal, since trace
  // lines would break into the bar.
  OnePortDisplay(const RunOutput& output)
      : display_(output.out, output.outIsTerminal && !output.traceOnSameTerminal, output.err,
                 output.traits) {}
  void Show(std::size_t, const ProgressSnapshot& snapshot) override { display_.Show(snapshot); }
  void Note(std::size_t, const std::string& text) override { display_.Note(text); }
  void Note(const std::string& text) override { display_.Note(text); }
  void Cancelling() override { display_.Note(kCancellingText); }
  // The outcome is told in full once the run is over.
  void Ended(std::size_t, const PortOutcome&) override {}
  bool Finish(const OutputPatience& patience,
              std::optional<std::chrono::milliseconds> limit) override {
    return display_.Finish(patience, limit);
  }

 private:
  ProgressDisplay display_;
};

class BenchPortsDisplay final : public RunDisplay {
 public:
  // The names are handed over in the order of `ports`, so the index in later calls must be the
  // position there.
  BenchPortsDisplay(const std::vector<PortRun>& ports, const RunOutput& output)
      : display_(output.out, output.outIsTerminal, output.err, Names(ports), output.traits) {}
  void Show(std::size_t port, const ProgressSnapshot& snapshot) override {
    display_.Show(port, snapshot);
  }
  void Note(std::size_t port, const std::string& text) override { display_.Note(port, text); }
  void Note(const std::string& text) override { display_.Note(text); }
  void Cancelling() override {
    display_.Note("Cancelling: waiting for every update to stop and give its port back...");
  }
  void Ended(std::size_t port, const PortOutcome& outcome) override {
    // The note goes out before Ended, so the reason is told ahead of the port's closing words.
    if (outcome.kind == PortOutcome::Kind::kNoRate) {
      display_.Note(port, "takes none of the rates 115200 to 2400 with 8N1; not started");
    }
    display_.Ended(port, outcome.words);
  }
  bool Finish(const OutputPatience& patience,
              std::optional<std::chrono::milliseconds> limit) override {
    return display_.Finish(patience, limit);
  }

 private:
  // Static, because the constructor's initializer list calls it before display_ exists.
  static std::vector<std::string> Names(const std::vector<PortRun>& ports) {
    std::vector<std::string> names;
    for (const PortRun& port : ports) names.push_back(port.shortName);
    return names;
  }
  BenchDisplay display_;
};

}  // namespace

std::unique_ptr<RunDisplay> MakeRunDisplay(const std::vector<PortRun>& ports,
                                           const RunOutput& output) {
  // Only a size of exactly 1 takes the single line; an empty list would get the bench display.
  if (ports.size() == 1) return std::make_unique<OnePortDisplay>(output);
  return std::make_unique<BenchPortsDisplay>(ports, output);
}

}  // namespace selkin
