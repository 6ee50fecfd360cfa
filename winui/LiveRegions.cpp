/*
 * Marks windows as live regions through a COM service and raises the events that tell clients of
 * changes. The constructor obtains the service, Mark records the windows it annotated, and Forget
 * clears those before the destructor releases the service. Announce uses none of this state.
 */
#include "winui/LiveRegions.h"

// The GUIDs of the property services, defined here, in their one user.
#include <initguid.h>
#include <ole2.h>
#include <oleacc.h>

namespace selkin::winui {

namespace {

// UI Automation's LiveSetting property and its value Polite (uiautomationcore.h,
// which MinGW lacks).
constexpr GUID kLiveSettingProperty = {
    0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr LONG kPolite = 1;

}  // namespace

LiveRegions::LiveRegions() {
  const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // S_FALSE, when COM already runs on this thread, counts as success and also needs its
  // CoUninitialize; a failure such as RPC_E_CHANGED_MODE must not get one.
  comStarted_ = SUCCEEDED(started);
  if (!comStarted_) return;
  void* services = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IAccPropServices, &services))) {
    services_ = static_cast<IAccPropServices*>(services);
  }
}

LiveRegions::~LiveRegions() {
  Forget();
  // The service must be released before CoUninitialize, which may unload the library its code
  // lives in.
  if (services_ != nullptr) services_->Release();
  if (comStarted_) CoUninitialize();
}

void LiveRegions::Mark(HWND text) {
  if (services_ == nullptr || text == nullptr) return;
  VARIANT polite{};
  polite.vt = VT_I4;
  polite.lVal = kPolite;
  if (SUCCEEDED(services_->SetHwndProp(text, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                       kLiveSettingProperty, polite))) {
    marked_.push_back(text);
  }
}

void LiveRegions::Forget() {
  // No null check on services_ is needed: marked_ gains entries only through a working service.
  for (const HWND text : marked_) {
    MSAAPROPID property = kLiveSettingProperty;
    services_->ClearHwndProps(text, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &property, 1);
  }
  marked_.clear();
}

void LiveRegions::Announce(HWND control) {
  if (control == nullptr) return;
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, control, OBJID_CLIENT, CHILDID_SELF);
  NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, control, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace selkin::winui
