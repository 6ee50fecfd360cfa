/*
 * Makes folders and writes a log through a Windows HANDLE kept as an integer in handle_, where -1
 * stands for no file. An open call fills it, Write sends the text in chunks, and Close flushes and
 * releases it; the destructor releases it if Close was not called. Reason turns a system error
 * code into the text handed back in `error`, so the code has to be fetched before another system
 * call replaces it.
 */
#include "serial/Win32.h"

#include <algorithm>
#include <string>

#include "updatelog/LogFile.h"

namespace selkin {

namespace fs = std::filesystem;

namespace {

// The system's own words for `code`, in UTF-8, without the closing line break.
std::string Reason(DWORD code) {
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address here,
  // hence the odd cast below; LocalFree has to release it.
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason;
  if (length > 0 && text != nullptr) {
    // The first call only measures, the second converts. Passing the length keeps a terminating
    // null out of the count.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    reason.resize(static_cast<std::size_t>(size > 0 ? size : 0));
    if (size > 0) {
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), reason.data(), size, nullptr,
                          nullptr);
    }
  }
  if (text != nullptr) LocalFree(text);
  // System messages end in a full stop and a line break, which would split the line they are put
  // into: "Access is denied.\r\n" becomes "Access is denied".
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  // A code without a message still tells something, such as "error 1234".
  if (reason.empty()) reason = "error " + std::to_string(code);
  return reason;
}

// Goes over UTF-8, because path::string() converts to the narrow code page and may throw for a
// name that does not fit it.
std::string Text(const fs::path& path) {
  const std::u8string u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

HANDLE AsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

bool CreatePrivateFolders(const fs::path& folder, std::string& error) {
  fs::path partial;
  // CreateDirectoryW makes one level at a time. For C:\Logs\New the parts are "C:", "\", "Logs"
  // and "New", and the calls are for C:\Logs, then C:\Logs\New.
  for (const fs::path& part : folder) {
    partial /= part;
    // "C:", "\" and "\\server\share" are no folders to make.
    if (!partial.has_relative_path()) continue;
    if (CreateDirectoryW(partial.c_str(), nullptr)) continue;
    const DWORD failure = GetLastError();
    if (failure == ERROR_ALREADY_EXISTS) {
      // A plain file of that name gives the same error as a folder, so the attributes decide.
      const DWORD attributes = GetFileAttributesW(partial.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        continue;
      }
      error = Text(partial) + " is not a folder";
      return false;
    }
    error = Text(partial) + ": " + Reason(failure);
    return false;
  }
  return true;
}

LogFile::~LogFile() {
  if (handle_ != -1) CloseHandle(AsHandle(handle_));
}

// FILE_SHARE_READ alone lets others read the log while it is being written, but not write to it or
// delete it.
LogFile::Created LogFile::CreateNew(const fs::path& path, std::string& error) {
  // CREATE_NEW fails on any name that exists, a link included, and never follows one.
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == win32::InvalidHandle()) {
    const DWORD failure = GetLastError();
    if (failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS) return Created::kExists;
    error = Reason(failure);
    return Created::kFailed;
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
  return Created::kYes;
}

bool LogFile::OpenNamed(const fs::path& path, std::string& error) {
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  // The handle alone tells success: CREATE_ALWAYS sets ERROR_ALREADY_EXISTS even when it has
  // opened and emptied an existing file.
  if (h == win32::InvalidHandle()) {
    error = Reason(GetLastError());
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(h);
  return true;
}

bool LogFile::Write(std::string_view text, std::string& error) {
  while (!text.empty()) {
    // WriteFile counts in a DWORD, narrower than a 64-bit size_t, so a call takes at most 1 MiB:
    // 2.5 MiB goes out as 1, 1 and 0.5.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 20));
    DWORD written = 0;
    if (!WriteFile(AsHandle(handle_), text.data(), chunk, &written, nullptr)) {
      error = Reason(GetLastError());
      return false;
    }
    // A success that wrote nothing would otherwise repeat this loop for ever.
    if (written == 0) {
      error = "nothing was written";
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}

bool LogFile::Close(std::string& error) {
  if (handle_ == -1) return true;
  const HANDLE h = AsHandle(handle_);
  // Given up before the close, so that the destructor cannot close the same handle again.
  handle_ = -1;
  bool ok = true;
  // Only disk files are flushed; on a pipe FlushFileBuffers would wait until the other end has
  // read everything.
  if (GetFileType(h) == FILE_TYPE_DISK && !FlushFileBuffers(h)) {
    error = Reason(GetLastError());
    ok = false;
  }
  // The handle is closed even after a failed flush, but the flush's error is the one kept.
  if (!CloseHandle(h) && ok) {
    error = Reason(GetLastError());
    ok = false;
  }
  return ok;
}

}  // namespace selkin
