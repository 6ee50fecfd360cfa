#include "qtui/StopSignalWatch_posix.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace selkin {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's writing end, for the handler; -1 while no watch is set up.
std::atomic<int> g_writeEnd{-1};

extern "C" void OnStopSignal(int signal) {
  const int savedErrno = errno;
  const int fd = g_writeEnd.load();
  if (fd >= 0) {
    const unsigned char number = static_cast<unsigned char>(signal);
    // Non-blocking: with the pipe full, the signals already in it say enough.
    [[maybe_unused]] const ssize_t written = write(fd, &number, 1);
  }
  errno = savedErrno;
}

}  // namespace

StopSignalWatch::StopSignalWatch(Handler onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
  if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::fprintf(stderr, "The stop signals cannot be watched: %s\n", std::strerror(errno));
    pipe_[0] = pipe_[1] = -1;
    return;
  }
  g_writeEnd.store(pipe_[1]);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART;
  for (const int signal : kStopSignals) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) != 0) continue;
    if (before.sa_handler == SIG_IGN) continue;
    if (sigaction(signal, &action, nullptr) != 0) {
      std::fprintf(stderr, "%s cannot be watched: %s\n", SignalName(signal), std::strerror(errno));
    }
  }
  // A signal blocked by whoever started the program would never come.
  sigset_t stops;
  sigemptyset(&stops);
  for (const int signal : kStopSignals) sigaddset(&stops, signal);
  pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
  notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Drain(); });
}

StopSignalWatch::~StopSignalWatch() {
  // The handlers stay and do nothing from here on: the window's end is the
  // program's, and a second signal right after the first must not kill it
  // on its last steps (the guard, the simulated radio of the demo).
  g_writeEnd.store(-1);
  delete notifier_;
  for (int& fd : pipe_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void StopSignalWatch::Drain() {
  unsigned char numbers[16];
  for (;;) {
    const ssize_t got = read(pipe_[0], numbers, sizeof numbers);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    for (ssize_t i = 0; i < got; ++i) {
      if (onSignal_) onSignal_(numbers[i]);
    }
  }
}

const char* StopSignalWatch::SignalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGINT:
      return "SIGINT";
    default:
      return "a signal";
  }
}

}  // namespace selkin
