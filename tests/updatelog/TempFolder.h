/*
 * Gives a test a folder of its own and plain helpers to read and write whole files in it.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace selkin::test {

// A new, empty folder of this test's own under the system's temporary folder,
// removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path candidate =
          std::filesystem::temp_directory_path() / ("selkin-log-test-" + std::to_string(random()));
      std::error_code ec;
      // A name already taken makes this return false, and the loop then draws another; only a
      // folder newly created here is adopted, so the destructor removes nothing that was there
      // before.
      if (std::filesystem::create_directory(candidate, ec)) {
        path_ = candidate;
        return;
      }
    }
    throw std::runtime_error("no temporary folder could be made");
  }
  ~TempFolder() {
    std::error_code ec;
    // The overload with an error code reports a failed removal there, where the other would throw
    // out of a destructor.
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Binary mode keeps line ends as they were written, so a test can compare exact bytes on Windows
// too.
inline std::string ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWhole(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace selkin::test
