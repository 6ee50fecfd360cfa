#include "cli/terminal/ProgressDisplay.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "cli/terminal/TerminalText.h"
#include "words/PhaseTexts.h"

namespace selkin {
namespace {

// A terminal that does not tell its width.
constexpr int kUsualColumns = 80;
// A line per phase pads the names to one width, up to this.
constexpr std::size_t kLineNameWidth = 20;

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// What the writer has left on the terminal.
struct Screen {
  std::size_t lines = 0;   // of the redrawn rows; the cursor is at the end of the last
  std::size_t widest = 0;  // columns of the widest of them
  bool perPhase = false;   // the last writing was a line per phase
  // What the last drawing showed, for how many columns: the same again on
  // the same terminal is not drawn.
  std::vector<BoardRow> rows;
  int columns = 0;
  int height = 0;
};

// Every line starts with a carriage return: a terminal in raw mode turns no
// newline into one.
void AddLine(std::string& text, const std::string& line) {
  text += '\r';
  text += line;
  text += '\n';
}

// The text that brings the terminal from what `screen` says is on it to the
// notes and `rows`, fitted to `columns`. Nothing is ever written into a
// terminal's last column: some (the Windows console) move to the next line
// as soon as it is written, and the redraw would then climb one line short.
// Nor are more rows redrawn than the terminal has (`height`, 0 when it does
// not tell): the cursor cannot go up past its top.
std::string Draw(Screen& screen, const std::vector<BoardRow>& rows,
                 const std::deque<std::string>& notes, const std::vector<std::string>& lines,
                 int columns, int height, const BoardShape& shape) {
  std::string text;
  const std::size_t usable = static_cast<std::size_t>(columns > 1 ? columns - 1 : 1);
  const bool anything = std::any_of(rows.begin(), rows.end(), [](const BoardRow& row) {
    return row.progress.has_value() || !row.ending.empty();
  });
  const bool tallEnough = height <= 0 || rows.size() <= static_cast<std::size_t>(height);
  const std::optional<std::vector<std::string>> fitted =
      anything && tallEnough ? FitBoard(rows, usable, shape) : std::nullopt;

  // A terminal narrowed below a drawn line may have wrapped that line anew
  // (most do; some cut it off): how many lines to go up is no longer known.
  // The next drawing starts afresh below.
  if (screen.lines > 0 && (!fitted || screen.widest > usable)) {
    text += '\n';
    screen.lines = 0;
  }
  if (screen.lines > 0) {
    // Back to the start of the first row, and everything from there erased.
    text += '\r';
    if (screen.lines > 1) text += "\x1b[" + std::to_string(screen.lines - 1) + 'A';
    text += "\x1b[J";
  }
  if (!anything || fitted) {
    for (const std::string& note : notes) AddLine(text, note);
  }
  if (fitted) {
    screen.widest = 0;
    for (std::size_t i = 0; i < fitted->size(); ++i) {
      if (i > 0) text += '\n';
      text += '\r';
      text += (*fitted)[i];
      screen.widest = std::max(screen.widest, TerminalColumns((*fitted)[i]));
    }
    screen.lines = fitted->size();
    screen.perPhase = false;
  } else if (anything) {
    // Too narrow for a line per row: a line per phase, starting with where
    // every row is now.
    for (const std::string& line : lines) AddLine(text, line);
    screen.perPhase = true;
  }
  return text;
}

}  // namespace

ProgressDisplay::ProgressDisplay(std::ostream& out, bool terminal, std::ostream& err,
                                 TerminalTraits traits)
    : ProgressDisplay(out, terminal, err, {""}, kProgressBarWidth, std::move(traits)) {}

ProgressDisplay::ProgressDisplay(std::ostream& out, bool terminal, std::ostream& err,
                                 std::vector<std::string> names, int barCells,
                                 TerminalTraits traits)
    : channel_(std::make_shared<Channel>(out, err)), loggedPhase_(names.size()) {
  Channel& c = *channel_;
  c.terminal = terminal;
  c.shape = BoardShape{barCells, traits.ellipsis};
  c.traits = std::move(traits);
  std::size_t width = 0;
  for (const std::string& name : names) width = std::max(width, TerminalColumns(name));
  width = std::min(width, kLineNameWidth);
  for (const std::string& name : names) {
    c.lineNames.push_back(name.empty() ? "" : PadToColumns(name, width) + "  ");
    c.rows.push_back({name, std::nullopt, ""});
  }
  writer_ = std::thread([channel = channel_] { Write(channel); });
}

ProgressDisplay::~ProgressDisplay() {
  Finish();
}

void ProgressDisplay::Show(std::size_t row, const ProgressSnapshot& snapshot) {
  Channel& c = *channel_;
  std::lock_guard lock(c.mutex);
  if (finished_ || row >= c.rows.size() || !c.rows[row].ending.empty()) return;
  // The window keeps what it shows while the maximum is 0; so does the display.
  if (snapshot.maximum == 0) return;
  c.rows[row].progress = snapshot;
  c.rowsChanged = true;
  if (loggedPhase_[row] != snapshot.phase) {
    loggedPhase_[row] = snapshot.phase;
    const char* text = PhaseTextFor(snapshot.phase);
    if (*text != '\0') c.entries.push_back({false, c.lineNames[row] + text});
  }
  c.changed.notify_all();
}

void ProgressDisplay::Note(const std::string& text) {
  std::lock_guard lock(channel_->mutex);
  NoteLocked(text);
}

void ProgressDisplay::Note(std::size_t row, const std::string& text) {
  std::lock_guard lock(channel_->mutex);
  if (row < channel_->rows.size()) NoteLocked(channel_->lineNames[row] + text);
}

void ProgressDisplay::NoteLocked(std::string text) {
  if (finished_) return;
  channel_->entries.push_back({true, std::move(text)});
  channel_->changed.notify_all();
}

void ProgressDisplay::Ended(std::size_t row, const std::string& text) {
  Channel& c = *channel_;
  std::lock_guard lock(c.mutex);
  if (finished_ || row >= c.rows.size()) return;
  c.rows[row].ending = FirstLine(text);
  c.rowsChanged = true;
  c.entries.push_back({false, c.lineNames[row] + c.rows[row].ending});
  c.changed.notify_all();
}

bool ProgressDisplay::Finish(const OutputPatience& patience,
                             std::optional<std::chrono::milliseconds> limit) {
  if (!writer_.joinable()) return true;
  {
    std::lock_guard lock(channel_->mutex);
    finished_ = true;
    // The writer writes what it was told, then stops.
    channel_->stopping = true;
    channel_->changed.notify_all();
  }
  if (patience.Wait(channel_->done, limit)) {
    writer_.join();
    return true;
  }
  writer_.detach();
  return false;
}

bool ProgressDisplay::Finish(std::optional<std::chrono::milliseconds> limit) {
  OutputPatience patience;
  return Finish(patience, limit);
}

void ProgressDisplay::Write(const std::shared_ptr<Channel>& channel) {
  Channel& c = *channel;
  bool reported = false;
  Screen screen;
  std::unique_lock lock(c.mutex);
  for (bool last = false; !last;) {
    c.changed.wait(lock, [&] { return !c.entries.empty() || c.rowsChanged || c.stopping; });
    last = c.stopping;
    const std::vector<BoardRow> rows = c.rows;
    const bool rowsChanged = c.rowsChanged;
    std::deque<Entry> entries;
    entries.swap(c.entries);
    c.rowsChanged = false;
    lock.unlock();

    std::string text;
    if (!c.terminal) {
      for (const Entry& entry : entries) text += entry.text + '\n';
    } else if (rowsChanged || !entries.empty() || (last && screen.lines > 0)) {
      const TerminalSize size = c.traits.size ? c.traits.size() : TerminalSize{};
      const int columns = size.columns > 0 ? size.columns : kUsualColumns;
      std::deque<std::string> notes;
      std::vector<std::string> lines;
      for (const Entry& entry : entries) {
        if (entry.note) notes.push_back(entry.text);
        // Once a line per phase runs, every line goes in order.
        if (screen.perPhase || entry.note) lines.push_back(entry.text);
      }
      if (!screen.perPhase) {
        // The first lines per phase say where every row is now.
        for (std::size_t i = 0; i < rows.size(); ++i) {
          const BoardRow& row = rows[i];
          const std::string now = !row.ending.empty() ? row.ending
                                  : row.progress      ? PhaseTextFor(row.progress->phase)
                                                      : "";
          if (!now.empty()) lines.push_back(c.lineNames[i] + now);
        }
      }
      const bool news = !entries.empty() || (rowsChanged && rows != screen.rows);
      if (news || columns != screen.columns || size.rows != screen.height) {
        text = Draw(screen, rows, notes, lines, columns, size.rows, c.shape);
        screen.rows = rows;
        screen.columns = columns;
        screen.height = size.rows;
      }
      // The outcome follows below the rows.
      if (last && screen.lines > 0) {
        text += '\n';
        screen.lines = 0;
      }
    }

    if (!text.empty()) {
      errno = 0;
      c.out << text << std::flush;
      if (!c.out) {
        const int error = errno;
        c.out.clear();  // the next piece is tried afresh
        if (!reported) {
          reported = true;
          c.err << "selkin-flash: the progress cannot be written"
                << (error != 0 ? std::string(": ") + std::strerror(error) : std::string())
                << "; the update goes on\n"
                << std::flush;
        }
      }
    }
    lock.lock();
    // News that came while writing is drawn before the writer stops.
    if (last && (!c.entries.empty() || c.rowsChanged)) last = false;
  }
  lock.unlock();
  c.done.Notify();
}

}  // namespace selkin
