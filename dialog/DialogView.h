#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "dialog/WorkerChannel.h"

namespace selkin {

// All the dialog's logic sees of a window: controls by id, boxes, the window
// menu, the two engine timers, help and the end of the dialog. A Qt window, a
// native Win32 window and tests implement it; none of them decides anything.
//
// Every call comes on the window's own thread, except what the update's worker
// asks of the window's WorkerChannel from its own thread.
class DialogView {
 public:
  virtual ~DialogView() = default;

  // A modal box over the window, titled `caption` (both texts in UTF-8: a
  // path in one may be any user's), with the buttons and icon of
  // `type` (MB_*); returns once the user has closed it, with the answer: IDOK
  // or IDCANCEL, or for MB_YESNO IDYES or IDNO. A box closed otherwise answers
  // IDCANCEL (IDNO for MB_YESNO).
  virtual int ShowMessageBox(const char* text, const char* caption, unsigned type) = 0;

  virtual void EnableControl(int id, bool enabled) = 0;
  // The button Enter presses.
  virtual void SetDefaultButton(int id) = 0;
  virtual void FocusControl(int id) = 0;
  // The id of the window's control that has the keyboard focus; 0 when none
  // of its controls has it (a box has it, or no window of the program).
  virtual int FocusedControl() const = 0;
  // The text of a static control (IDC_PHASE_TEXT, IDC_PERCENT_TEXT).
  virtual void SetControlText(int id, const char* text) = 0;
  virtual void SetProgressRange(int low, int high) = 0;
  virtual void SetProgressPos(int position) = 0;
  // Tells a screen reader what the progress display now shows, as set just
  // before: the percentage text, and with `phaseChanged` the phase text and
  // the progress bar it names. The window's own changes of text and value
  // come as its toolkit sends them; this is the news worth speaking, which
  // the dialog's logic gives no more often than a person can follow it.
  virtual void AnnounceProgress(bool phaseChanged) = 0;

  // Drop-down list `id` (IDC_PORT_LIST, IDC_RATE_LIST): its entries become
  // `texts`, in that order, and entry `selected` is selected (-1: none). Raises
  // no selection-change notification: only the user's own pick in the port
  // list reaches the dialog's OnSelChangePort.
  virtual void SetListEntries(int id, const std::vector<std::string>& texts, int selected) = 0;
  // The index of the entry selected in list `id`; -1 when none is.
  virtual int GetListSelection(int id) const = 0;

  // The window menu: items appended after the system's own, and any item by command.
  virtual void AppendMenuSeparator() = 0;
  virtual void AppendMenuItem(unsigned command, const char* text) = 0;
  virtual void EnableMenuCommand(unsigned command, bool enabled) = 0;

  // The about box, modal; returns once it is closed.
  virtual void ShowAboutBox() = 0;
  // Opens the help at its start page: "" when it did, else what keeps it from
  // being shown, for the user to read. Shows no box of its own.
  virtual std::string ShowHelp() = 0;
  // Closes every help window.
  virtual void CloseHelp() = 0;

  // Opens `folder` in the desktop's file manager without waiting for it: ""
  // once it has been handed over, else what kept it from being opened, for
  // the user to read. A failure the file manager tells of only later reaches
  // the dialog's OnFolderNotOpened. Shows no box of its own.
  virtual std::string OpenFolder(const std::filesystem::path& folder) = 0;

  // Ends the modal dialog with `result` (IDOK, IDCANCEL).
  virtual void EndDialog(int result) = 0;
  // Closes the dialog's box that shows, if one does, as its user would
  // dismiss it: its ShowMessageBox or ShowAboutBox returns (the box answers
  // as one closed otherwise). For a dialog that ends with a box up.
  virtual void CloseBoxes() = 0;
  // While `held`, the session's end (a shutdown, a log-off) waits for the
  // program, which says why (kSessionEndHeldText) where the system shows
  // that; a system without such a hold does nothing.
  virtual void HoldSessionEnd(bool held) = 0;

  // What the worker's thread reaches the window through. The window owns it
  // for as long as the window exists.
  virtual WorkerChannel& Worker() = 0;
};

}  // namespace selkin
