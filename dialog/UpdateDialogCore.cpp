#include "dialog/UpdateDialogCore.h"

#include <string>
#include <vector>

#include "dialog/DialogIds.h"
#include "dialog/DialogLayout.h"
#include "engine/FirmwareImages.h"
#include "engine/ResultCodes.h"
#include "serial/PortTables.h"
#include "serial/RealSerialPort.h"
#include "updatelog/LogDestination.h"
#include "words/DialogTexts.h"
#include "words/PhaseTexts.h"
#include "words/ProgressFigures.h"
#include "words/ResultMessages.h"

namespace selkin {

namespace {

// The shortest period a window timer ticks at; a request for less gets this.
constexpr unsigned kMinimumTimerPeriodMs = 10;

// The controls that change with the state, in the order they are switched:
// those a state enables first, then those it disables.
struct StateControl {
  int id;
  bool enabledWhileUpdating;
};
constexpr StateControl kStateControls[] = {
    {IDC_BTN_UPDATE, false}, {IDOK, false},          {IDC_PORT_LIST, false},
    {IDC_RATE_LIST, false},  {IDC_BTN_CANCEL, true}, {IDC_PROGRESS, true},
};

bool IsEngineTimer(unsigned id) {
  return id == TIMER_READ || id == TIMER_PROGRESS;
}

// The button Enter presses in a state, which also takes the focus as it begins.
int DefaultButtonIn(UpdateDialogCore::State state) {
  return state == UpdateDialogCore::State::kUpdating ? IDC_BTN_CANCEL : IDC_BTN_UPDATE;
}

}  // namespace

UpdateDialogCore::UpdateDialogCore(DialogView& view, SerialDriver& driver,
                                   std::unique_ptr<CFlashWriter> writer,
                                   std::unique_ptr<DialogLog> log)
    : view_(view),
      boxes_(view, [this](int focusedBefore) { RefocusAfterBox(focusedBefore); }),
      driver_(driver),
      log_(std::move(log)),
      writer_(std::move(writer)) {}

UpdateDialogCore::~UpdateDialogCore() {
  // The engine joins its worker while everything the worker reaches still exists.
  writer_.reset();
}

bool UpdateDialogCore::IsEnabledIn(State state, int id) {
  if (id == IDC_BTN_HELP) return true;
  for (const StateControl& control : kStateControls) {
    if (control.id == id) return control.enabledWhileUpdating == (state == State::kUpdating);
  }
  return true;
}

bool UpdateDialogCore::TakesFocusIn(State state, int id) {
  const DialogControl* control = FindControl(kUpdateDialogLayout, id);
  return control != nullptr && (control->styles & kStyleTabStop) != 0 && IsEnabledIn(state, id);
}

void UpdateDialogCore::OnInitDialog() {
  const bool about = *kAboutMenuText != '\0';
  if (about || log_) view_.AppendMenuSeparator();
  if (about) view_.AppendMenuItem(IDM_ABOUTBOX, kAboutMenuText);
  // Enabled in both states, as Help is: it touches neither the update nor the
  // port, and its boxes hold the outcome back as the help's do.
  if (log_) view_.AppendMenuItem(IDM_SHOWLOGS, kShowLogsMenuText);

  if (!lists_.TakeDiscovery(ProbeAllPorts(driver_))) {
    ShowBox(kNoPortText, MB_ICONERROR);
    EndDialog(IDOK);
    return;
  }
  view_.SetListEntries(IDC_PORT_LIST, lists_.PortNames(), 0);
  // Each probe of the discovery rebuilt the rate list and the mask, so they
  // hold what the last port probed took, and selecting raises no change
  // notification: probe the selected port once more so the rates shown are its own.
  ProbeSelectedPort();
  ShowRateList();
  view_.SetProgressRange(0, 100);
  view_.EnableMenuCommand(SC_RESTORE, false);
  view_.EnableMenuCommand(SC_MOVE, true);
  view_.EnableMenuCommand(SC_SIZE, false);
  view_.EnableMenuCommand(SC_MINIMIZE, true);
  view_.EnableMenuCommand(SC_MAXIMIZE, false);
  view_.EnableMenuCommand(SC_CLOSE, true);
  view_.EnableMenuCommand(IDM_ABOUTBOX, true);
  state_ = State::kIdle;
  view_.FocusControl(IDC_BTN_UPDATE);
}

void UpdateDialogCore::EnterState(State state) {
  for (bool enable : {true, false}) {
    for (const StateControl& control : kStateControls) {
      if (IsEnabledIn(state, control.id) == enable) view_.EnableControl(control.id, enable);
    }
  }
  const int defaultButton = DefaultButtonIn(state);
  view_.SetDefaultButton(defaultButton);
  view_.FocusControl(defaultButton);
  state_ = state;
}

void UpdateDialogCore::OnButton(int id) {
  // IDCANCEL is none of them: close requests reach OnCancel, and Escape never gets this far.
  struct Button {
    int id;
    void (UpdateDialogCore::*onClick)();
  };
  static constexpr Button kButtons[] = {
      {IDC_BTN_UPDATE, &UpdateDialogCore::OnBtnUpdate},
      {IDC_BTN_CANCEL, &UpdateDialogCore::OnBtnCancel},
      {IDC_BTN_HELP, &UpdateDialogCore::OnBtnHelp},
      {IDOK, &UpdateDialogCore::OnOK},
  };
  for (const Button& button : kButtons) {
    if (button.id == id) (this->*button.onClick)();
  }
}

void UpdateDialogCore::OnBtnUpdate() {
  if (state_ != State::kIdle) return;
  if (WouldSendStandInToRealPort() &&
      ShowBox(kStandInWarningText, MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2) != IDYES) {
    return;
  }
  if (ShowBox(kConfirmText, MB_ICONINFORMATION | MB_OKCANCEL) != IDOK) return;
  // The dialog may have ended while it asked.
  if (state_ != State::kIdle) return;

  EnterState(State::kUpdating);
  view_.EnableMenuCommand(SC_CLOSE, false);
  view_.EnableMenuCommand(IDM_ABOUTBOX, false);
  StartEngine();
}

bool UpdateDialogCore::WouldSendStandInToRealPort() {
  if (EmbeddedImageDataKind() != ImageDataKind::StandIn) return false;
  const std::string port = SelectedPortName();
  return LookAtPort(driver_, port.c_str()) == OpenedPort::kRealSerialPort;
}

void UpdateDialogCore::StartEngine() {
  const std::string port = SelectedPortName();
  std::string rate = SelectedRateName();
  if (rate == kAutoRateName && lists_.RateMask() == 0) {
    // The last probe of this port could not open it (another program glanced
    // at it, perhaps): "Auto" has no rate to choose from, and the engine would
    // find that out only after the boot upload. Probe once more; a port that
    // still cannot be opened fails now, as the update's own open would.
    OnSelChangePort();
    rate = SelectedRateName();
    if (rate == kAutoRateName && lists_.RateMask() == 0) {
      // An update that ended before the engine began: logged as one whose
      // own open failed, which is what the user is told.
      if (log_) {
        log_->Begin(port, rate);
        log_->Note(
            "The port could not be opened to learn the rates it takes; the engine was not "
            "started.");
        log_->Finish(ERR_PORT_OPEN,
                     FailureDetail(ERR_PORT_OPEN, UpdateStep::kPortOpen, FailureCause::kOpenFailed),
                     0);
      }
      OnUpdateFailed(ERR_PORT_OPEN);
      return;
    }
  }
  if (log_) {
    Snapshot left;
    writer_->GetProgress(&left.position, &left.maximum, &left.phase);
    staleProgress_ = left;
    log_->Begin(port, rate);
  }
  if (writer_->Start(this, port.c_str(), rate.c_str(), lists_.RateMask()) == 0) {
    if (log_) log_->Abandon();
    ShowBox(kStartRefusedText, MB_ICONERROR);
    EndDialog(IDOK);
    return;
  }
  updateRunning_ = true;
  view_.HoldSessionEnd(true);
}

void UpdateDialogCore::OnBtnCancel() {
  writer_->RequestCancel();
}

void UpdateDialogCore::OnBtnHelp() {
  const std::string failure = view_.ShowHelp();
  // With a box up this is F1 pressed in it: a box saying why would stack over it.
  if (!failure.empty() && !boxes_.Showing()) ShowBox(failure.c_str(), MB_ICONWARNING);
}

void UpdateDialogCore::OnSelChangePort() {
  if (ProbeSelectedPort()) ShowRateList();
}

bool UpdateDialogCore::ProbeSelectedPort() {
  // A port that cannot be opened now (it vanished, or another program holds
  // it) empties the mask: nothing may start on the rates of the port probed
  // before, though the list still shows them.
  return lists_.TakeProbe(ProbePort(driver_, SelectedPortName().c_str()));
}

void UpdateDialogCore::ShowRateList() {
  const std::vector<std::string>& rates = lists_.RateNames();
  view_.SetListEntries(IDC_RATE_LIST, rates, rates.empty() ? -1 : 0);
}

std::string UpdateDialogCore::SelectedPortName() const {
  return PortRateLists::EntryAt(lists_.PortNames(), view_.GetListSelection(IDC_PORT_LIST));
}

std::string UpdateDialogCore::SelectedRateName() const {
  return PortRateLists::EntryAt(lists_.RateNames(), view_.GetListSelection(IDC_RATE_LIST));
}

void UpdateDialogCore::OnOK() {
  if (state_ != State::kIdle) return;
  EndDialog(IDOK);
}

void UpdateDialogCore::OnCancel() {
  if (state_ != State::kIdle) return;
  EndDialog(IDCANCEL);
}

bool UpdateDialogCore::OnSysCommand(unsigned id) {
  if ((id & 0xFFF0) == IDM_SHOWLOGS) {
    OnShowUpdateLogs();
    return false;
  }
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    // The item is grayed while Updating; a command that comes all the same is dropped.
    if (state_ == State::kIdle) boxes_.ShowAboutBox();
    return false;
  }
  // The whole value is compared here, not the masked one.
  if (id == SC_MINIMIZE) {
    OnMinimised(true);
  } else if (id == SC_RESTORE) {
    OnMinimised(false);
  }
  return true;
}

void UpdateDialogCore::OnShowUpdateLogs() {
  // Chosen from the window's menu, which no box of the dialog leaves open.
  if (!log_ || boxes_.Showing() || state_ == State::kEnded) return;
  if (const std::optional<std::string> notice = log_->TakeFailureNotice()) {
    ShowBox(notice->c_str(), MB_ICONWARNING);
  }
  std::filesystem::path folder;
  const std::string unready = log_->ReadyFolder(folder);
  if (!unready.empty()) {
    ShowBox(unready.c_str(), MB_ICONWARNING);
    return;
  }
  const std::string why = view_.OpenFolder(folder);
  if (!why.empty()) ShowFolderNotOpened(folder, why);
}

void UpdateDialogCore::OnFolderNotOpened(const std::filesystem::path& folder,
                                         const std::string& why) {
  boxes_.WhenNoBox([this, folder, why] {
    if (state_ != State::kEnded) ShowFolderNotOpened(folder, why);
  });
}

void UpdateDialogCore::ShowFolderNotOpened(const std::filesystem::path& folder,
                                           const std::string& why) {
  const std::string text =
      kLogFolderNotOpenedText + why + ".\n\n" + kLogFolderIsText + PathText(folder);
  ShowBox(text.c_str(), MB_ICONWARNING);
}

void UpdateDialogCore::OnMinimised(bool minimised) {
  view_.EnableMenuCommand(SC_RESTORE, minimised);
  view_.EnableMenuCommand(SC_MINIMIZE, !minimised);
}

bool UpdateDialogCore::OnKeyDown(Key key, unsigned modifiers) {
  switch (key) {
    case Key::kEscape:
      // Escape does nothing here, in either state: it neither closes the
      // window nor cancels an update.
      return true;
    case Key::kF1:
      // Shift+F1 and the like are the toolkit's.
      if (modifiers != 0) return false;
      // F1 anywhere in the dialog: the same help as the Help button.
      OnBtnHelp();
      return true;
    case Key::kOther:
      break;
  }
  return false;
}

void UpdateDialogCore::OnTimer(unsigned id) {
  if (id == TIMER_READ) {
    writer_->SignalTimeout();
  } else if (id == TIMER_PROGRESS) {
    ShowProgress();
  }
}

void UpdateDialogCore::ShowProgress() {
  std::uint32_t position = 0;
  std::uint32_t maximum = 0;
  std::int16_t phase = 0;
  writer_->GetProgress(&position, &maximum, &phase);
  ObserveLoggedPhase(position, maximum, phase);
  if (maximum == 0) return;

  const std::uint32_t percent = ProgressPercent(position, maximum);
  const std::string percentText = PercentText(percent);
  const char* phaseText = PhaseTextFor(phase);
  view_.SetProgressPos(static_cast<int>(percent));
  view_.SetControlText(IDC_PERCENT_TEXT, percentText.c_str());
  view_.SetControlText(IDC_PHASE_TEXT, phaseText);
  switch (announcer_.Take(phaseText, percentText, now_())) {
    case ProgressAnnouncer::News::kNone:
      break;
    case ProgressAnnouncer::News::kPercent:
      view_.AnnounceProgress(false);
      break;
    case ProgressAnnouncer::News::kPhaseAndPercent:
      view_.AnnounceProgress(true);
      break;
  }
}

void UpdateDialogCore::OnMessage(unsigned message, std::intptr_t wParam) {
  // The update's end is the message's arrival, however long a box holds its
  // outcome back.
  const bool completion = message == WM_UPDATE_DONE || message == WM_UPDATE_FAILED;
  if (completion && updateRunning_) {
    updateRunning_ = false;
    view_.HoldSessionEnd(false);
  }
  if (state_ == State::kUpdating) {
    if (message == WM_UPDATE_DONE) {
      FinishLog(0);
    } else if (message == WM_UPDATE_FAILED) {
      FinishLog(static_cast<int>(wParam));
    }
  }
  if (completion && endRequested_) {
    // The program is ending: the outcome is in the log, and no box waits for
    // a user who asked for the end.
    view_.CloseBoxes();
    EndDialog(IDCANCEL);
    return;
  }
  // The box that may show now is the help's, opened mid-update; the outcome's
  // boxes come once it has gone rather than over it.
  boxes_.WhenNoBox([this, message, wParam] { ShowOutcome(message, wParam); });
}

void UpdateDialogCore::ShowOutcome(unsigned message, std::intptr_t wParam) {
  // Nothing is shown for a window that has ended.
  if (state_ == State::kEnded) return;
  if (message == WM_UPDATE_DONE) {
    OnUpdateDone();
  } else if (message == WM_UPDATE_FAILED) {
    OnUpdateFailed(static_cast<int>(wParam));
  }
}

void UpdateDialogCore::FinishLog(int result) {
  if (!log_) return;
  std::uint32_t position = 0;
  std::uint32_t maximum = 0;
  std::int16_t phase = 0;
  writer_->GetProgress(&position, &maximum, &phase);
  ObserveLoggedPhase(position, maximum, phase);
  staleProgress_.reset();
  log_->Finish(result, writer_->GetFailureDetail(), writer_->WorkingRate());
}

void UpdateDialogCore::ObserveLoggedPhase(std::uint32_t position, std::uint32_t maximum,
                                          std::int16_t phase) {
  if (!log_) return;
  if (staleProgress_) {
    if (*staleProgress_ == Snapshot{position, maximum, phase}) return;
    staleProgress_.reset();
  }
  log_->ObservePhase(phase);
}

void UpdateDialogCore::OnUpdateDone() {
  ShowBox(kCompletedText, MB_ICONINFORMATION);
  ShowBox(kNormalModeText, MB_ICONINFORMATION);
  ResetToIdle();
}

void UpdateDialogCore::OnUpdateFailed(int code) {
  ShowBox(ResultMessageFor(code), MB_ICONWARNING);
  ResetToIdle();
}

void UpdateDialogCore::ResetToIdle() {
  if (state_ == State::kEnded) return;
  EnterState(State::kIdle);
  announcer_.Reset();
  view_.SetProgressPos(0);
  view_.SetControlText(IDC_PHASE_TEXT, "");
  view_.SetControlText(IDC_PERCENT_TEXT, "");
  view_.EnableMenuCommand(SC_CLOSE, true);
  view_.EnableMenuCommand(IDM_ABOUTBOX, true);
}

void UpdateDialogCore::OnDestroy() {
  view_.CloseHelp();
}

void UpdateDialogCore::OnEndRequested(const char* why) {
  if (state_ == State::kEnded || endRequested_) return;
  if (updateRunning_) {
    endRequested_ = true;
    writer_->RequestCancel();
    if (log_) log_->Note(std::string(kEndRequestedNote) + why + ".");
    return;
  }
  // Any box (a question before an update, an outcome, the about box) answers
  // as one closed otherwise once the dialog has ended.
  EndDialog(IDCANCEL);
  view_.CloseBoxes();
}

int UpdateDialogCore::ShowBox(const char* text, unsigned type) {
  // Nothing is shown for a window that has ended; a box closed answers no.
  if (state_ == State::kEnded) return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
  return boxes_.ShowMessageBox(text, kDialogTitle, type);
}

void UpdateDialogCore::RefocusAfterBox(int focusedBefore) {
  // The window may have handed the focus back itself; a window that has
  // ended needs none.
  if (state_ == State::kEnded || TakesFocusIn(state_, view_.FocusedControl())) return;
  view_.FocusControl(TakesFocusIn(state_, focusedBefore) ? focusedBefore : DefaultButtonIn(state_));
}

void UpdateDialogCore::EndDialog(int result) {
  state_ = State::kEnded;
  view_.EndDialog(result);
}

bool UpdateDialogCore::SetTimer(unsigned id, unsigned periodMs) {
  if (!IsEngineTimer(id)) return false;
  return view_.Worker().Arm(id,
                            periodMs < kMinimumTimerPeriodMs ? kMinimumTimerPeriodMs : periodMs);
}

bool UpdateDialogCore::KillTimer(unsigned id) {
  if (!IsEngineTimer(id)) return false;
  return view_.Worker().Stop(id);
}

bool UpdateDialogCore::PostMessage(unsigned message, std::intptr_t wParam,
                                   std::intptr_t /*lParam*/) {
  if (message != WM_UPDATE_DONE && message != WM_UPDATE_FAILED) return false;
  return view_.Worker().Post(message, wParam);
}

}  // namespace selkin
