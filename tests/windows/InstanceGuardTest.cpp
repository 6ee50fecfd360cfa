// The Windows guard is the named mutex itself. Under Wine, as on Windows, a
// second CreateMutex of the name gets ERROR_ALREADY_EXISTS, from this process
// as from another in the same prefix (or logon).
#include "guard/InstanceGuard.h"

#include <gtest/gtest.h>

#include <string>

#include "serial/Win32.h"

namespace selkin {
namespace {

// Parallel runs in one prefix must not meet on one name.
std::string TestName() {
  return "SelkinGuardTest-" + std::to_string(GetCurrentProcessId());
}

TEST(InstanceGuardTest, NamedMutexLetsOneHolderAtATime) {
  InstanceGuard first(TestName());
  InstanceGuard second(TestName());
  EXPECT_EQ(first.Acquire(), InstanceGuard::State::Held);
  EXPECT_EQ(first.Acquire(), InstanceGuard::State::Held);  // held already: no change
  EXPECT_EQ(second.Acquire(), InstanceGuard::State::HeldElsewhere);
  EXPECT_FALSE(second.IsHeld());

  // The name is free again once the holder has let go.
  first.Release();
  EXPECT_FALSE(first.IsHeld());
  EXPECT_EQ(second.Acquire(), InstanceGuard::State::Held);
  second.Release();

  // The refused copy kept no handle: with every holder gone, the mutex is gone.
  const HANDLE probe = OpenMutexA(SYNCHRONIZE, FALSE, TestName().c_str());
  EXPECT_EQ(probe, nullptr);
  if (probe != nullptr) CloseHandle(probe);
}

TEST(InstanceGuardTest, TheWindowsGuardIsTheProgramsOwnName) {
  // The name another copy of the original program would also hold.
  InstanceGuard guard("TolvexUpdate_eDialog");
  ASSERT_EQ(guard.Acquire(), InstanceGuard::State::Held);
  const HANDLE other = CreateMutexA(nullptr, TRUE, "TolvexUpdate_eDialog");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(other);
}

}  // namespace
}  // namespace selkin
