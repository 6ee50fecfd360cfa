/*
 * Turns one finished update record into the text of its log, section by section: header, port and
 * rates, phases, outcome, notes and, for a non-zero result, the trace. The helpers append to one
 * string that FormatUpdateLog owns, so the order of its calls is the layout of the log. Strings
 * from the record pass through ReadableText on their way in. Times after the start are worked out
 * from steady-clock offsets and turned into local time by the caller's function.
 */
#include "updatelog/UpdateLogText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "updatelog/ReadableText.h"
#include "words/DialogTexts.h"
#include "words/PhaseTexts.h"
#include "words/ResultMessages.h"

namespace selkin {
namespace {

using std::chrono::steady_clock;
using std::chrono::system_clock;

// Labels in one column, values from the next.
constexpr int kLabelWidth = 16;

void Field(std::string& out, const char* label, const std::string& value) {
  char head[32];
  // Pads short labels to the column and leaves longer ones whole, up to the 31 characters the
  // buffer holds. "Rate asked for:" has 15, which leaves a single space before its value.
  std::snprintf(head, sizeof head, "%-*s", kLabelWidth, label);
  out += head;
  out += value;
  out += '\n';
}

void Continued(std::string& out, const std::string& value) {
  out.append(static_cast<std::size_t>(kLabelWidth), ' ');
  out += value;
  out += '\n';
}

std::string Or(const std::string& text, const char* otherwise) {
  return text.empty() ? otherwise : ReadableText(text);
}

std::string DateAndTime(const LocalTime& t) {
  // The sign is printed apart from the digits, so the offset is split as a positive number: -210
  // minutes gives '-', 210 / 60 = 3 and 210 % 60 = 30, shown as -03:30.
  const int offset = std::abs(t.utcOffsetMinutes);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %c%02d:%02d", t.year, t.month,
                t.day, t.hour, t.minute, t.second, t.utcOffsetMinutes < 0 ? '-' : '+', offset / 60,
                offset % 60);
  return text;
}

std::string ClockTime(const LocalTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return text;
}

std::string Seconds(steady_clock::duration d) {
  // Cut to tenths, not rounded: 1290 ms becomes 12 tenths and is shown as "1.2 s".
  const long long tenths = std::chrono::duration_cast<std::chrono::milliseconds>(d).count() / 100;
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%lld s", tenths / 10, tenths % 10);
  return text;
}

// Offsets are measured on the steady clock, so a wall clock set anew during the update does not
// shift them; only the start is a wall-clock reading.
system_clock::time_point WallAt(const UpdateRecord& r, steady_clock::duration sinceStart) {
  return r.started + std::chrono::duration_cast<system_clock::duration>(sinceStart);
}

std::string AdapterText(const LogPort& p) {
  std::string text = ReadableText(p.adapter);
  const auto add = [&text](const std::string& part) {
    if (!text.empty()) text += ", ";
    text += part;
  };
  // Goes before the parts below, because the maker belongs to the product name without a comma;
  // with no product name it has to open the text itself.
  if (!p.manufacturer.empty()) {
    if (text.empty()) {
      text = "made by " + ReadableText(p.manufacturer);
    } else {
      text += " by " + ReadableText(p.manufacturer);
    }
  }
  if (!p.driver.empty()) add("driver " + ReadableText(p.driver));
  if (!p.usbId.empty()) add("USB " + ReadableText(p.usbId));
  // Zero is a real timer value and is shown; only a negative one means that there is none.
  if (p.latencyTimerMs >= 0) add("latency timer " + std::to_string(p.latencyTimerMs) + " ms");
  return text.empty() ? "none known" : text;
}

std::string RateUsedText(const UpdateRecord& r) {
  if (!r.rateUsed) return "none (the update ended before a line rate was set)";
  return std::to_string(*r.rateUsed) + " bit/s";
}

void Phases(std::string& out, const UpdateRecord& r, const LocalTimeOf& localTime) {
  out += "Phases:\n";
  if (r.phases.empty()) {
    out += "  none: the update ended before its first phase\n";
    return;
  }
  for (const PhaseSpan& span : r.phases) {
    char line[128];
    std::snprintf(line, sizeof line, "  %-40s from %s, %s\n", PhaseTextFor(span.phase),
                  ClockTime(localTime(WallAt(r, span.start))).c_str(),
                  Seconds(span.length).c_str());
    out += line;
  }
}

// The engine's own cancel, not a radio error code that shares its number.
bool Cancelled(const UpdateRecord& r) {
  return r.result == ERR_CANCELLED && !r.detail.FromRadio();
}

void Outcome(std::string& out, const UpdateRecord& r, const LocalTimeOf& localTime) {
  if (r.result == 0) {
    Field(out, "Outcome:", "succeeded");
    Continued(out, kCompletedText);
  } else {
    Field(out, "Outcome:", Cancelled(r) ? "cancelled" : "failed");
    Continued(out, ResultMessageFor(r.result));
    const std::string where = DescribeFailure(r.detail);
    if (!where.empty()) Continued(out, where);
  }
  // Engine and radio codes can share a number, so the origin is printed beside it. A result of 10
  // shows as "0x0A (10)".
  char code[64];
  std::snprintf(code, sizeof code, "0x%02X (%d)%s", static_cast<unsigned>(r.result), r.result,
                r.detail.FromRadio() ? ", sent by the radio" : "");
  Field(out, "Result code:", code);
  Field(out,
        "Ended:", DateAndTime(localTime(WallAt(r, r.elapsed))) + ", after " + Seconds(r.elapsed));
}

void Trace(std::string& out, const UpdateRecord& r) {
  if (r.trace.empty()) {
    out += "Trace: none recorded\n";
    return;
  }
  // The record holds only the tail that the ring kept, while traceLines counts every line pushed,
  // so this can read "the last 200 of 5000 lines".
  out += "Trace: the last " + std::to_string(r.trace.size()) + " of " +
         std::to_string(r.traceLines) + " lines, up to the end of the update\n";
  for (const std::string& line : r.trace) {
    out += "  ";
    out += ReadableText(line);
    out += '\n';
  }
}

}  // namespace

std::string FormatUpdateLog(const UpdateRecord& r, const LocalTimeOf& localTime) {
  const UpdateLogStart& h = r.header;
  std::string out = "Selkin Update log\n\n";
  Field(out, "Tool:", Or(h.toolVersion, "unknown"));
  Field(out, "Image:", Or(h.image, "unknown"));
  Field(out, "System:", Or(r.system, "unknown"));
  Field(out, "Started:", DateAndTime(localTime(r.started)));
  out += '\n';
  Field(out, "Port:", Or(h.port.label, "unknown"));
  Field(out, "Device:", Or(h.port.device, "unknown"));
  Field(out, "Adapter:", AdapterText(h.port));
  Field(out, "Rate asked for:", Or(h.rateAsked, "unknown"));
  Field(out, "Rate used:", RateUsedText(r));
  out += '\n';
  Phases(out, r, localTime);
  out += '\n';
  Outcome(out, r, localTime);
  if (!r.notes.empty()) {
    out += "\nNotes:\n";
    for (const std::string& note : r.notes) {
      std::size_t from = 0;
      // Splits the note so that each of its lines is indented and made readable by itself; empty
      // ones are skipped. Without a further line break, find gives npos, which min turns into the
      // size, so the last piece is still taken and `from` then passes the size. For "ab\n\ncd" the
      // pieces are 0 to 2, an empty one at 3, and 4 to 6, and the loop ends with `from` at 7.
      while (from <= note.size()) {
        const std::size_t end = std::min(note.find('\n', from), note.size());
        if (end > from)
          out += "  " + ReadableText(std::string_view(note).substr(from, end - from)) + '\n';
        from = end + 1;
      }
    }
  }
  if (r.result != 0) {
    out += '\n';
    Trace(out, r);
  }
  return out;
}

}  // namespace selkin
