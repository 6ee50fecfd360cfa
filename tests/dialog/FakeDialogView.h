#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialog/DialogIds.h"
#include "dialog/DialogView.h"
#include "dialog/WorkerChannel.h"

namespace selkin::test {

using Lines = std::vector<std::string>;

// A window as the dialog template makes it, recording everything the core does
// to it, for the dialog core's suites. The worker's three calls are kept apart, under a lock.
class FakeView final : public DialogView, public WorkerChannel {
 public:
  struct Box {
    std::string text;
    std::string caption;
    unsigned type;
    bool updatingLook;  // Cancel was enabled while the box was up
  };

  int ShowMessageBox(const char* text, const char* caption, unsigned type) override {
    boxes.push_back({text, caption, type, enabled[IDC_BTN_CANCEL]});
    WhileUp(text);
    if (closeBoxesAsked) {
      closeBoxesAsked = false;
      return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
    }
    if (answers.empty()) return IDOK;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void EnableControl(int id, bool on) override {
    enabled.at(id) = on;
    calls.push_back((on ? "enable " : "disable ") + std::to_string(id));
  }
  void SetDefaultButton(int id) override {
    defaultButton = id;
    calls.push_back("default " + std::to_string(id));
  }
  void FocusControl(int id) override {
    focus = id;
    calls.push_back("focus " + std::to_string(id));
  }
  int FocusedControl() const override { return focus; }
  void SetControlText(int id, const char* text) override { texts.at(id) = text; }
  void AnnounceProgress(bool phaseChanged) override {
    announced.push_back((phaseChanged ? texts.at(IDC_PHASE_TEXT) + " " : std::string()) +
                        texts.at(IDC_PERCENT_TEXT));
  }
  void SetProgressRange(int low, int high) override { range = {low, high}; }
  void SetProgressPos(int position) override { progress = position; }
  void SetListEntries(int id, const std::vector<std::string>& entries, int selected) override {
    lists.at(id) = {entries, selected};
  }
  int GetListSelection(int id) const override { return lists.at(id).selected; }
  void AppendMenuSeparator() override { menu.push_back("-"); }
  void AppendMenuItem(unsigned command, const char* text) override {
    menu.push_back(std::to_string(command) + " " + text);
    menuEnabled[command] = true;
  }
  void EnableMenuCommand(unsigned command, bool on) override {
    menuEnabled[command] = on;
    calls.push_back(std::string(on ? "enable menu " : "gray menu ") + std::to_string(command));
  }
  void ShowAboutBox() override {
    ++aboutBoxes;
    WhileUp(kAboutBoxName);
    closeBoxesAsked = false;
  }
  std::string ShowHelp() override {
    ++helpShown;
    return helpFailure;
  }
  void CloseHelp() override { ++helpClosed; }
  std::string OpenFolder(const std::filesystem::path& folder) override {
    opened.push_back(folder);
    return openFailure;
  }
  void EndDialog(int result) override { ended = result; }
  // The box up, if one is, answers as one closed otherwise once it returns.
  void CloseBoxes() override {
    ++boxesClosed;
    closeBoxesAsked = boxesUp > 0;
  }
  void HoldSessionEnd(bool held) override { sessionHolds.push_back(held); }

  WorkerChannel& Worker() override { return *this; }
  bool Arm(unsigned id, unsigned periodMs) override {
    std::lock_guard lock(mutex_);
    armed_[id] = periodMs;
    return timersWork_;
  }
  bool Stop(unsigned id) override {
    std::lock_guard lock(mutex_);
    armed_.erase(id);
    return timersWork_;
  }
  bool Post(unsigned message, std::intptr_t wParam) override {
    std::lock_guard lock(mutex_);
    posted_.emplace_back(message, wParam);
    posted_changed_.notify_all();
    return true;
  }

  // The worker's side.
  void RefuseTimers() {
    std::lock_guard lock(mutex_);
    timersWork_ = false;
  }
  std::map<unsigned, unsigned> Armed() const {
    std::lock_guard lock(mutex_);
    return armed_;
  }
  std::size_t PostedCount() const {
    std::lock_guard lock(mutex_);
    return posted_.size();
  }
  // The next message the worker posted, once it has; none after `patience`.
  std::optional<std::pair<unsigned, std::intptr_t>> TakePosted(
      std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    if (!posted_changed_.wait_for(lock, patience, [this] { return !posted_.empty(); })) {
      return std::nullopt;
    }
    auto message = posted_.front();
    posted_.pop_front();
    return message;
  }

  // What makes up Idle or Updating, as one comparable list.
  Lines Look() const {
    Lines look;
    for (const auto& [id, on] : enabled) {
      look.push_back(std::to_string(id) + (on ? " enabled" : " disabled"));
    }
    look.push_back("default " + std::to_string(defaultButton));
    look.push_back("focus " + std::to_string(focus));
    look.push_back("progress " + std::to_string(progress));
    look.push_back("phase '" + texts.at(IDC_PHASE_TEXT) + "'");
    look.push_back("percent '" + texts.at(IDC_PERCENT_TEXT) + "'");
    look.push_back(std::string("menu Close ") + (menuEnabled.at(SC_CLOSE) ? "enabled" : "grayed"));
    look.push_back(std::string("menu About ") +
                   (menuEnabled.at(IDM_ABOUTBOX) ? "enabled" : "grayed"));
    const auto logs = menuEnabled.find(IDM_SHOWLOGS);
    look.push_back(std::string("menu Logs ") + (logs == menuEnabled.end() ? "none"
                                                : logs->second            ? "enabled"
                                                                          : "grayed"));
    return look;
  }

  // The template's start: Cancel and the progress bar disabled.
  std::map<int, bool> enabled = {
      {IDOK, true},           {IDC_PORT_LIST, true},   {IDC_RATE_LIST, true},
      {IDC_BTN_UPDATE, true}, {IDC_BTN_CANCEL, false}, {IDC_BTN_HELP, true},
      {IDC_PROGRESS, false},
  };
  int defaultButton = IDC_BTN_UPDATE;
  int focus = 0;
  std::map<int, std::string> texts = {{IDC_PHASE_TEXT, ""}, {IDC_PERCENT_TEXT, ""}};
  std::pair<int, int> range{0, 0};
  struct List {
    Lines entries;
    int selected = -1;
    friend bool operator==(const List&, const List&) = default;
  };
  // The two drop-down lists, empty at first. A test picks an entry as the user
  // would by setting `selected`, then calls OnSelChangePort for the port list.
  std::map<int, List> lists = {{IDC_PORT_LIST, {}}, {IDC_RATE_LIST, {}}};
  std::string SelectedText(int id) const {
    const List& list = lists.at(id);
    return list.selected < 0 ? "" : list.entries.at(static_cast<std::size_t>(list.selected));
  }
  int progress = 0;
  Lines menu;
  std::map<unsigned, bool> menuEnabled = {{SC_RESTORE, true},  {SC_MOVE, true},
                                          {SC_SIZE, true},     {SC_MINIMIZE, true},
                                          {SC_MAXIMIZE, true}, {SC_CLOSE, true}};
  std::vector<Box> boxes;
  std::deque<int> answers;  // taken in order; IDOK once they run out
  Lines calls;              // enabling, default button, focus and menu, in order
  Lines announced;          // the phase (when it changed) and percentage told
  int aboutBoxes = 0;
  int helpShown = 0;
  std::string helpFailure;  // what ShowHelp answers; "" for help that opens
  int helpClosed = 0;
  std::vector<std::filesystem::path> opened;  // by OpenFolder, in order
  std::string openFailure;                    // what OpenFolder answers; "" for a folder opened
  std::optional<int> ended;
  int boxesClosed = 0;             // CloseBoxes calls
  bool closeBoxesAsked = false;    // the box up is to answer as closed
  std::vector<bool> sessionHolds;  // HoldSessionEnd's arguments, in turn

  // What reaches the window while the box saying `text` (kAboutBoxName for the
  // about box) is up, as that box's own message loop would hand it over.
  static constexpr const char* kAboutBoxName = "(about box)";
  std::function<void(const std::string& text)> whileBoxUp;
  int boxesUp = 0;
  int mostBoxesUp = 0;  // at one time

 private:
  void WhileUp(const std::string& text) {
    ++boxesUp;
    mostBoxesUp = std::max(mostBoxesUp, boxesUp);
    if (whileBoxUp) whileBoxUp(text);
    --boxesUp;
  }

  mutable std::mutex mutex_;
  std::condition_variable posted_changed_;
  std::map<unsigned, unsigned> armed_;
  std::deque<std::pair<unsigned, std::intptr_t>> posted_;
  bool timersWork_ = true;
};

}  // namespace selkin::test
