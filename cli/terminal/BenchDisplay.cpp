#include "cli/terminal/BenchDisplay.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "words/PhaseTexts.h"
#include "words/ProgressFigures.h"

namespace selkin {
namespace {

// A bench line is the port's name, the phase text, the percentage and a bar:
// shorter than the single radio's so that a line fits 80 columns with a
// name of up to kNameWidth characters.
constexpr std::size_t kNameWidth = 20;
constexpr int kPhaseWidth = 37;
constexpr int kBarWidth = 12;

// Erases the terminal line before it is drawn again.
constexpr const char* kLineStart = "\r\x1b[K";

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

}  // namespace

BenchDisplay::BenchDisplay(std::ostream& out, bool terminal, std::ostream& err,
                           std::vector<std::string> portNames)
    : terminal_(terminal),
      names_(std::move(portNames)),
      latest_(names_.size()),
      endings_(names_.size()),
      shownPhase_(names_.size()),
      output_(out, false, err) {
  std::size_t width = 0;
  for (const std::string& name : names_) width = std::max(width, name.size());
  width = std::min(width, kNameWidth);
  for (std::string& name : names_) name = Padded(name, width);
}

void BenchDisplay::Show(std::size_t port, const ProgressSnapshot& snapshot) {
  std::lock_guard lock(mutex_);
  if (finished_ || port >= names_.size() || !endings_[port].empty()) return;
  // The window keeps what it shows while the maximum is 0; so does the bench.
  if (snapshot.maximum == 0) return;
  if (terminal_) {
    latest_[port] = snapshot;
    RedrawLocked(true);
    return;
  }
  if (shownPhase_[port] == snapshot.phase) return;
  shownPhase_[port] = snapshot.phase;
  const char* text = PhaseTextFor(snapshot.phase);
  if (*text != '\0') output_.Note(names_[port] + "  " + text);
}

void BenchDisplay::Note(std::size_t port, const std::string& text) {
  std::lock_guard lock(mutex_);
  if (port >= names_.size()) return;
  const std::string line = names_[port] + "  " + text;
  if (!terminal_) {
    output_.Note(line);
    return;
  }
  pendingNotes_ += kLineStart + line + '\n';
  RedrawLocked(false);
}

void BenchDisplay::Note(const std::string& text) {
  std::lock_guard lock(mutex_);
  if (!terminal_) {
    output_.Note(text);
    return;
  }
  pendingNotes_ += kLineStart + text + '\n';
  RedrawLocked(false);
}

void BenchDisplay::Ended(std::size_t port, const std::string& text) {
  std::lock_guard lock(mutex_);
  if (port >= names_.size()) return;
  endings_[port] = FirstLine(text);
  if (terminal_) {
    RedrawLocked(false);
  } else {
    output_.Note(names_[port] + "  " + endings_[port]);
  }
}

bool BenchDisplay::Finish(const OutputPatience& patience,
                          std::optional<std::chrono::milliseconds> limit) {
  {
    std::lock_guard lock(mutex_);
    if (terminal_ && !finished_ && (!drawn_ || !pendingNotes_.empty())) RedrawLocked(false);
    finished_ = true;
  }
  return output_.Finish(patience, limit);
}

std::string BenchDisplay::LineLocked(std::size_t port) const {
  std::string line = names_[port] + "  ";
  if (!endings_[port].empty()) return line + endings_[port];
  if (!latest_[port]) return line;
  const ProgressSnapshot& s = *latest_[port];
  const std::uint32_t percent = ProgressPercent(s.position, s.maximum);
  const int filled = static_cast<int>(percent) * kBarWidth / 100;
  char head[80];
  std::snprintf(head, sizeof head, "%-*s %3u%% [", kPhaseWidth, PhaseTextFor(s.phase),
                static_cast<unsigned>(percent));
  line += head;
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(kBarWidth - filled), '.');
  return line + ']';
}

void BenchDisplay::RedrawLocked(bool replaceable) {
  if (finished_) return;
  std::string text;
  // Back to the first port's line: every line drawn ends with a newline.
  if (drawn_) {
    text = "\x1b[";
    text += std::to_string(names_.size());
    text += 'A';
  }
  text += pendingNotes_;
  pendingNotes_.clear();
  for (std::size_t i = 0; i < names_.size(); ++i) text += kLineStart + LineLocked(i) + '\n';
  // The first drawing must stay: the next one moves up over it.
  output_.Redraw(std::move(text), replaceable && drawn_);
  drawn_ = true;
}

std::string BenchTable(const std::vector<BenchRow>& rows) {
  struct Cells {
    std::string port, outcome, code, time, where;
  };
  std::vector<Cells> table{{"Port", "Outcome", "Code", "Time", "Where"}};
  for (const BenchRow& row : rows) {
    Cells cells{row.port, FirstLine(row.outcome), "-", "-", row.where};
    if (row.result) {
      char code[32];
      std::snprintf(code, sizeof code, "0x%02X (%d)", static_cast<unsigned>(*row.result),
                    *row.result);
      cells.code = code;
    }
    if (row.seconds) {
      char time[32];
      std::snprintf(time, sizeof time, "%.1f s", *row.seconds);
      cells.time = time;
    }
    table.push_back(std::move(cells));
  }
  std::size_t portWidth = 0, outcomeWidth = 0, codeWidth = 0, timeWidth = 0;
  for (const Cells& c : table) {
    portWidth = std::max(portWidth, c.port.size());
    outcomeWidth = std::max(outcomeWidth, c.outcome.size());
    codeWidth = std::max(codeWidth, c.code.size());
    timeWidth = std::max(timeWidth, c.time.size());
  }
  std::string text;
  for (const Cells& c : table) {
    std::string line = Padded(c.port, portWidth) + "  " + Padded(c.outcome, outcomeWidth) + "  " +
                       Padded(c.code, codeWidth) + "  " + Padded(c.time, timeWidth) + "  " +
                       c.where;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + '\n';
  }
  return text;
}

}  // namespace selkin
