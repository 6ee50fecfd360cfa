// Runs whole updates against the simulated radio over a pseudo-terminal, through
// the real POSIX driver, and prints how close each comes to the line's own
// limit and how much CPU the tool spent. The radio runs in a child process so
// that the figures of this process are the tool's alone.
//
//   flash_bench [--rate RATE]... [--logged RATE]... [--logged-unpaced]...
//               [--busy] [--latency MS]... [--no-unpaced] [--unpaced N]
//               [--radios N]...
//
// Each --rate adds one paced update at that working rate (default: 115200).
// Each --logged adds the same with the update's log gathered as a front end
// gathers it: the log's decorator between the engine and the port feeds its
// trace ring from the worker, the progress ticks its phases, and once the
// update has ended the log is written to a temporary folder by the log's own
// thread, as selkin-flash writes it (how long that took is printed apart);
// --logged-unpaced adds one unpaced update so. Both run in the order given,
// among the --rate runs.
// --busy adds one at 115200 while every core of the machine is kept busy by
// processes the bench starts and stops itself. Each --latency adds one at
// 115200 behind an adapter whose latency timer holds every reply turn back by
// MS milliseconds. One unpaced update at 115200 follows unless --no-unpaced;
// --unpaced N runs N of them and no paced one unless asked for. Each --radios N
// runs a bench of N paced radios at once at 115200, each with an engine and a
// driver chain of its own as selkin-flash gives each port, and no other run
// unless asked for; it prints each radio's ratio to its own line limit, the
// process's CPU and its resident memory.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/LineTimeCounter.h"
#include "engine/FlashWriter.h"
#include "engine/ThreadedNotify.h"
#include "options/OptionParser.h"
#include "serial/PlatformSerialDriver.h"
#include "serial/PortTables.h"
#include "serial/StandardDescriptors.h"
#include "sim/PtyRadioServer.h"
#include "sim/RadioOptions.h"
#include "updatelog/LogDestination.h"
#include "updatelog/LogFeedingDriver.h"
#include "updatelog/UpdateLogWriter.h"
#include "updatelog/UpdateRecorder.h"

namespace {

using namespace selkin;
using Clock = std::chrono::steady_clock;

// The pauses the protocol itself asks for, added up as the worker asks for them.
class PauseCounter final : public Sleeper {
 public:
  void Sleep(std::chrono::milliseconds duration) override {
    total_ += duration;
    real_.Sleep(duration);
  }
  std::chrono::milliseconds Total() const { return total_; }

 private:
  RealSleeper real_;
  std::chrono::milliseconds total_{0};  // worker only; read after it has ended
};

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

double CpuSeconds() {
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  return Seconds(self.ru_utime) + Seconds(self.ru_stime);
}

// Times a thread of this process went to sleep (voluntary context switches):
// the wake-ups the update cost, a figure the machine's load hardly changes.
long Sleeps() {
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  return self.ru_nvcsw;
}

// Where a phase began, as the first progress tick that showed it saw it.
struct PhaseMark {
  std::int16_t phase;
  Clock::time_point at;
  double wire;
  double cpu;
  long sleeps;
};

class Completion final : public NotifyHandler {
 public:
  Completion(CFlashWriter& writer, const LineTimeCounter& counter,
             UpdateRecorder* recorder = nullptr)
      : writer_(writer), counter_(counter), recorder_(recorder) {}
  void OnTimer(unsigned id) override {
    if (id == TIMER_READ) writer_.SignalTimeout();
    if (id != TIMER_PROGRESS) return;
    std::uint32_t position = 0;
    std::uint32_t maximum = 0;
    std::int16_t phase = 0;
    writer_.GetProgress(&position, &maximum, &phase);
    if (recorder_ != nullptr) recorder_->ObservePhase(phase);
    std::lock_guard<std::mutex> lock(mutex_);
    if (marks_.empty() || marks_.back().phase != phase) {
      marks_.push_back({phase, Clock::now(), counter_.WireSeconds(), CpuSeconds(), Sleeps()});
    }
  }
  std::vector<PhaseMark> Marks() {
    std::lock_guard<std::mutex> lock(mutex_);
    return marks_;
  }
  void OnMessage(unsigned message, std::intptr_t wParam, std::intptr_t) override {
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = message == WM_UPDATE_DONE ? 0 : static_cast<int>(wParam);
    done_ = true;
    changed_.notify_all();
  }
  int Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return done_; });
    return result_;
  }

 private:
  CFlashWriter& writer_;
  const LineTimeCounter& counter_;
  UpdateRecorder* recorder_;
  std::vector<PhaseMark> marks_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  int result_ = -1;
};

// The simulated radio in a child process: started before this process has any
// thread of its own, it answers on its pseudo-terminal until `control` closes.
struct RadioProcess {
  pid_t pid = -1;
  int control = -1;
  std::string devicePath;
};

// One child process per core that only spins, so that the tool's threads and
// the radio's compete for every core; ended with SIGKILL and reaped.
std::vector<pid_t> StartBusyLoad() {
  std::vector<pid_t> pids;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < cores; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      volatile std::uint64_t spin = 0;
      for (;;) spin = spin + 1;
    }
    if (pid > 0) pids.push_back(pid);
  }
  return pids;
}

void StopBusyLoad(const std::vector<pid_t>& pids) {
  for (pid_t pid : pids) kill(pid, SIGKILL);
  for (pid_t pid : pids) waitpid(pid, nullptr, 0);
}

bool StartRadio(bool pace, std::chrono::milliseconds latency, RadioProcess& radio) {
  int pathPipe[2];
  int controlPipe[2];
  if (pipe2(pathPipe, O_CLOEXEC) != 0) return false;
  if (pipe2(controlPipe, O_CLOEXEC) != 0) {
    close(pathPipe[0]);
    close(pathPipe[1]);
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(pathPipe[0]);
    close(controlPipe[1]);
    sim::RadioOptions options;
    options.pace = pace;
    options.latency = latency;
    sim::PtyRadioServer server(options);
    std::string error;
    if (!server.Start(&error)) {
      std::fprintf(stderr, "flash_bench: simulated radio: %s\n", error.c_str());
      _exit(1);
    }
    const std::string line = server.DevicePath() + "\n";
    [[maybe_unused]] ssize_t n = write(pathPipe[1], line.data(), line.size());
    close(pathPipe[1]);
    char sink;
    while (read(controlPipe[0], &sink, 1) > 0) {
    }
    server.Stop();
    _exit(0);
  }
  close(pathPipe[1]);
  close(controlPipe[0]);
  radio.pid = pid;
  radio.control = controlPipe[1];
  char buffer[256];
  std::string text;
  ssize_t n;
  while ((n = read(pathPipe[0], buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  close(pathPipe[0]);
  if (text.empty() || text.back() != '\n') return false;
  text.pop_back();
  radio.devicePath = text;
  return true;
}

// Returns the radio's CPU seconds.
double StopRadio(RadioProcess& radio) {
  if (radio.control >= 0) close(radio.control);
  radio.control = -1;
  int status = 0;
  rusage usage{};
  wait4(radio.pid, &status, 0, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

struct RunFigures {
  int result = -1;
  std::uint64_t sent = 0;
  std::uint64_t received = 0;
  double wire = 0;
  double sentWire = 0;
  double pauses = 0;
  double wall = 0;
  double cpu = 0;
  long sleeps = 0;
  double radioCpu = 0;
  std::vector<PhaseMark> marks;  // the last one marks the end
  std::uint64_t traceLines = 0;  // fed to the log's ring
  double logWrite = -1;          // from the update's end to its log written; -1: none was
};

struct RunKind {
  std::string rate = "115200";
  bool pace = true;
  bool busy = false;
  std::chrono::milliseconds latency{0};
  bool logged = false;  // the update's log is gathered as a front end gathers it
};

bool RunOnce(const RunKind& kind, RunFigures& figures) {
  const char* rateName = kind.rate.c_str();
  RadioProcess radio;
  if (!StartRadio(kind.pace, kind.latency, radio)) {
    std::fprintf(stderr, "flash_bench: the simulated radio did not start\n");
    return false;
  }
  const std::string path = radio.devicePath;
  {
    // The driver chain selkin-flash and the window drive a port through.
    const auto driver = MakePlatformSerialDriver(
        [path](const char* name) { return std::strcmp(name, "COM1") == 0 ? path : std::string(); });
    LineTimeCounter counter(*driver);
    PauseCounter pauses;
    UpdateLogStart logStart;
    logStart.toolVersion = "flash_bench";
    logStart.port.label = "COM1";
    logStart.rateAsked = kind.rate;
    UpdateRecorder recorder(logStart);
    // Without the log the decorator is there but unused, so that both kinds
    // of run build the same objects.
    LogFeedingDriver feeder(counter, recorder);
    SerialDriver& engineDriver = kind.logged ? static_cast<SerialDriver&>(feeder) : counter;
    CFlashWriter writer(engineDriver, pauses);
    Completion completion(writer, counter, kind.logged ? &recorder : nullptr);
    ThreadedNotify notify(completion);

    std::uint32_t allRates = 0;
    for (const RateEntry& row : g_rateTable) allRates |= row.flag;
    // Started after the radio and the tool's own threads' parent, stopped
    // before the figures are printed.
    const std::vector<pid_t> load = kind.busy ? StartBusyLoad() : std::vector<pid_t>{};
    const double cpuBefore = CpuSeconds();
    const long sleepsBefore = Sleeps();
    const auto start = Clock::now();
    if (writer.Start(&notify, "COM1", rateName, allRates) == 0) {
      std::fprintf(stderr, "flash_bench: the update was refused\n");
      StopBusyLoad(load);
      StopRadio(radio);
      return false;
    }
    figures.result = completion.Wait();
    figures.wall = std::chrono::duration<double>(Clock::now() - start).count();
    figures.cpu = CpuSeconds() - cpuBefore;
    figures.sleeps = Sleeps() - sleepsBefore;
    StopBusyLoad(load);
    figures.sent = counter.BytesSent();
    figures.received = counter.BytesReceived();
    figures.wire = counter.WireSeconds();
    figures.sentWire = counter.SentWireSeconds();
    figures.pauses = std::chrono::duration<double>(pauses.Total()).count();
    figures.marks = completion.Marks();
    figures.marks.push_back({0, Clock::now(), counter.WireSeconds(), CpuSeconds(), Sleeps()});
    if (kind.logged) {
      figures.traceLines = recorder.Trace().Pushed();
      const auto ended = Clock::now();
      char folder[] = "/tmp/flash-bench-log-XXXXXX";
      if (mkdtemp(folder) != nullptr) {
        {
          UpdateLogWriter logWriter;
          const LogTicket ticket =
              logWriter.Submit(recorder.Finish(figures.result, writer.GetFailureDetail()),
                               LogDestination::Folder(folder));
          const std::optional<LogOutcome> outcome = ticket.Wait(std::chrono::seconds(5));
          if (outcome && outcome->kind == LogOutcome::Kind::kWritten) {
            figures.logWrite = std::chrono::duration<double>(Clock::now() - ended).count();
            std::remove(outcome->path.c_str());
          }
        }
        rmdir(folder);
      }
    }
  }
  figures.radioCpu = StopRadio(radio);
  return true;
}

// The resident memory of this process now, in KiB (VmRSS); -1 when unknown.
long ResidentKib() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "VmRSS:", 6) == 0) kib = std::atol(line + 6);
  }
  std::fclose(status);
  return kib;
}

// One radio of a bench: its own driver chain, counters, engine and notifier.
struct BenchStation {
  explicit BenchStation(const std::string& path)
      : driver(MakePlatformSerialDriver([path](const char* name) {
          return std::strcmp(name, "COM1") == 0 ? path : std::string();
        })),
        counter(*driver),
        writer(counter, pauses),
        completion(writer, counter),
        notify(completion) {}
  std::shared_ptr<SerialDriver> driver;
  LineTimeCounter counter;
  PauseCounter pauses;
  CFlashWriter writer;
  Completion completion;
  ThreadedNotify notify;
  Clock::time_point end{};
};

// N paced radios at once at 115200; prints one row per radio and one for the
// bench. Returns the failures; `wall` is the whole bench's time.
int RunBenchOf(std::size_t count, double& wall) {
  // Every radio's process is forked before this run starts a thread.
  std::vector<RadioProcess> radios(count);
  for (RadioProcess& radio : radios) {
    if (!StartRadio(true, {}, radio)) {
      std::fprintf(stderr, "flash_bench: a simulated radio did not start\n");
      return 1;
    }
  }
  int failures = 0;
  double worstRatio = 0;
  double cpu = 0;
  long rss = -1;
  {
    std::vector<std::unique_ptr<BenchStation>> stations;
    for (const RadioProcess& radio : radios) {
      stations.push_back(std::make_unique<BenchStation>(radio.devicePath));
    }
    std::uint32_t allRates = 0;
    for (const RateEntry& row : g_rateTable) allRates |= row.flag;
    const double cpuBefore = CpuSeconds();
    const auto start = Clock::now();
    for (auto& station : stations) {
      if (station->writer.Start(&station->notify, "COM1", "115200", allRates) == 0) ++failures;
    }
    // Each radio's end is taken as its completion arrives, in whatever order.
    std::vector<std::thread> waiters;
    std::vector<int> results(stations.size(), -1);
    for (std::size_t i = 0; i < stations.size(); ++i) {
      waiters.emplace_back([&, i] {
        results[i] = stations[i]->completion.Wait();
        stations[i]->end = Clock::now();
      });
    }
    for (std::thread& waiter : waiters) waiter.join();
    wall = std::chrono::duration<double>(Clock::now() - start).count();
    cpu = CpuSeconds() - cpuBefore;
    rss = ResidentKib();
    for (std::size_t i = 0; i < stations.size(); ++i) {
      const BenchStation& st = *stations[i];
      const double own = std::chrono::duration<double>(st.end - start).count();
      const double limit =
          st.counter.WireSeconds() + std::chrono::duration<double>(st.pauses.Total()).count();
      worstRatio = std::max(worstRatio, own / limit);
      std::printf("bench %-2zu radio %-2zu   0x%02X wall %8.3f s limit %8.3f s ratio %6.3f\n",
                  count, i + 1, static_cast<unsigned>(results[i]), own, limit, own / limit);
      if (results[i] != 0) ++failures;
    }
  }
  // Each radio's process holds the control pipes of those forked before it:
  // all are closed before any is waited for.
  for (RadioProcess& radio : radios) {
    close(radio.control);
    radio.control = -1;
  }
  for (RadioProcess& radio : radios) StopRadio(radio);
  std::printf(
      "bench %-2zu radios: wall %8.3f s, worst ratio %6.3f, cpu %7.3f s = %5.2f %% of one core "
      "(%5.2f %% a radio), resident %ld KiB (peak %ld KiB)\n",
      count, wall, worstRatio, cpu, 100.0 * cpu / wall,
      100.0 * cpu / wall / static_cast<double>(count), rss, [] {
        rusage self{};
        getrusage(RUSAGE_SELF, &self);
        return self.ru_maxrss;
      }());
  std::fflush(stdout);
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  if (!selkin::EnsureStandardDescriptors()) return 1;
  std::vector<RunKind> runs;
  std::vector<RunKind> extra;
  int unpaced = 1;
  bool pacedByDefault = true;
  std::vector<std::size_t> benches;
  // A count or a latency is the number at the front of its value, as atoi
  // reads it; it must be above 0.
  auto leadingNumber = [](std::string_view value) { return std::atoi(std::string(value).c_str()); };
  const std::vector<options::Option> table = {
      {.name = "--rate",
       .valueName = "RATE",
       .take =
           [&runs](std::string_view value, std::string&) {
             if (FindRateName(std::string(value).c_str()) < 0) return false;
             runs.push_back({std::string(value), true, false, {}});
             return true;
           }},
      {.name = "--logged",
       .valueName = "RATE",
       .take =
           [&runs](std::string_view value, std::string&) {
             if (FindRateName(std::string(value).c_str()) < 0) return false;
             runs.push_back({std::string(value), true, false, {}, true});
             return true;
           }},
      {.name = "--logged-unpaced",
       .take =
           [&runs](std::string_view, std::string&) {
             runs.push_back({"115200", false, false, {}, true});
             return true;
           }},
      {.name = "--busy",
       .take =
           [&extra](std::string_view, std::string&) {
             extra.push_back({"115200", true, true, {}});
             return true;
           }},
      {.name = "--latency",
       .valueName = "MS",
       .take =
           [&extra, leadingNumber](std::string_view value, std::string&) {
             const int ms = leadingNumber(value);
             if (ms <= 0) return false;
             extra.push_back({"115200", true, false, std::chrono::milliseconds(ms)});
             return true;
           }},
      {.name = "--no-unpaced",
       .take =
           [&unpaced](std::string_view, std::string&) {
             unpaced = 0;
             return true;
           }},
      {.name = "--unpaced",
       .valueName = "N",
       .take =
           [&unpaced, &pacedByDefault, leadingNumber](std::string_view value, std::string&) {
             const int count = leadingNumber(value);
             if (count <= 0) return false;
             unpaced = count;
             pacedByDefault = false;
             return true;
           }},
      {.name = "--radios",
       .valueName = "N",
       .take =
           [&benches, &unpaced, &pacedByDefault, leadingNumber](std::string_view value,
                                                                std::string&) {
             const int count = leadingNumber(value);
             if (count <= 0 || count > 16) return false;
             benches.push_back(static_cast<std::size_t>(count));
             if (pacedByDefault) unpaced = 0;
             pacedByDefault = false;
             return true;
           }},
  };
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (options::ParseOptions(table, args, options::ValueForm::kNextOnly)) {
    std::fprintf(stderr,
                 "usage: flash_bench [--rate RATE]... [--logged RATE]... [--logged-unpaced]... "
                 "[--busy] [--latency MS]... [--no-unpaced] [--unpaced N] [--radios N]...\n");
    return 2;
  }
  if (runs.empty() && pacedByDefault) runs.push_back({});
  int benchFailures = 0;
  double alone = 0;
  for (const std::size_t count : benches) {
    double wall = 0;
    benchFailures += RunBenchOf(count, wall);
    if (count == 1) alone = wall;
    if (count > 1 && alone > 0) {
      std::printf("bench %-2zu radios: %.3f x the time of one alone\n", count, wall / alone);
    }
  }
  runs.insert(runs.end(), extra.begin(), extra.end());
  for (int i = 0; i < unpaced; ++i) runs.push_back({"115200", false, false, {}});

  if (!runs.empty())
    std::printf("%-8s %-9s %6s %9s %9s %8s %8s %8s %8s %6s %7s %6s %7s %8s\n", "rate", "line",
                "result", "sent B", "recv B", "wire s", "pause s", "limit s", "wall s", "ratio",
                "cpu s", "cpu %", "sleeps", "radio s");
  int failures = 0;
  for (const RunKind& kind : runs) {
    RunFigures f;
    if (!RunOnce(kind, f)) {
      ++failures;
      continue;
    }
    std::string line = kind.pace ? "paced" : "unpaced";
    if (kind.logged) line += "+log";
    if (kind.busy) line = "busy";
    if (kind.latency.count() > 0) {
      // Piece by piece: GCC 12 at -O2 warns wrongly (-Wrestrict) on "+" + string.
      line = "+";
      line += std::to_string(kind.latency.count());
      line += " ms";
    }
    const std::string& rate = kind.rate;
    // Paced, the line itself bounds the update; unpaced only the pauses do.
    // Behind an adapter's latency the limit stays the ideal line's.
    const double limit = (kind.pace ? f.wire : 0.0) + f.pauses;
    std::printf(
        "%-8s %-9s   0x%02X %9llu %9llu %8.3f %8.3f %8.3f %8.3f %6.3f %7.3f %6.2f %7ld %8.3f\n",
        rate.c_str(), line.c_str(), static_cast<unsigned>(f.result),
        static_cast<unsigned long long>(f.sent), static_cast<unsigned long long>(f.received),
        f.wire, f.pauses, limit, f.wall, f.wall / limit, f.cpu, 100.0 * f.cpu / f.wall, f.sleeps,
        f.radioCpu);
    // Per phase, to the resolution of the 500 ms progress ticks.
    for (std::size_t i = 0; i + 1 < f.marks.size(); ++i) {
      const PhaseMark& a = f.marks[i];
      const PhaseMark& b = f.marks[i + 1];
      std::printf("%-8s   phase %d: wall %8.3f s, on the wire %8.3f s, cpu %6.3f s, sleeps %ld\n",
                  rate.c_str(), a.phase, std::chrono::duration<double>(b.at - a.at).count(),
                  b.wire - a.wire, b.cpu - a.cpu, b.sleeps - a.sleeps);
    }
    if (kind.logged) {
      std::printf("%-8s log: %llu trace lines fed to its ring, written %.1f ms after the end\n",
                  rate.c_str(), static_cast<unsigned long long>(f.traceLines), 1000.0 * f.logWrite);
    }
    if (kind.latency.count() > 0) {
      std::printf("%-8s adapter latency %lld ms: %.3f s beyond the ideal line's %.3f s\n",
                  rate.c_str(), static_cast<long long>(kind.latency.count()), f.wall - limit,
                  limit);
    }
    if (!kind.pace) {
      // The radio answers at once here, but what the tool sends still takes
      // its time on the line (the tool waits for it before it looks for an
      // answer); what is left beyond that and the pauses is the tool's own.
      std::printf(
          "%-8s unpaced: %.3f s beyond the protocol's pauses; %.3f s of that is the"
          " tool's own bytes on the line, %.3f s the rest\n",
          rate.c_str(), f.wall - f.pauses, f.sentWire, f.wall - f.pauses - f.sentWire);
    }
    std::fflush(stdout);
    if (f.result != 0) ++failures;
  }
  return failures + benchFailures == 0 ? 0 : 1;
}
