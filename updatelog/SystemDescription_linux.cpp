/*
 * Describes a Linux system in one line: what uname says, then the distribution's name if an
 * os-release file gives one. A failed step shortens the line but never fails the call.
 */
#include <sys/utsname.h>

#include <fstream>
#include <sstream>

#include "updatelog/SystemDescription.h"

namespace selkin {
namespace {

constexpr std::size_t kMaxOsReleaseBytes = 16384;

std::string ReadSmallFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text(kMaxOsReleaseBytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A shorter file ends the read early, and gcount tells how much of the buffer is text.
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

}  // namespace

std::string DescribeSystem() {
  std::string text;
  utsname names{};
  if (uname(&names) == 0) {
    text = std::string(names.sysname) + " " + names.release + " " + names.version + " " +
           names.machine;
  } else {
    text = "Linux (uname failed)";
  }
  std::string pretty = OsReleasePrettyName(ReadSmallFile("/etc/os-release"));
  // Tried when the first file is missing or has no PRETTY_NAME.
  if (pretty.empty()) pretty = OsReleasePrettyName(ReadSmallFile("/usr/lib/os-release"));
  if (!pretty.empty()) text += "; " + pretty;
  return text;
}

}  // namespace selkin
