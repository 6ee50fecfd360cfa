#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace selkin {

// Turns the stop signals a desktop session or a terminal sends (SIGTERM at
// log-out or shutdown, SIGHUP when the terminal goes, SIGINT for Ctrl-C) into
// a call on the Qt thread, so that the window can end as its user would
// have it end: the signal's handler only writes the signal's number into a
// pipe, which a QSocketNotifier reads. A signal that was ignored when the
// watch began (nohup, a caller's `trap '' HUP`) stays ignored: whoever started
// the program asked for that.
//
// One watch at a time in a process. Its handlers stay when it goes, doing
// nothing: a stop signal after the window has ended ends nothing halfway.
class StopSignalWatch final : public QObject {
 public:
  using Handler = std::function<void(int signal)>;

  explicit StopSignalWatch(Handler onSignal, QObject* parent = nullptr);
  ~StopSignalWatch() override;

  StopSignalWatch(const StopSignalWatch&) = delete;
  StopSignalWatch& operator=(const StopSignalWatch&) = delete;

  // False when the pipe or a handler could not be set up (the signals then do
  // what they did before); the reason went to standard error.
  bool Watching() const { return notifier_ != nullptr; }

  // "SIGTERM", "SIGHUP", "SIGINT".
  static const char* SignalName(int signal);

 private:
  void Drain();

  Handler onSignal_;
  int pipe_[2] = {-1, -1};
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace selkin
