// Writes the fuzzers' seed corpora: what the simulated radio says in a healthy
// update and under each kind of fault it can be given, recorded in this process
// on virtual time; well-formed replies for the reply readers; and the radio's
// options as a user would type them. Every recorded conversation is replayed
// through the update's rules as it is written: one that breaks a rule is a
// finding already, and the maker says so and fails.
//
// Usage: selkin-fuzz-seeds FOLDER  (makes FOLDER/update, FOLDER/reply, FOLDER/radio-options)

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/BootFraming.h"
#include "fuzz/support/EngineHere.h"
#include "fuzz/support/SparseImages.h"
#include "fuzz/support/StreamUpdate.h"
#include "fuzz/support/VirtualOwner.h"
#include "serial/ForwardingSerialDriver.h"
#include "serial/PortTables.h"
#include "sim/RadioOptionsParse.h"
#include "sim/SimSerialDriver.h"

namespace selkin::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The simulated radio on virtual time, keeping every byte the engine reads. It
// answers within the write that provoked it, so when nothing is waiting nothing
// will come: the read deadline passes at once.
class RecordingSimLine final : public ForwardingSerialDriver {
 public:
  RecordingSimLine(sim::SimSerialDriver& radio, VirtualOwner& owner)
      : ForwardingSerialDriver(radio), owner_(owner) {}

  bool ReadByte(PortHandle port, std::uint8_t& byte) override {
    if (!Inner().ReadByte(port, byte)) return false;
    said.push_back(byte);
    return true;
  }
  void WaitReadable(PortHandle port, std::chrono::milliseconds, const WakeSignal& wake,
                    std::uint32_t) override {
    std::uint32_t waiting = 0;
    if (!Inner().BytesWaiting(port, waiting) || waiting > 0) return;
    if (wake.Wait(std::chrono::nanoseconds::zero())) return;
    if (!owner_.PassReadDeadline() && engine != nullptr) engine->RequestCancel();
  }

  Bytes said;
  CFlashWriter* engine = nullptr;  // cancelled when a wait could never end

 private:
  VirtualOwner& owner_;
};

constexpr std::uint32_t kEveryRate =
    BAUD_115200 | BAUD_57600 | BAUD_38400 | BAUD_19200 | BAUD_9600 | BAUD_4800 | BAUD_2400;

// One option set per line of the radio's usage: a healthy radio first, then
// each kind of fault, at a stage where it ends the update (a delay only counts
// when it outlasts the read's deadline).
const std::vector<std::vector<std::string>> kRadios = {
    {},
    {"--match=2400"},
    {"--match-zeros=3"},
    {"--match=none"},
    {"--unit=256"},
    {"--unit=32768"},
    {"--unit=0"},
    {"--unit=3"},
    {"--rates=9600"},
    {"--rates=none"},
    {"--silent"},
    {"--error=device:21"},
    {"--error=rate:25"},
    {"--error=transition:51"},
    {"--error=block#3:2A"},
    {"--error=end:53"},
    {"--error=read#7:11"},
    {"--reply=sync:AB"},
    {"--reply=confirm:15"},
    {"--reply=program-status:5F,02,03,00,9C"},
    {"--reply=verify-status:5F,02,04,00,9B"},
    {"--bad-sum=echo#1001"},
    {"--bad-sum=unit"},
    {"--bad-sum=transition-status"},
    {"--bad-sum=read#5"},
    {"--read-length=0:127"},
    {"--read-length=2:0xFFFFFFFF"},
    {"--truncate=boot-done"},
    {"--truncate=read#9"},
    {"--delay=unit:1500"},
    {"--flip=0x1C07F"},
    {"--flip=0x30000:80"},
    {"--pull=boot-upload:100"},
    {"--pull=programming:300"},
    {"--pull=verify:50"},
};

std::string SeedName(const std::vector<std::string>& args) {
  if (args.empty()) return "healthy";
  std::string name;
  for (char c : args.front().substr(2)) {
    name += (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-') ? c : '_';
  }
  return name;
}

void Write(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// What the radio says to a whole update with these options, and the result.
Bytes Record(const std::vector<std::string>& args, int& result) {
  sim::RadioOptions options;
  for (const std::string& arg : args) {
    std::string error;
    if (!sim::ParseRadioOption(arg, options, &error)) throw std::runtime_error(error);
  }
  sim::SimSerialDriver radio(options, "COM1");
  CallCounter counter;
  VirtualOwner owner(counter);
  RecordingSimLine line(radio, owner);
  EngineHere engine(line, owner, SparseImages());
  line.engine = &engine;
  owner.Begin(&engine);
  engine.RunUpdate(owner, "COM1", kAutoRateName, kEveryRate);
  result = static_cast<int>(owner.record.lastWParam);
  return line.said;
}

Bytes Frame(std::initializer_list<std::uint8_t> head, Bytes said = {}) {
  Bytes bytes(head);
  bytes.insert(bytes.end(), said.begin(), said.end());
  return bytes;
}

Bytes WithSum(Bytes frame) {
  frame.push_back(FrameChecksum(frame));
  return frame;
}

// A read reply of `count` erased bytes.
Bytes ErasedReadReply(std::uint32_t count) {
  Bytes reply = {CMD_READ_MEMORY, 0, 0, 0, 0};
  PutBe32(&reply[1], count);
  reply.insert(reply.end(), count, 0xFF);
  return WithSum(reply);
}

// The reply harness's input: reader, parameter (2 bytes), what the radio says.
const std::vector<std::pair<std::string, Bytes>> kReplies = {
    {"short-ack", Frame({0, 0, 5}, {REPLY_ACK})},
    {"short-error", Frame({0, 0, 5}, {0xD0, 0x2A})},
    {"short-unit", Frame({0, 0, 5}, WithSum({REPLY_UNIT, 2, 0x00, 0x80}))},
    {"short-too-long", Frame({0, 0, 5}, {REPLY_STATUS, 3, 0, 0, 0, 0})},
    {"data-erased", Frame({1, 0, 134}, ErasedReadReply(128))},
    {"data-error", Frame({1, 0, 134}, {0xD2, 0x11})},
    {"data-too-long", Frame({1, 0, 134}, {CMD_READ_MEMORY, 0xFF, 0xFF, 0xFF, 0xFF})},
    {"unit", Frame({2, 0, 0}, WithSum({REPLY_UNIT, 2, 0x01, 0x00}))},
    {"status-3", Frame({3, 0, 0}, WithSum({REPLY_STATUS, 2, 3, 0}))},
    {"status-4", Frame({3, 0, 1}, WithSum({REPLY_STATUS, 2, 4, 0}))},
    {"read-block", Frame({4, 0, 127}, ErasedReadReply(128))},
    {"read-block-refused", Frame({4, 0, 127}, {0xD2, 0x11})},
    {"end-record-ack", Frame({5, 0, 0}, {REPLY_ACK})},
    {"end-record-refused", Frame({5, 0, 0}, {0xD0, 0x53})},
    {"expect-echo", Frame({6, 0, 0xAA}, {0xAA})},
};

// Each option of the radio's usage, and a command line of several.
const std::vector<std::string> kOptionLines = {
    "--match=2400,4800",
    "--match-zeros=25",
    "--unit=0x100",
    "--rates=57600",
    "--silent",
    "--pace",
    "--latency=16",
    "--error=block#3:51",
    "--reply=program-status:5F,02,03,00,9C",
    "--bad-sum=read#7",
    "--truncate=unit",
    "--delay=echo#1000:1500",
    "--read-length=0:0xFFFFFFFF",
    "--flip=5:80",
    "--pull=programming:100",
    "--unit\n256\n--error=rate:24\n--reply=confirm:\n--once",
    "--help"};

int Main(const std::filesystem::path& folder) {
  const auto updates = folder / "update";
  const auto replies = folder / "reply";
  const auto options = folder / "radio-options";
  for (const auto& f : {updates, replies, options}) std::filesystem::create_directories(f);

  StreamUpdate replay;
  int failures = 0;
  for (const std::vector<std::string>& args : kRadios) {
    int result = 0;
    const Bytes said = Record(args, result);
    const std::string name = SeedName(args);
    const char* broken = replay.Run(said);
    std::printf("%-32s %7zu bytes, result 0x%02X, replayed 0x%02X%s%s\n", name.c_str(), said.size(),
                static_cast<unsigned>(result), static_cast<unsigned>(replay.Result()),
                broken ? ": " : "", broken ? broken : "");
    if (broken != nullptr) ++failures;
    Write(updates / name, said);
  }
  for (const auto& [name, bytes] : kReplies) Write(replies / name, bytes);
  int n = 0;
  for (const std::string& line : kOptionLines) {
    Write(options / ("option-" + std::to_string(n++)), Bytes(line.begin(), line.end()));
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace selkin::fuzz

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  try {
    return selkin::fuzz::Main(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
}
