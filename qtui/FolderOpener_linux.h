#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace selkin {

// Opens folders in the desktop's file manager through xdg-open, started
// without a shell, in a session of its own, with none of this program's
// descriptors but its standard output and error; the caller never waits for it.
//
// xdg-open may run for as long as the file manager it starts, so a thread of
// the opener's waits for each one (none is left a zombie), and a failure it
// ends with within `watch` of its start is told to that opening's report, on
// that thread. Later than that, its end is the file manager's and no news.
class FolderOpener {
 public:
  // What xdg-open's failure was, as a clause for the user.
  using Report = std::function<void(const std::string& why)>;

  explicit FolderOpener(std::string program = "xdg-open",
                        std::chrono::milliseconds watch = std::chrono::seconds(15));
  // From here on no report is made; an xdg-open still running runs on.
  ~FolderOpener();

  FolderOpener(const FolderOpener&) = delete;
  FolderOpener& operator=(const FolderOpener&) = delete;

  // "" once xdg-open has started on `folder`; otherwise why it could not start.
  std::string Open(const std::filesystem::path& folder, Report lateFailure);

 private:
  struct Shared;

  std::string program_;
  std::chrono::milliseconds watch_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace selkin
