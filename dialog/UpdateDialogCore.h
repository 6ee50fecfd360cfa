#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "dialog/DialogBoxes.h"
#include "dialog/DialogLog.h"
#include "dialog/DialogView.h"
#include "dialog/PortRateLists.h"
#include "dialog/ProgressAnnouncer.h"
#include "engine/FlashWriter.h"
#include "engine/UpdateNotify.h"
#include "serial/SerialDriver.h"

namespace selkin {

// What the main dialog decides, whatever draws it: Idle or Updating and what
// either state enables; start-up with or without ports; Update, the boxes that
// ask first, and the start of the engine; the engine's timers; the progress
// shown; the outcome boxes; closing; the about item and help; the log of each
// update and the window menu's item that shows the logs; the buttons, the
// keys and the window menu's minimise and restore. It sees the window only
// through DialogView, and fills the window's two lists from what port
// discovery found.
//
// It is also the UpdateNotify the engine's worker reaches it through: those
// three calls come from the worker's thread and touch nothing here but the view.
class UpdateDialogCore final : public UpdateNotify {
 public:
  enum class State { kIdle, kUpdating, kEnded };

  // The keys the dialog takes for itself before the toolkit's own handling.
  enum class Key { kEscape, kF1, kOther };
  // Modifier keys held with a key, as flags.
  enum Modifier : unsigned {
    kShift = 1U << 0,
    kControl = 1U << 1,
    kAlt = 1U << 2,
    kMeta = 1U << 3
  };

  // `driver` is the one discovery probes the ports with and the engine uses.
  // `log` keeps the log of each update (its engine's driver feeds the
  // trace, see WindowUpdateLog); a window without one keeps none and has no
  // log item.
  UpdateDialogCore(DialogView& view, SerialDriver& driver, std::unique_ptr<CFlashWriter> writer,
                   std::unique_ptr<DialogLog> log = nullptr);
  // Joins a worker that still runs (the window refuses to close while one does).
  ~UpdateDialogCore() override;

  UpdateDialogCore(const UpdateDialogCore&) = delete;
  UpdateDialogCore& operator=(const UpdateDialogCore&) = delete;

  // The window's events, on its thread.

  // Adds the about item, fills the lists and becomes Idle; with no usable port,
  // says so and ends the dialog.
  void OnInitDialog();
  // A click of button `id` (IDC_BTN_UPDATE, IDC_BTN_CANCEL, IDC_BTN_HELP,
  // IDOK), or Enter while it is the default button; other ids do nothing.
  void OnButton(int id);
  // Update button, or Enter while it is the default button.
  void OnBtnUpdate();
  // Cancel button, or Enter while it is the default button.
  void OnBtnCancel();
  // Help button and F1; on Windows also F1 in one of the dialog's boxes.
  void OnBtnHelp();
  // The user picked a port in the port list: probe it for its rates.
  void OnSelChangePort();
  // The Exit button.
  void OnOK();
  // Every other request to close the window; refused while Updating.
  void OnCancel();
  // A command of the window menu. True when it goes on to the window's default
  // handling (minimise, restore, move, close); false when handled here.
  bool OnSysCommand(unsigned id);
  // The window menu's "Show Update Logs..." (IDM_SHOWLOGS): says once that a
  // log could not be written, then opens the log folder, made if missing.
  void OnShowUpdateLogs();
  // The file manager said, after DialogView::OpenFolder had handed `folder`
  // over, that it could not open it (`why`).
  void OnFolderNotOpened(const std::filesystem::path& folder, const std::string& why);
  // The window has been minimised or restored, whichever way (the title bar,
  // the taskbar, the window menu): the menu offers the other of the two.
  void OnMinimised(bool minimised);
  // A key pressed anywhere in the window, before the toolkit acts on it
  // (`modifiers`: Modifier flags). True when the key was taken here and the
  // toolkit must do nothing more with it.
  bool OnKeyDown(Key key, unsigned modifiers);
  // A tick of an engine timer; other ids are left to the window.
  void OnTimer(unsigned id);
  // A message the worker posted, now on the window's thread; handled once no
  // box of the dialog shows.
  void OnMessage(unsigned message, std::intptr_t wParam);
  // The window is going: no help window outlives it.
  void OnDestroy();
  // The program is asked from outside to end (`why`: a stop signal, the
  // session's end), as the command line is: with no update running the dialog
  // ends at once, closing any box it shows; with one running, the update is
  // cancelled and the dialog ends once its completion has come and its log has
  // been handed over, with no outcome box, so that the port is given back as
  // after any update. Asked again meanwhile, nothing more happens.
  void OnEndRequested(const char* why);
  // How long a window waits, after OnEndRequested, for a running update's
  // completion before it gives up on it. The engine looks at the cancel after
  // every byte and every wait, so the completion comes in milliseconds; the
  // bound is for a driver call the system itself holds up.
  static constexpr std::chrono::seconds kEndPatience{10};
  // Waits up to `patience` for the logs handed over so far to be written: for
  // a program that may be ended by the system as soon as it returns.
  void WaitLogWritten(std::chrono::milliseconds patience) {
    if (log_) log_->WaitWritten(patience);
  }
  // Whether an update's worker runs: started, its completion not yet handled.
  bool UpdateRunning() const { return updateRunning_; }

  void ShowProgress();
  void OnUpdateDone();
  void OnUpdateFailed(int code);
  void ResetToIdle();

  // UpdateNotify, from the worker's thread: only the engine's two timers and
  // its two completion messages go on to the view.
  bool SetTimer(unsigned id, unsigned periodMs) override;
  bool KillTimer(unsigned id) override;
  bool PostMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

  State GetState() const { return state_; }
  // Whether control `id` is enabled in `state` (Help is enabled in both).
  static bool IsEnabledIn(State state, int id);
  // Whether control `id` can have the keyboard focus in `state`: an enabled
  // tab stop.
  static bool TakesFocusIn(State state, int id);
  // The clock the progress announcements are timed by (tests drive their own).
  void SetClock(std::function<ProgressAnnouncer::Clock::time_point()> now) {
    now_ = std::move(now);
  }
  CFlashWriter& Writer() { return *writer_; }
  std::uint32_t RateMask() const { return lists_.RateMask(); }

 private:
  void EnterState(State state);
  // Probes the selected port again; true when that rebuilt the rate list.
  bool ProbeSelectedPort();
  // Puts the rate list into the window with its first entry selected.
  void ShowRateList();
  // The texts of the entries selected in the two lists; "" when none is.
  std::string SelectedPortName() const;
  std::string SelectedRateName() const;
  void StartEngine();
  // This build carries stand-in data and the selected port, opened to look at
  // it, is a real serial port. A port that does not open goes on to the
  // engine, whose own open then fails.
  bool WouldSendStandInToRealPort();
  int ShowBox(const char* text, unsigned type);
  // After the last box has closed: the focus on a control of the window.
  void RefocusAfterBox(int focusedBefore);
  void EndDialog(int result);
  void ShowOutcome(unsigned message, std::intptr_t wParam);
  // The completion message has come: the update's log goes to be written.
  void FinishLog(int result);
  // Tells the log the phase of the progress snapshot just taken, unless it is
  // still the one the last update left.
  void ObserveLoggedPhase(std::uint32_t position, std::uint32_t maximum, std::int16_t phase);
  void ShowFolderNotOpened(const std::filesystem::path& folder, const std::string& why);

  DialogView& view_;
  DialogBoxes boxes_;
  SerialDriver& driver_;
  PortRateLists lists_;
  ProgressAnnouncer announcer_;
  std::function<ProgressAnnouncer::Clock::time_point()> now_ = &ProgressAnnouncer::Clock::now;
  State state_ = State::kIdle;
  // From a successful Start to the completion message; the outcome's boxes
  // come after it, with the state still Updating.
  bool updateRunning_ = false;
  // OnEndRequested came while an update ran: its completion ends the dialog.
  bool endRequested_ = false;
  // Before the engine, whose driver it may be.
  std::unique_ptr<DialogLog> log_;
  // The engine keeps the last update's progress until the next one's first
  // phase begins: what it held as this update started is none of this one's.
  struct Snapshot {
    std::uint32_t position = 0;
    std::uint32_t maximum = 0;
    std::int16_t phase = 0;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
  };
  std::optional<Snapshot> staleProgress_;
  // Last, so that it is gone (its worker joined) before anything it may call.
  std::unique_ptr<CFlashWriter> writer_;
};

}  // namespace selkin
