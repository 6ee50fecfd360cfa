/*
 * Describes a Windows system in one line: version and build, service pack, processor and, where it
 * applies, Wine. Functions that may not exist are looked up in ntdll at run time, and a null
 * result skips their step, so the program starts without them.
 */
#include "serial/Win32.h"

#include <cstdio>
#include <string>

#include "updatelog/SystemDescription.h"

namespace selkin {
namespace {

using RtlGetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);
using WineVersionCall = const char*(CDECL*)();

// A function of ntdll, or nothing.
template <typename Call>
Call NtdllCall(const char* name) {
  // ntdll is loaded in every Windows process, so its handle is only looked up and no reference has
  // to be released.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return nullptr;
  return reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(ntdll, name)));
}

// Characters outside ASCII become '?', one for each UTF-16 unit.
std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; *text != L'\0'; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

}  // namespace

std::string DescribeSystem() {
  OSVERSIONINFOW version{};
  // Has to be set before either version call, as it tells them which structure they are filling.
  version.dwOSVersionInfoSize = sizeof version;
  bool known = false;
  // GetVersionEx answers as the program's manifest lets it, RtlGetVersion as the system is.
  if (const auto rtlGetVersion = NtdllCall<RtlGetVersionCall>("RtlGetVersion")) {
    // The two calls report success in opposite ways: RtlGetVersion with 0, GetVersionExW with
    // anything but 0.
    known = rtlGetVersion(&version) == 0;
  }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!known) known = GetVersionExW(&version) != 0;
#pragma GCC diagnostic pop
  std::string text = "Windows";
  if (known) {
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, " %lu.%lu build %lu",
                  static_cast<unsigned long>(version.dwMajorVersion),
                  static_cast<unsigned long>(version.dwMinorVersion),
                  static_cast<unsigned long>(version.dwBuildNumber));
    text += numbers;
    if (version.szCSDVersion[0] != L'\0') {
      text += ' ';
      text += Narrow(version.szCSDVersion);
    }
  } else {
    text += " (version unknown)";
  }
  SYSTEM_INFO info{};
  // The native call gives the machine's processor even to a 32-bit program on 64-bit Windows,
  // where GetSystemInfo would describe the emulated one. Other processors than these two add
  // nothing.
  GetNativeSystemInfo(&info);
  if (info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64) text += " x64";
  if (info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_ARM64) text += " ARM64";
  // Wine's ntdll alone has this; real Windows does not.
  if (const auto wineVersion = NtdllCall<WineVersionCall>("wine_get_version")) {
    const char* wine = wineVersion();
    // Appending a null pointer to a string is undefined, so null becomes an empty text.
    text += std::string("; under Wine ") + (wine != nullptr ? wine : "");
  }
  return text;
}

}  // namespace selkin
