/*
 * Turns one argument such as "--unit=64" into a change to a RadioOptions. ParseRadioOption cuts
 * the argument at its first '=', checks the name against the table of names and lets Apply work on
 * a copy, which replaces the caller's options only on success. Apply takes the two flags first,
 * then the options whose value has a layout of its own, and last those whose value begins with a
 * reply name. The number and list readers return an empty optional for text that does not fit, and
 * Apply turns that into the reason the user sees. No state is kept between calls.
 */
#include "sim/RadioOptionsParse.h"

#include <charconv>
#include <optional>
#include <utility>
#include <vector>

#include "serial/PortTables.h"
#include "sim/RadioModel.h"

namespace selkin::sim {
namespace {

// A new option needs its name here, a branch in Apply and a line in RadioOptionsUsage(); one
// without a value must also be excluded in RadioOptionTakesValue(). A name missing here is refused
// before Apply is reached.
constexpr std::string_view kOptionNames[] = {"--match",   "--match-zeros", "--unit",     "--rates",
                                             "--silent",  "--pace",        "--error",    "--reply",
                                             "--bad-sum", "--read-length", "--truncate", "--delay",
                                             "--flip",    "--pull",        "--latency"};

// Far beyond any adapter's latency timer (an FTDI chip's goes to 255 ms).
constexpr std::uint32_t kMaxLatencyMs = 1000;

// Decimal, or hexadecimal after "0x".
std::optional<std::uint64_t> Number(std::string_view text) {
  int base = 10;
  // A bare "0x" is too short to count as a prefix; it is read as decimal and fails at the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // For an unsigned value from_chars takes no sign and no leading space, and it reports overflow
  // in `ec`. It stops at the first character that is no digit, so comparing `end` refuses "12ms"
  // instead of reading it as 12.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> Number32(std::string_view text) {
  const auto value = Number(text);
  // Compared in 64 bits before the cast, which would turn 4294967296 into 0.
  if (!value || *value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// Bytes are always written in hexadecimal, as on the line: "51", "0x51".
std::optional<std::uint8_t> HexByte(std::string_view text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  // At most two digits remain after the prefix, so the value fits a byte and the cast below loses
  // nothing; "0x051" is refused.
  if (text.empty() || text.size() > 2) return std::nullopt;
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

// Empty parts are kept: "9600," gives "9600" and "", and empty text gives one empty part. The list
// readers depend on this to refuse a stray comma. The parts point into the caller's text.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// "none" is the one way to write an empty list, because empty text becomes an empty part, which is
// no number. A single rate outside the rate table refuses the whole list.
std::optional<std::vector<std::uint32_t>> RateList(std::string_view text) {
  std::vector<std::uint32_t> rates;
  if (text == "none") return rates;
  for (std::string_view part : Split(text, ',')) {
    const auto rate = Number32(part);
    if (!rate || FindRate(*rate) < 0) return std::nullopt;
    rates.push_back(*rate);
  }
  return rates;
}

std::optional<std::vector<std::uint8_t>> ByteList(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  // Unlike in a rate list, empty text is valid here and means no bytes. Without this test Split
  // would return one empty part and HexByte would refuse it.
  if (text.empty()) return bytes;
  for (std::string_view part : Split(text, ',')) {
    const auto b = HexByte(part);
    if (!b) return std::nullopt;
    bytes.push_back(*b);
  }
  return bytes;
}

// "POINT" or "POINT#N".
bool Target(std::string_view text, ReplyPoint& point, std::uint32_t& occurrence) {
  const auto hash = text.find('#');
  const auto p = ReplyPointFromName(text.substr(0, hash));
  if (!p) return false;
  point = *p;
  // Without "#N" the first occurrence is meant. "echo#1000" gives occurrence 1000, and "echo#"
  // fails because its number is empty.
  occurrence = 0;
  if (hash == std::string_view::npos) return true;
  const auto n = Number32(text.substr(hash + 1));
  if (!n) return false;
  occurrence = *n;
  return true;
}

// "HEAD:TAIL" split at the first colon; `tail` empty and `hasTail` false without one.
void SplitColon(std::string_view text, std::string_view& head, std::string_view& tail,
                bool& hasTail) {
  const auto colon = text.find(':');
  head = text.substr(0, colon);
  // This tells "100" from "100:", which both have an empty tail: --flip uses its default mask for
  // the first and refuses the second.
  hasTail = colon != std::string_view::npos;
  tail = hasTail ? text.substr(colon + 1) : std::string_view{};
}

// On failure `why` holds the words that ParseRadioOption puts after the option's name. An option
// that holds one setting is overwritten when given again, while the fault options append to
// `o.faults`, so several faults can be set and they keep their order.
bool Apply(std::string_view name, std::string_view value, bool hasValue, RadioOptions& o,
           std::string& why) {
  auto needsValue = [&] {
    if (!hasValue) why = "needs a value";
    return hasValue;
  };
  auto noValue = [&] {
    if (hasValue) why = "takes no value";
    return !hasValue;
  };

  if (name == "--silent") {
    if (!noValue()) return false;
    o.silent = true;
    return true;
  }
  if (name == "--pace") {
    if (!noValue()) return false;
    o.pace = true;
    return true;
  }
  // Every option below has a value, but it may still be empty, as in "--unit=".
  if (!needsValue()) return false;

  if (name == "--match" || name == "--rates") {
    // The list replaces the earlier one, defaults included, and does not add to it.
    const auto rates = RateList(value);
    if (!rates) {
      why = "expects rates of the rate table separated by commas, or none";
      return false;
    }
    (name == "--match" ? o.matchRates : o.acceptedRates) = *rates;
    return true;
  }
  if (name == "--match-zeros") {
    const auto n = Number32(value);
    if (!n || *n == 0) {
      why = "expects a count of at least 1";
      return false;
    }
    o.zerosToMatch = *n;
    return true;
  }
  if (name == "--unit") {
    // Checked against 16 bits before the cast, so 65536 is refused and does not become 0.
    const auto n = Number(value);
    if (!n || *n > 0xFFFF) {
      why = "expects a number from 0 to 65535";
      return false;
    }
    o.unit = static_cast<std::uint16_t>(*n);
    return true;
  }
  if (name == "--latency") {
    const auto ms = Number32(value);
    // The message repeats kMaxLatencyMs as text, so the two must change together.
    if (!ms || *ms > kMaxLatencyMs) {
      why = "expects milliseconds from 0 to 1000";
      return false;
    }
    o.latency = std::chrono::milliseconds(*ms);
    return true;
  }
  if (name == "--flip") {
    std::string_view address, mask;
    bool hasMask;
    SplitColon(value, address, mask, hasMask);
    const auto a = Number32(address);
    // Without a mask only bit 0 flips, and a zero mask is refused because it would flip nothing.
    // "0x100:80" means address 256 with mask 0x80: the address follows the decimal or 0x rule, the
    // mask is always hexadecimal.
    const auto m = hasMask ? HexByte(mask) : std::optional<std::uint8_t>(0x01);
    if (!a || *a >= kFlashSize || !m || *m == 0) {
      why = "expects a flash address below 262144 and an optional non-zero hex mask";
      return false;
    }
    o.flashFlip = FlashFlip{*a, *m};
    return true;
  }
  if (name == "--pull") {
    std::string_view stage, after;
    bool hasAfter;
    SplitColon(value, stage, after, hasAfter);
    const auto s = StageFromName(stage);
    // Without a count the cable comes out at byte 0 of the stage.
    const auto n = hasAfter ? Number32(after) : std::optional<std::uint32_t>(0);
    if (!s || !n) {
      why = "expects a stage name and an optional byte count";
      return false;
    }
    o.cablePull = CablePull{*s, *n};
    return true;
  }
  if (name == "--read-length") {
    std::string_view which, length;
    bool hasLength;
    SplitColon(value, which, length, hasLength);
    // Both numbers are required. "2:16" makes the third read announce 16 bytes, since reads count
    // from 0 and LEN is decimal unless it starts with 0x.
    const auto n = Number32(which);
    const auto len = Number32(length);
    if (!n || !hasLength || !len) {
      why = "expects the read's number and the length to announce, as N:LEN";
      return false;
    }
    o.faults.push_back(Fault::ReadLength(*n, *len));
    return true;
  }

  // The faults aimed at one reply: POINT[#N], then what to do.
  std::string_view target, rest;
  bool hasRest;
  SplitColon(value, target, rest, hasRest);
  ReplyPoint point;
  std::uint32_t occurrence;
  // Target sets both variables before it returns true, so the branches below can use them.
  if (!Target(target, point, occurrence)) {
    why = "expects a reply name, optionally with #N for its N-th occurrence from 0";
    return false;
  }
  if (name == "--bad-sum" || name == "--truncate") {
    if (hasRest) {
      why = "takes no value after the reply name";
      return false;
    }
    o.faults.push_back(name == "--bad-sum" ? Fault::BadChecksum(point, occurrence)
                                           : Fault::Truncate(point, occurrence));
    return true;
  }
  if (name == "--error") {
    // The two numbers have different bases: "echo#10:24" is occurrence 10 in decimal with code
    // 0x24.
    const auto code = hasRest ? HexByte(rest) : std::nullopt;
    if (!code) {
      why = "expects POINT[#N]:CODE with a hex code";
      return false;
    }
    o.faults.push_back(Fault::Error(point, *code, occurrence));
    return true;
  }
  if (name == "--reply") {
    // "echo:" has an empty rest and yields no bytes, which is silence; "echo" has no rest at all
    // and is refused.
    const auto bytes = hasRest ? ByteList(rest) : std::nullopt;
    if (!bytes) {
      why = "expects POINT[#N]:BYTES with hex bytes separated by commas (none for silence)";
      return false;
    }
    o.faults.push_back(Fault::Replace(point, *bytes, occurrence));
    return true;
  }
  if (name == "--delay") {
    // Any 32-bit count is taken here; the limit of --latency does not apply.
    const auto ms = hasRest ? Number32(rest) : std::nullopt;
    if (!ms) {
      why = "expects POINT[#N]:MS";
      return false;
    }
    o.faults.push_back(Fault::Delay(point, std::chrono::milliseconds(*ms), occurrence));
    return true;
  }
  why = "is not an option of the simulated radio";
  return false;
}

}  // namespace

bool IsRadioOption(std::string_view arg) {
  // The whole name must be equal, so "--match" is not taken for "--match-zeros" and abbreviations
  // are not accepted.
  const std::string_view name = arg.substr(0, arg.find('='));
  for (std::string_view known : kOptionNames) {
    if (known == name) return true;
  }
  return false;
}

// Expects the bare name: the two flags are compared with the full text, so "--pace=1" would not be
// recognised as a flag.
bool RadioOptionTakesValue(std::string_view name) {
  return IsRadioOption(name) && name != "--silent" && name != "--pace";
}

bool ParseRadioOption(std::string_view arg, RadioOptions& options, std::string* error) {
  const auto eq = arg.find('=');
  const std::string_view name = arg.substr(0, eq);
  const bool hasValue = eq != std::string_view::npos;
  const std::string_view value = hasValue ? arg.substr(eq + 1) : std::string_view{};

  std::string why = "is not an option of the simulated radio";
  // Working on a copy is what keeps the caller's options unchanged when Apply fails.
  RadioOptions changed = options;
  // The preset reason serves an unknown name; otherwise Apply replaces it, giving for example
  // "--unit expects a number from 0 to 65535".
  if (!IsRadioOption(arg) || !Apply(name, value, hasValue, changed, why)) {
    if (error) *error = std::string(name) + " " + why;
    return false;
  }
  options = std::move(changed);
  return true;
}

// Defaults and limits are written out by hand here and must follow the values used in the code.
const char* RadioOptionsUsage() {
  return "  --match=RATES         rates the radio locks onto (default 9600,4800,2400; none)\n"
         "  --match-zeros=N       0x00 bytes in a row it needs before it answers (default 1)\n"
         "  --unit=N              programming unit it reports, 0 to 65535 (default 128)\n"
         "  --rates=RATES         rates it takes for the working rate (default all seven;\n"
         "                        none); any other is refused with BF 24\n"
         "  --silent              never answers\n"
         "  --pace                bytes take their real time on the line, both ways\n"
         "  --latency=MS          each reply turn reaches the tool MS milliseconds late, as\n"
         "                        through a USB adapter's latency timer (default 0)\n"
         "  --error=POINT[#N]:CODE   answers an error reply with CODE instead\n"
         "  --reply=POINT[#N]:BYTES  sends BYTES instead (hex, comma-separated; empty: nothing)\n"
         "  --bad-sum=POINT[#N]   the reply's checksum is one too high\n"
         "  --truncate=POINT[#N]  the reply's last byte is missing\n"
         "  --delay=POINT[#N]:MS  the reply starts MS milliseconds late\n"
         "  --read-length=N:LEN   read N (from 0) announces LEN data bytes\n"
         "  --flip=ADDR[:MASK]    the flash byte at ADDR reads back with MASK flipped (01)\n"
         "  --pull=STAGE[:N]      the cable comes out at byte N (from 0) of STAGE\n"
         "  POINT: match sync echo boot-done unit device rate confirm enter transition\n"
         "         transition-status area selection block program-status end read\n"
         "         verify-status; #N picks its N-th occurrence from 0 (echo#1000, block#3)\n"
         "  STAGE: matching sync boot-size boot-upload unit-inquiry device-select new-rate\n"
         "         rate-confirm enter-programming transition-upload transition\n"
         "         selection-upload programming verify\n"
         "  Numbers are decimal or 0x-hex; CODE, MASK and BYTES are hex.\n";
}

}  // namespace selkin::sim
