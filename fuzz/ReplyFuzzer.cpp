// The reply readers one at a time, and the steps that judge a reply's code,
// length and checksum, against a radio that says the fuzzer's input. Each is
// held to the reply layouts and deadlines read independently from the input:
// result, bytes read, bytes stored, deadline, and what was written first.
//
// Input: byte 0 picks the reader, bytes 1 and 2 its parameter (a capacity, a
// count, an expected byte), the rest is what the radio says.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "engine/BootFraming.h"
#include "fuzz/support/EngineHere.h"
#include "fuzz/support/RadioStreamLine.h"
#include "fuzz/support/VirtualOwner.h"

namespace selkin::fuzz {
namespace {

using Said = std::span<const std::uint8_t>;

// What a reader must do with what the radio said.
struct Expected {
  int result = 0;
  std::uint64_t consumed = 0;  // bytes it takes off the line
  unsigned deadlineMs = 0;     // for a timeout: the deadline of the piece that ran out
  std::uint32_t count = 0;     // for a reply read whole: the count it reports
};

Expected TimedOut(Said said, unsigned seconds) {
  return {ERR_TIMEOUT, said.size(), seconds * 1000, 0};
}

// Acknowledge, error reply or short data reply; 1 s for each of the first two
// bytes, n + 1 s for the rest.
Expected ShortReply(std::uint32_t capacity, Said said) {
  if (capacity == 0) return {ERR_COMM, 0};
  if (said.empty()) return TimedOut(said, 1);
  if (said[0] == REPLY_ACK) return {0, 1, 0, 1};
  if (capacity < 2) return {ERR_COMM, 1};
  if (said.size() < 2) return TimedOut(said, 1);
  if ((said[0] & REPLY_ERROR_BIT) != 0) return {0, 2, 0, 2};
  const std::uint32_t n = said[1];
  if (capacity < n + 3) return {ERR_COMM, 2};
  if (said.size() < n + 3) return TimedOut(said, n + 1);
  return {0, n + 3, 0, n + 3};
}

// Error reply or long data reply; 2 s for two bytes, 3 s for three, 10 s for the rest.
Expected DataReply(std::uint32_t capacity, Said said) {
  if (capacity < 2) return {ERR_COMM, 0};
  if (said.size() < 2) return TimedOut(said, 2);
  if ((said[0] & REPLY_ERROR_BIT) != 0) return {0, 2, 0, 2};
  if (capacity < 5) return {ERR_COMM, 2};
  if (said.size() < 5) return TimedOut(said, 3);
  const std::uint64_t length = GetBe32(&said[1]);
  if (length + 6 > capacity) return {ERR_COMM, 5};
  if (said.size() < length + 6) return TimedOut(said, 10);
  return {0, length + 6, 0, static_cast<std::uint32_t>(length + 6)};
}

std::uint8_t Sum(Said bytes) {
  std::uint8_t sum = 0;
  for (std::uint8_t b : bytes) sum = static_cast<std::uint8_t>(sum + b);
  return sum;
}

// A reply read whole is judged: `good` when it is the one wanted.
Expected Judged(Expected read, bool good, int refusal = ERR_COMM) {
  if (read.result != 0) return read;
  read.result = good ? 0 : refusal;
  return read;
}

// Only the acknowledge, or the command's error reply with a code that is not 0.
Expected AckOrError(std::uint8_t command, Said said) {
  Expected read = ShortReply(2, said);
  if (read.result != 0) return read;
  if (said[0] == REPLY_ACK) return read;
  if (read.count == 2 && said[0] == (command | REPLY_ERROR_BIT) && said[1] != 0) {
    read.result = said[1];
    return read;
  }
  return Judged(read, false);
}

[[noreturn]] void Broken(const char* reader, const char* what, int result, const Expected& want) {
  std::fprintf(stderr, "%s: %s (result 0x%X, expected 0x%X after %llu bytes)\n", reader, what,
               static_cast<unsigned>(result), static_cast<unsigned>(want.result),
               static_cast<unsigned long long>(want.consumed));
  std::abort();
}

class ReplyHarness {
 public:
  ReplyHarness()
      : owner_(counter_),
        line_(counter_, owner_, EmbeddedImages().firmware),
        engine_(line_, owner_, EmbeddedImages()) {}

  void Run(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return;
    const std::uint8_t which = data[0];
    const std::uint32_t parameter = (std::uint32_t{data[1]} << 8) | data[2];
    const Said said(data + 3, size - 3);

    counter_ = CallCounter{};
    owner_.Begin(&engine_);
    line_.Begin(said);
    const PortHandle port = line_.OpenPort("COM1", false);
    engine_.AttachForSteps(owner_, port, 0);

    switch (which % 7) {
      case 0:
        // Up to the longest short reply (255 data bytes): its deadline grows with it.
        ReadReplyInto("ReadReply", parameter % 260, &EngineHere::ReadReply, ShortReply, said);
        break;
      case 1:
        ReadReplyInto("ReadDataReply", parameter % 300, &EngineHere::ReadDataReply, DataReply,
                      said);
        break;
      case 2: {
        const int result = engine_.InquireUnit();
        Expected want = ShortReply(5, said);
        const bool good = want.count == 5 && said[0] == REPLY_UNIT && Sum(said.first(5)) == 0;
        want = Judged(want, good);
        Check("InquireUnit", result, want.count, nullptr, want, said, 1);
        if (result == 0 && engine_.BlockSize() != GetBe16(&said[2])) {
          Broken("InquireUnit", "kept another unit than the reply's", result, want);
        }
        break;
      }
      case 3: {
        const std::uint8_t status = (parameter & 1) != 0 ? 4 : 3;
        const int result = engine_.CheckStatus(status);
        Expected want = ShortReply(5, said);
        const auto wanted = StatusReply(status);
        want = Judged(want, want.count == 5 && std::memcmp(said.data(), wanted.data(), 5) == 0);
        Check("CheckStatus", result, want.count, nullptr, want, said, 1);
        break;
      }
      case 4: {
        const std::uint32_t count = 1 + parameter % 260;
        const std::uint32_t address = parameter * 977u;
        Buffer buffer = Exactly(count + 6);
        const int result = engine_.ReadBlock(buffer.get(), address, count);
        Expected want = DataReply(count + 6, said);
        if (want.result == 0) {
          if (said[0] == CMD_READ_MEMORY) {
            want = Judged(want, GetBe32(&said[1]) == count && Sum(said.first(count + 6)) == 0);
          } else if (said[0] == (CMD_READ_MEMORY | REPLY_ERROR_BIT) && said[1] != 0) {
            want.result = said[1];
          } else {
            want = Judged(want, false);
          }
        }
        Check("ReadBlock", result, want.count, buffer.get(), want, said, 12);
        break;
      }
      case 5: {
        static constexpr std::uint8_t kAny = 0;
        const int result = engine_.ProgramBlock(&kAny, 0xFFFFFFFF, 0);
        const Expected want = AckOrError(CMD_PROGRAM_BLOCK, said);
        Check("end record", result, want.count, nullptr, want, said, 6);
        break;
      }
      default: {
        const auto value = static_cast<std::uint8_t>(parameter);
        const std::uint32_t seconds = (parameter & 0x100) != 0 ? 5 : 1;
        const int result = engine_.Expect(value, seconds);
        Expected want = said.empty() ? TimedOut(said, seconds) : Expected{0, 1};
        want = Judged(want, said.empty() || said[0] == value);
        Check("Expect", result, want.count, nullptr, want, said, 0);
        break;
      }
    }
    engine_.Detach();
    line_.ClosePort(port);
  }

 private:
  // Exactly the capacity given, so that a byte stored past it is caught.
  using Buffer = std::unique_ptr<std::uint8_t[]>;
  static Buffer Exactly(std::uint32_t capacity) { return Buffer(new std::uint8_t[capacity]); }

  // A reply reader on its own, into a buffer of `capacity` bytes.
  template <typename Reader>
  void ReadReplyInto(const char* name, std::uint32_t capacity, Reader reader,
                     Expected (*expected)(std::uint32_t, Said), Said said) {
    Buffer buffer = Exactly(capacity);
    std::uint32_t count = 0;
    const int result = (engine_.*reader)(capacity, &count, buffer.get());
    Check(name, result, count, buffer.get(), expected(capacity, said), said, 0);
  }

  void Check(const char* reader, int result, std::uint32_t count, const std::uint8_t* buffer,
             const Expected& want, Said said, std::uint64_t writes) {
    const RadioStreamLine::Record& l = line_.record;
    const VirtualOwner::Record& o = owner_.record;
    if (result != want.result) Broken(reader, "wrong result", result, want);
    if (l.consumed != want.consumed) Broken(reader, "read another number of bytes", result, want);
    if (result == 0 && count != want.count) Broken(reader, "reported another count", result, want);
    if (buffer != nullptr && std::memcmp(buffer, said.data(), l.consumed) != 0) {
      Broken(reader, "stored other bytes than it read", result, want);
    }
    if (l.written != writes) {
      Broken(reader, "wrote another number of bytes", result, want);
    }
    if (l.written != 0 && l.lastWriteAt > l.lastLookAt) {
      Broken(reader, "wrote after reading", result, want);
    }
    if (l.misuses != 0 || l.stuck) Broken(reader, "broke the driver's contract", result, want);
    if (o.readTimerArmed) Broken(reader, "left the read timer running", result, want);
    // A timeout is told by its deadline: an error reply may carry the same number.
    if (want.deadlineMs != 0) {
      if (o.deadlinesPassed != 1 || o.lastDeadlineMs != want.deadlineMs ||
          o.now != want.deadlineMs) {
        Broken(reader, "timed out at another deadline", result, want);
      }
    } else if (o.deadlinesPassed != 0) {
      Broken(reader, "a deadline passed where the reply was there", result, want);
    }
  }

  CallCounter counter_;
  VirtualOwner owner_;
  RadioStreamLine line_;
  EngineHere engine_;
};

}  // namespace
}  // namespace selkin::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static selkin::fuzz::ReplyHarness harness;
  harness.Run(data, size);
  return 0;
}
