// selkin-radio-sim: the simulated radio on a pseudo-terminal. Prints the device
// to open as its first line, then serves sessions until SIGINT or SIGTERM.
// SIGUSR1 asks for the summary of the session in progress, also of one in
// which nothing has arrived yet (a test that must show nothing was sent).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "serial/StandardDescriptors.h"
#include "serial/StandardOutputText.h"
#include "sim/PtyRadioServer.h"
#include "sim/RadioSimCommandLine.h"
#include "version/SelkinVersion.h"

namespace {

using selkin::sim::PtyRadioServer;

// Bad arguments get their own exit status, apart from the 1 used for failures at start-up.
constexpr int kExitUsage = 2;

// `radio` names which of a bench's radios speaks; "" for a radio alone.
// `when` is "" for a session that ended, "now: " for the one in progress.
void PrintSummary(const std::string& radio, const PtyRadioServer::SessionSummary& s,
                  const std::string& when = "") {
  if (s.loopback) {
    const std::string line = "selkin-radio-sim: " + when + radio + "session " +
                             std::to_string(s.number) + ": " + std::to_string(s.bytesReceived) +
                             " bytes in, " + std::to_string(s.bytesSent) + " looped back\n";
    [[maybe_unused]] ssize_t n = write(STDERR_FILENO, line.data(), line.size());
    return;
  }
  std::string line = "selkin-radio-sim: " + when + radio + "session " + std::to_string(s.number) +
                     ": " + std::to_string(s.bytesReceived) + " bytes in, " +
                     std::to_string(s.bytesSent) + " out, " + std::to_string(s.violationCount) +
                     " violations, ended in " + std::string(StageName(s.finalStage));
  if (s.cablePulled) line += ", cable pulled";
  if (s.bytesAfterFailure > 0) {
    line += ", " + std::to_string(s.bytesAfterFailure) + " bytes after the end";
  }
  if (!s.violations.empty()) line += "; first: " + s.violations.front().text;
  line += '\n';
  // One write per line, so that lines of concurrent writers never interleave.
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, line.data(), line.size());
}

// --help and --version: 0 once written, 1 after saying why they could not be.
int WrittenOrSaid(const std::string& text, const char* what) {
  std::string why;
  if (selkin::WriteStandardOutput(text, why)) return 0;
  std::cerr << "selkin-radio-sim: " << what << " cannot be written"
            << (why.empty() ? "" : ": " + why) << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (!selkin::EnsureStandardDescriptors()) return 1;
  signal(SIGPIPE, SIG_IGN);

  const std::vector<std::string> args(argv + 1, argv + argc);
  const selkin::sim::RadioSimParseResult parsed = selkin::sim::ParseRadioSimArguments(args);
  if (!parsed.ok) {
    std::cerr << "selkin-radio-sim: " << parsed.error << "\nTry 'selkin-radio-sim --help'.\n";
    return kExitUsage;
  }
  switch (parsed.commandLine.action) {
    case selkin::sim::RadioSimAction::kHelp:
      return WrittenOrSaid(selkin::sim::RadioSimUsage(), "the usage text");
    case selkin::sim::RadioSimAction::kVersion:
      return WrittenOrSaid(std::string("selkin-radio-sim ") + selkin::SelkinVersion() + "\n",
                           "the version");
    case selkin::sim::RadioSimAction::kServe:
      break;
  }
  const bool once = parsed.commandLine.once;

  // Blocked before the serving thread exists, so that it inherits the mask and
  // the signals reach only the descriptor below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGUSR1);
  if (pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr) != 0) {
    std::cerr << "selkin-radio-sim: cannot block signals\n";
    return 1;
  }
  const int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC);
  int done[2];
  if (signals < 0 || pipe2(done, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::cerr << "selkin-radio-sim: " << std::strerror(errno) << '\n';
    return 1;
  }

  int status = 0;
  {
    const unsigned count = parsed.commandLine.count;
    std::vector<std::unique_ptr<PtyRadioServer>> servers;
    // Radios that have had their first session, for --once.
    std::atomic<unsigned> served{0};
    for (unsigned number = 1; number <= count; ++number) {
      servers.push_back(
          std::make_unique<PtyRadioServer>(selkin::sim::RadioOfBench(parsed.commandLine, number)));
      const std::string radio = count == 1 ? "" : "radio " + std::to_string(number) + " ";
      servers.back()->SetSessionEndHandler([&, radio](const PtyRadioServer::SessionSummary& s) {
        PrintSummary(radio, s);
        if (once && s.number == 1 && served.fetch_add(1) + 1 == count) {
          const char one = 1;
          [[maybe_unused]] ssize_t n = write(done[1], &one, 1);
        }
      });
    }
    std::string error;
    for (const auto& server : servers) {
      if (!server->Start(&error)) {
        std::cerr << "selkin-radio-sim: " << error << '\n';
        status = 1;
        break;
      }
    }
    if (status == 0) {
      // One device a line, in order, as one write: a reader that waits for
      // `count` lines gets them together.
      std::string devices;
      for (const auto& server : servers) devices += server->DevicePath() + '\n';
      std::cout << devices << std::flush;
      pollfd fds[2] = {{signals, POLLIN, 0}, {done[0], POLLIN, 0}};
      for (;;) {
        if (poll(fds, 2, -1) < 0) {
          if (errno == EINTR) continue;
          break;
        }
        if (fds[1].revents != 0) break;
        signalfd_siginfo info{};
        if (read(signals, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
        if (info.ssi_signo != SIGUSR1) break;
        for (unsigned number = 1; number <= count; ++number) {
          const std::string radio = count == 1 ? "" : "radio " + std::to_string(number) + " ";
          PrintSummary(radio, servers[number - 1]->CurrentSession(), "now: ");
        }
      }
    }
    for (const auto& server : servers) server->Stop();
  }
  close(done[0]);
  close(done[1]);
  close(signals);
  return status;
}
