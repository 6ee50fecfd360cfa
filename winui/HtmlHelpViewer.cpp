#include "winui/HtmlHelpViewer.h"

#include <htmlhelp.h>

#include <vector>

namespace selkin::winui {

namespace {

// The two commands used, as the HTML Help API numbers them.
static_assert(HH_DISPLAY_TOPIC == 0x0000 && HH_CLOSE_ALL == 0x0012);

std::string SystemFolderFile(const char* name) {
  const UINT size = GetSystemDirectoryA(nullptr, 0);
  if (size == 0) return {};
  std::vector<char> folder(size, '\0');
  const UINT length = GetSystemDirectoryA(folder.data(), size);
  if (length == 0 || length >= size) return {};
  return std::string(folder.data(), length) + "\\" + name;
}

// A drive's or a share's full path; anything else would be looked up from the
// current folder.
bool IsFullPath(const std::string& path) {
  const bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  const bool share = path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
  return drive || share;
}

}  // namespace

HtmlHelpViewer::~HtmlHelpViewer() {
  CloseAll();
  if (module_ != nullptr) FreeLibrary(module_);
}

bool HtmlHelpViewer::Bind() {
  if (htmlHelp_ != nullptr) return true;
  if (module_ == nullptr) {
    const std::string control = SystemFolderFile("hhctrl.ocx");
    if (control.empty()) return false;
    module_ = LoadLibraryA(control.c_str());
    if (module_ == nullptr) return false;
  }
  // The address of a function of a known type, as GetProcAddress gives every one.
  htmlHelp_ = reinterpret_cast<HtmlHelpFunction>(
      reinterpret_cast<void*>(GetProcAddress(module_, "HtmlHelpA")));
  return htmlHelp_ != nullptr;
}

HtmlHelpViewer::Outcome HtmlHelpViewer::DisplayTopic(const std::string& file) {
  if (!IsFullPath(file)) return Outcome::kNoFile;
  const DWORD attributes = GetFileAttributesA(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Outcome::kNoFile;
  }
  if (!Bind()) return Outcome::kNoViewer;
  htmlHelp_(nullptr, file.c_str(), HH_DISPLAY_TOPIC, 0);
  return Outcome::kOpened;
}

void HtmlHelpViewer::CloseAll() {
  if (htmlHelp_ != nullptr) htmlHelp_(nullptr, nullptr, HH_CLOSE_ALL, 0);
}

}  // namespace selkin::winui
