#include "qtui/FolderOpener_linux.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace selkin {

struct FolderOpener::Shared {
  std::mutex mutex;
  bool open = true;  // false once the opener has gone
};

namespace {

std::string Reason(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// How xdg-open ended, where that is a failure; "" for a success.
std::string Failure(const std::string& name, int status) {
  if (WIFSIGNALED(status)) {
    return name + " was ended by signal " + std::to_string(WTERMSIG(status));
  }
  if (!WIFEXITED(status)) return {};
  switch (WEXITSTATUS(status)) {
    case 0:
      return {};
    // xdg-open's own statuses.
    case 1:
      return name + " did not understand its command line";
    case 2:
      return name + " found no such folder";
    case 3:
      return name + " found no program to open a folder with";
    case 4:
      return "the file manager could not open it";
    default:
      return name + " ended with status " + std::to_string(WEXITSTATUS(status));
  }
}

// The spawn's settings, undone once it has been made.
class SpawnSettings {
 public:
  SpawnSettings() {
    actionsMade_ = posix_spawn_file_actions_init(&actions_) == 0;
    attributesMade_ = posix_spawnattr_init(&attributes_) == 0;
  }
  ~SpawnSettings() {
    if (actionsMade_) posix_spawn_file_actions_destroy(&actions_);
    if (attributesMade_) posix_spawnattr_destroy(&attributes_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  // 0, or the error that kept the settings from being made.
  int Make() {
    if (!actionsMade_ || !attributesMade_) return ENOMEM;
    // Nothing to read; and no descriptor of this program (a serial port, the
    // single-instance lock) goes on to a file manager that outlives it.
    if (const int e = posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0)) {
      return e;
    }
    if (const int e = posix_spawn_file_actions_addclosefrom_np(&actions_, 3)) return e;
    // A session of its own, so that a Ctrl-C meant for this program in the
    // terminal it was started from does not reach the file manager; and the
    // signals as a new program expects them.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    if (const int e = posix_spawnattr_setsigmask(&attributes_, &none)) return e;
    if (const int e = posix_spawnattr_setsigdefault(&attributes_, &all)) return e;
    return posix_spawnattr_setflags(
        &attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
  }

  const posix_spawn_file_actions_t* Actions() const { return &actions_; }
  const posix_spawnattr_t* Attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_{};
  posix_spawnattr_t attributes_{};
  bool actionsMade_ = false;
  bool attributesMade_ = false;
};

}  // namespace

FolderOpener::FolderOpener(std::string program, std::chrono::milliseconds watch)
    : program_(std::move(program)), watch_(watch), shared_(std::make_shared<Shared>()) {}

FolderOpener::~FolderOpener() {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->open = false;
}

std::string FolderOpener::Open(const std::filesystem::path& folder, Report lateFailure) {
  const std::string name = std::filesystem::path(program_).filename().string();
  SpawnSettings settings;
  if (const int error = settings.Make()) {
    return name + " could not be started (" + Reason(error) + ")";
  }
  std::string folderText = folder.string();
  std::string programText = program_;
  std::vector<char*> argv = {programText.data(), folderText.data(), nullptr};
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, program_.c_str(), settings.Actions(), settings.Attributes(),
                                 argv.data(), environ);
  if (error == ENOENT) return name + " was not found (it comes with xdg-utils)";
  if (error != 0) return name + " could not be started (" + Reason(error) + ")";

  const auto started = std::chrono::steady_clock::now();
  try {
    std::thread([shared = shared_, pid, started, watch = watch_, name,
                 report = std::move(lateFailure)] {
      int status = 0;
      pid_t ended = -1;
      do {
        ended = waitpid(pid, &status, 0);
      } while (ended < 0 && errno == EINTR);
      if (ended != pid || std::chrono::steady_clock::now() - started > watch) return;
      const std::string why = Failure(name, status);
      if (why.empty()) return;
      std::lock_guard<std::mutex> lock(shared->mutex);
      if (shared->open && report) report(why);
    }).detach();
  } catch (const std::system_error&) {
    // Nothing waits for it: it is reaped when this program ends, and a
    // failure goes untold. The folder was handed over all the same.
  }
  return {};
}

}  // namespace selkin
