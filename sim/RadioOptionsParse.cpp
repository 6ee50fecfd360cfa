/*
 * Reads the simulated radio's options from text into a RadioOptions. RadioOptionTable pairs each
 * option's name and help with a callable that holds a reference to the field it fills; the options
 * parser hands that callable the value text. Small readers turn pieces of text into numbers,
 * bytes, rates and reply names and return an empty optional on bad input; the callables turn that
 * into the reason shown to the user. Asking about an option or printing help builds the same table
 * over a throwaway RadioOptions, so the names, the parsing and the usage text share one source.
 */
#include "sim/RadioOptionsParse.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "options/OptionValues.h"
#include "serial/PortTables.h"
#include "sim/RadioModel.h"

namespace selkin::sim {
namespace {

using options::Take;

// Far beyond any adapter's latency timer (an FTDI chip's goes to 255 ms).
constexpr std::uint32_t kMaxLatencyMs = 1000;

// Numbers are decimal, or hexadecimal after "0x".
std::optional<std::uint32_t> Number32(std::string_view text) {
  const auto value = options::ParseUnsigned(text);
  // The limit is tested on the wider value before the cast: 4294967296 is refused here, where the
  // cast alone would wrap it to 0.
  if (!value || *value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// Bytes are always written in hexadecimal, as on the line: "51", "0x51".
std::optional<std::uint8_t> HexByte(std::string_view text) {
  // The prefix goes only when something follows it. A bare "0x" keeps both characters, and the end
  // check below refuses it because reading stops at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  // Two hex digits at most, so the value cannot pass 0xFF and the cast at the end loses nothing.
  if (text.empty() || text.size() > 2) return std::nullopt;
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // from_chars stops quietly at the first character that is no hex digit: "5g" would read as 5.
  // Requiring the end to be reached refuses such text.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

// Keeps empty parts, so a stray separator reaches the caller as an empty string: "51,,02" gives
// "51", "" and "02", and empty text gives one empty part. The result therefore has at least one
// element. The parts are views into the caller's text and must not outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    // Without a further separator `at` is npos, and substr(0, npos) takes all that is left.
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// One bad entry refuses the whole list. "none" is how an empty list is spelled; order and
// duplicates are kept as written.
std::optional<std::vector<std::uint32_t>> RateList(std::string_view text) {
  std::vector<std::uint32_t> rates;
  if (text == "none") return rates;
  for (std::string_view part : Split(text, ',')) {
    const auto rate = Number32(part);
    // A number alone is not enough: the rate must also be found in the port's rate table.
    if (!rate || FindRate(*rate) < 0) return std::nullopt;
    rates.push_back(*rate);
  }
  return rates;
}

std::optional<std::vector<std::uint8_t>> ByteList(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  // Empty text is a valid, empty list here, which --reply uses for silence. It has to be caught
  // before Split, which would return one empty part for HexByte to refuse.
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
  // Without a '#', `hash` is npos and the whole text is the name, with occurrence 0. "block#3"
  // gives the name "block" and occurrence 3, the fourth block frame. On failure `point` may
  // already have been written, so callers use the outputs only after true.
  const auto hash = text.find('#');
  const auto p = ReplyPointFromName(text.substr(0, hash));
  if (!p) return false;
  point = *p;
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
  // An empty tail alone would not tell "sync:" from "sync". The flag does, and --reply depends on
  // it: the first means silence, the second is an error.
  hasTail = colon != std::string_view::npos;
  tail = hasTail ? text.substr(colon + 1) : std::string_view{};
}

// The callable keeps a reference, so `target` has to outlive it. A good list replaces the earlier
// one, defaults included, rather than adding to it; a bad list leaves it untouched.
Take Rates(std::vector<std::uint32_t>& target) {
  return [&target](std::string_view value, std::string& why) {
    const auto rates = RateList(value);
    if (!rates) {
      why = "expects rates of the rate table separated by commas, or none";
      return false;
    }
    target = *rates;
    return true;
  };
}

Take Latency(std::chrono::milliseconds& target) {
  return [&target](std::string_view value, std::string& why) {
    const auto ms = Number32(value);
    // The bound itself is accepted: 1000 passes and 1001 is refused. The message spells the bound
    // out, so it has to change along with kMaxLatencyMs.
    if (!ms || *ms > kMaxLatencyMs) {
      why = "expects milliseconds from 0 to 1000";
      return false;
    }
    target = std::chrono::milliseconds(*ms);
    return true;
  };
}

// Reads ADDR[:MASK]. "0x1000:80" flips the top bit of the byte at 0x1000; "0x1000" alone flips bit
// 0. There is one flip per radio, so a later value replaces an earlier one.
Take Flip(std::optional<FlashFlip>& target) {
  return [&target](std::string_view value, std::string& why) {
    std::string_view address, mask;
    bool hasMask;
    SplitColon(value, address, mask, hasMask);
    const auto a = Number32(address);
    // Only a missing colon brings the default mask. "0x1000:" has an empty mask, which HexByte
    // refuses.
    const auto m = hasMask ? HexByte(mask) : std::optional<std::uint8_t>(0x01);
    // Each optional is tested before it is read, so the order of these conditions matters. A zero
    // mask is refused because it would flip no bit and the option would do nothing.
    if (!a || *a >= kFlashSize || !m || *m == 0) {
      why = "expects a flash address below 262144 and an optional non-zero hex mask";
      return false;
    }
    target = FlashFlip{*a, *m};
    return true;
  };
}

Take Pull(std::optional<CablePull>& target) {
  return [&target](std::string_view value, std::string& why) {
    std::string_view stage, after;
    bool hasAfter;
    SplitColon(value, stage, after, hasAfter);
    const auto s = StageFromName(stage);
    // Without a count the cable comes out at byte 0, so not even the first byte of the stage
    // arrives.
    const auto n = hasAfter ? Number32(after) : std::optional<std::uint32_t>(0);
    if (!s || !n) {
      why = "expects a stage name and an optional byte count";
      return false;
    }
    target = CablePull{*s, *n};
    return true;
  };
}

// Reads N:LEN, both parts required. "2:16" makes the third read reply announce 16 bytes, whatever
// it really carries. Like the other options that add to `faults`, it can be repeated and the
// faults pile up in the order given.
Take ReadLength(std::vector<Fault>& faults) {
  return [&faults](std::string_view value, std::string& why) {
    std::string_view which, length;
    bool hasLength;
    SplitColon(value, which, length, hasLength);
    const auto n = Number32(which);
    const auto len = Number32(length);
    if (!n || !hasLength || !len) {
      why = "expects the read's number and the length to announce, as N:LEN";
      return false;
    }
    faults.push_back(Fault::ReadLength(*n, *len));
    return true;
  };
}

// Makes the fault an option names from the reply it hits and what follows the
// reply's name after a colon (nothing without one); empty, with `why`, when
// that does not fit.
using FaultMaker =
    std::function<std::optional<Fault>(ReplyPoint point, std::uint32_t occurrence,
                                       std::optional<std::string_view> rest, std::string& why)>;

// The faults aimed at one reply: POINT[#N], then what `make` reads.
Take ReplyFault(std::vector<Fault>& faults, FaultMaker make) {
  // For "block#3:11" with ErrorFault, the colon split gives "block#3" and "11", Target turns the
  // first into the block reply and occurrence 3, and `make` reads the second as code 0x11. The
  // colon is split off first, so what follows it never reaches Target.
  return [&faults, make = std::move(make)](std::string_view value, std::string& why) {
    std::string_view target, rest;
    bool hasRest;
    SplitColon(value, target, rest, hasRest);
    // Both stay uninitialised until Target returns true, which sets the two of them; nothing may
    // read them before that.
    ReplyPoint point;
    std::uint32_t occurrence;
    if (!Target(target, point, occurrence)) {
      why = "expects a reply name, optionally with #N for its N-th occurrence from 0";
      return false;
    }
    // An absent rest becomes nullopt and an empty one stays an empty view, so each maker can
    // decide what the difference means. On failure the maker has already filled `why`.
    auto fault = make(point, occurrence, hasRest ? std::optional(rest) : std::nullopt, why);
    if (!fault) return false;
    faults.push_back(std::move(*fault));
    return true;
  };
}

// A fault that needs nothing beyond the reply's name.
FaultMaker ReplyOnly(Fault (*fault)(ReplyPoint, std::uint32_t)) {
  return [fault](ReplyPoint point, std::uint32_t occurrence, std::optional<std::string_view> rest,
                 std::string& why) -> std::optional<Fault> {
    // Any colon counts as a value, even with nothing after it: "--bad-sum=block:" is refused.
    if (rest) {
      why = "takes no value after the reply name";
      return std::nullopt;
    }
    return fault(point, occurrence);
  };
}

std::optional<Fault> ErrorFault(ReplyPoint point, std::uint32_t occurrence,
                                std::optional<std::string_view> rest, std::string& why) {
  // A missing code and an unreadable one both end up empty and share one message. The code is hex
  // without needing a prefix: "device:24" means 0x24, not decimal 24.
  const auto code = rest ? HexByte(*rest) : std::nullopt;
  if (!code) {
    why = "expects POINT[#N]:CODE with a hex code";
    return std::nullopt;
  }
  return Fault::Error(point, *code, occurrence);
}

std::optional<Fault> ReplaceFault(ReplyPoint point, std::uint32_t occurrence,
                                  std::optional<std::string_view> rest, std::string& why) {
  const auto bytes = rest ? ByteList(*rest) : std::nullopt;
  // This tests whether a list was read, not whether it holds bytes. "sync:" yields an empty list
  // and passes, giving a reply that sends nothing; "sync" has no list and is refused.
  if (!bytes) {
    why = "expects POINT[#N]:BYTES with hex bytes separated by commas (none for silence)";
    return std::nullopt;
  }
  return Fault::Replace(point, *bytes, occurrence);
}

std::optional<Fault> DelayFault(ReplyPoint point, std::uint32_t occurrence,
                                std::optional<std::string_view> rest, std::string& why) {
  // Decimal milliseconds, unlike the hex values of --error and --reply. The only upper limit is 32
  // bits; kMaxLatencyMs does not apply to it.
  const auto ms = rest ? Number32(*rest) : std::nullopt;
  if (!ms) {
    why = "expects POINT[#N]:MS";
    return std::nullopt;
  }
  return Fault::Delay(point, std::chrono::milliseconds(*ms), occurrence);
}

Fault BadChecksum(ReplyPoint point, std::uint32_t occurrence) {
  return Fault::BadChecksum(point, occurrence);
}

Fault Truncate(ReplyPoint point, std::uint32_t occurrence) {
  return Fault::Truncate(point, occurrence);
}

// Written by hand, so a new reply point or stage shows up in the usage text only once its name is
// added here too.
const char* const kNamesUsage =
    "  POINT: match sync echo boot-done unit device rate confirm enter transition\n"
    "         transition-status area selection block program-status end read\n"
    "         verify-status; #N picks its N-th occurrence from 0 (echo#1000, block#3)\n"
    "  STAGE: matching sync boot-size boot-upload unit-inquiry device-select new-rate\n"
    "         rate-confirm enter-programming transition-upload transition\n"
    "         selection-upload programming verify\n"
    "  Numbers are decimal or 0x-hex; CODE, MASK and BYTES are hex.\n";

}  // namespace

// The rows refer to the fields of `o`, so `o` must stay alive and in place for as long as a row
// may store a value. The defaults quoted in the help texts are plain words and have to be kept in
// step with the initialisers in RadioOptions.
std::vector<options::Option> RadioOptionTable(RadioOptions& o) {
  return {
      {.name = "--match",
       .valueName = "RATES",
       .take = Rates(o.matchRates),
       .help = "rates the radio locks onto (default 9600,4800,2400; none)"},
      {.name = "--match-zeros",
       .valueName = "N",
       .take = options::StoreNumber(o.zerosToMatch, 1, 0xFFFFFFFF, "expects a count of at least 1"),
       .help = "0x00 bytes in a row it needs before it answers (default 1)"},
      {.name = "--unit",
       .valueName = "N",
       .take = options::StoreNumber(o.unit, 0, 0xFFFF, "expects a number from 0 to 65535"),
       .help = "programming unit it reports, 0 to 65535 (default 128)"},
      {.name = "--rates",
       .valueName = "RATES",
       .take = Rates(o.acceptedRates),
       .help = "rates it takes for the working rate (default all seven;\n"
               "none); any other is refused with BF 24"},
      {.name = "--silent", .take = options::SetTrue(o.silent), .help = "never answers"},
      {.name = "--pace",
       .take = options::SetTrue(o.pace),
       .help = "bytes take their real time on the line, both ways"},
      {.name = "--latency",
       .valueName = "MS",
       .take = Latency(o.latency),
       .help = "the bytes sent back pass a USB adapter's latency timer of\n"
               "MS milliseconds, 0 to 1000 (default 0): held until it runs\n"
               "out or 62 of them fill a packet",
       .manual = "The timer is an FTDI adapter's, the kind most USB serial cables have and "
                 "that sysfs's latency_timer sets: it counts from the adapter's last packet "
                 "to the computer, also while the line is idle, so a byte waits up to MS, and "
                 "a turn answered at once after the last packet takes MS or its own line "
                 "time, whichever is longer. The radio's replies and --loopback's echoes "
                 "pass it alike."},
      {.name = "--loopback",
       .take = options::SetTrue(o.loopback),
       .help = "no radio: a cable with its far end's transmit and receive\n"
               "pins joined; every byte comes back at line pace, as with\n"
               "--pace (takes --latency, --silent, --garble and --pace only)",
       .manual = "For selkin-flash --check-cable. --latency holds the bytes back as it "
                 "holds the radio's; with --silent nothing comes back (an open cable)."},
      {.name = "--garble",
       .valueName = "RATES",
       .take = Rates(o.garbledRates),
       .help = "with --loopback: every fourth byte sent at these rates\n"
               "comes back wrong"},
      {.name = "--error",
       .valueName = "POINT[#N]:CODE",
       .take = ReplyFault(o.faults, ErrorFault),
       .help = "answers an error reply with CODE instead"},
      {.name = "--reply",
       .valueName = "POINT[#N]:BYTES",
       .take = ReplyFault(o.faults, ReplaceFault),
       .help = "sends BYTES instead (hex, comma-separated; empty: nothing)"},
      {.name = "--bad-sum",
       .valueName = "POINT[#N]",
       .take = ReplyFault(o.faults, ReplyOnly(BadChecksum)),
       .help = "the reply's checksum is one too high"},
      {.name = "--truncate",
       .valueName = "POINT[#N]",
       .take = ReplyFault(o.faults, ReplyOnly(Truncate)),
       .help = "the reply's last byte is missing"},
      {.name = "--delay",
       .valueName = "POINT[#N]:MS",
       .take = ReplyFault(o.faults, DelayFault),
       .help = "the reply starts MS milliseconds late"},
      {.name = "--read-length",
       .valueName = "N:LEN",
       .take = ReadLength(o.faults),
       .help = "read N (from 0) announces LEN data bytes"},
      {.name = "--flip",
       .valueName = "ADDR[:MASK]",
       .take = Flip(o.flashFlip),
       .help = "the flash byte at ADDR reads back with MASK flipped\n"
               "(default 01)"},
      {.name = "--pull",
       .valueName = "STAGE[:N]",
       .take = Pull(o.cablePull),
       .help = "the cable comes out at byte N (from 0) of STAGE"},
  };
}

bool IsRadioOption(std::string_view arg) {
  RadioOptions unused;
  // Cuts "--unit=64" down to "--unit" for the lookup; without '=' the whole argument is the name.
  // The temporary table lives until the end of this statement, long enough for a comparison with
  // null but not for keeping the pointer.
  return options::FindOption(RadioOptionTable(unused), arg.substr(0, arg.find('='))) != nullptr;
}

bool RadioOptionTakesValue(std::string_view name) {
  RadioOptions unused;
  // The row found lives in the table: keep the table until it has been read.
  const auto table = RadioOptionTable(unused);
  const options::Option* option = options::FindOption(table, name.substr(0, name.find('=')));
  // A row needs a value exactly when it has a valueName: true for "--unit", false for "--silent"
  // and for an unknown name.
  return option != nullptr && !option->valueName.empty();
}

std::string DescribeRadioOptionError(const options::OptionError& error) {
  if (error.kind == options::OptionErrorKind::kValueRefused) {
    // The reason follows the name directly, which is why the texts set by the callables begin with
    // a verb: "--latency" and "expects milliseconds from 0 to 1000" make one sentence.
    return error.name + " " + error.reason;
  }
  return options::DescribeError(error);
}

bool ParseRadioOption(std::string_view arg, RadioOptions& options, std::string* error) {
  // The callables write straight into their target, so they work on a copy. The caller's options
  // change only by the move at the end, after everything has succeeded.
  RadioOptions changed = options;
  // The parser is given a range of strings, so the view is copied into one that outlives the call
  // and is passed as a range of length one. With no next argument to draw on, a value must follow
  // '='.
  const std::string argument(arg);
  const auto failure = options::ParseOptions(RadioOptionTable(changed), {&argument, 1},
                                             options::ValueForm::kAfterEqualsOnly);
  if (failure) {
    // `error` may be null when the caller only wants to know whether the option was taken.
    if (error) {
      const bool unknown = failure->kind == options::OptionErrorKind::kUnknownOption ||
                           failure->kind == options::OptionErrorKind::kUnexpectedArgument;
      *error = unknown ? failure->name + " is not an option of the simulated radio"
                       : DescribeRadioOptionError(*failure);
    }
    return false;
  }
  options = std::move(changed);
  return true;
}

const char* RadioOptionsUsage() {
  // Built on the first call and kept for the rest of the program, which keeps the returned pointer
  // valid. The RadioOptions inside can go at once, since only text leaves the lambda.
  static const std::string usage = [] {
    RadioOptions unused;
    return options::HelpLines(RadioOptionTable(unused), kRadioHelpLayout) + kNamesUsage;
  }();
  return usage.c_str();
}

}  // namespace selkin::sim
