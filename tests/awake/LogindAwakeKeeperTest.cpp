// The logind inhibitor lock against a stand-in logind on a private bus: what
// is asked for, that the descriptor is held and closed, and every way the lock
// cannot be had.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSystemBus.h"
#include "awake/LogindAwakeKeeper_linux.h"

namespace selkin::test {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The keeper's report, collected.
class Reports {
 public:
  explicit Reports(AwakeKeeper& keeper) : keeper_(keeper) {
    keeper.SetReport([this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    });
  }
  ~Reports() { keeper_.SetReport({}); }
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  AwakeKeeper& keeper_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST(LogindAwakeKeeperTest, HoldsTheLockForSleepAndIdleUntilTheHoldEnds) {
  PrivateSystemBus bus(StandInLogind::kLocks);
  ASSERT_EQ(bus.Failure(), "");
  LogindAwakeKeeper keeper;
  Reports reports(keeper);
  const std::size_t descriptors = OpenDescriptorCount();

  std::unique_ptr<AwakeHold> hold = keeper.KeepAwake("A test is running");
  ASSERT_NE(hold, nullptr) << ::testing::PrintToString(reports.Lines());
  EXPECT_THAT(bus.Lines(),
              ElementsAre("inhibit 1 sleep:idle|Selkin Update|A test is running|block"));
  EXPECT_THAT(reports.Lines(),
              ElementsAre("keep awake: logind inhibitor lock taken (sleep:idle, block)"));
  // The connection to the bus is gone; the lock's descriptor is all that is kept.
  EXPECT_EQ(OpenDescriptorCount(), descriptors + 1);
  // Held for as long as the hold lives.
  EXPECT_FALSE(bus.WaitForLine("released 1", 200ms));

  hold.reset();
  EXPECT_TRUE(bus.WaitForLine("released 1"));
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  EXPECT_THAT(reports.Lines(), ElementsAre(::testing::_, "keep awake: inhibitor lock released"));
  EXPECT_THAT(bus.Lines(), ElementsAre(StartsWith("inhibit 1 "), "released 1"));
}

// Two updates at once (a bench of radios) each hold a lock of their own.
TEST(LogindAwakeKeeperTest, EachHoldIsALockOfItsOwn) {
  PrivateSystemBus bus(StandInLogind::kLocks);
  ASSERT_EQ(bus.Failure(), "");
  LogindAwakeKeeper keeper;
  std::unique_ptr<AwakeHold> first = keeper.KeepAwake("first");
  std::unique_ptr<AwakeHold> second = keeper.KeepAwake("second");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first.reset();
  EXPECT_TRUE(bus.WaitForLine("released 1"));
  EXPECT_FALSE(bus.WaitForLine("released 2", 200ms));
  second.reset();
  EXPECT_TRUE(bus.WaitForLine("released 2"));
}

// A socket that takes connections and never says a word, as a hung bus does,
// named by DBUS_SYSTEM_BUS_ADDRESS while it lives.
class MuteBus {
 public:
  MuteBus() {
    path_ =
        std::filesystem::temp_directory_path() / ("selkin-mute-bus-" + std::to_string(getpid()));
    std::filesystem::remove(path_);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path_.string().copy(address.sun_path, sizeof address.sun_path - 1);
    listening_ = fd_ >= 0 &&
                 bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 listen(fd_, 8) == 0;
    variable_.emplace("unix:path=" + path_.string());
  }
  ~MuteBus() {
    if (fd_ >= 0) close(fd_);
    std::filesystem::remove(path_);
  }
  bool Listening() const { return listening_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  bool listening_ = false;
  std::optional<SystemBusAddress> variable_;
};

struct NoLockCase {
  const char* name;
  // Makes the bus (or its absence) that DBUS_SYSTEM_BUS_ADDRESS names while the
  // result lives.
  std::function<std::shared_ptr<void>()> bus;
  const char* reason;  // in the report
};
void PrintTo(const NoLockCase& c, std::ostream* os) {
  *os << c.name;
}

std::shared_ptr<void> Private(StandInLogind logind) {
  auto bus = std::make_shared<PrivateSystemBus>(logind);
  EXPECT_EQ(bus->Failure(), "");
  return bus;
}

class NoLockTest : public ::testing::TestWithParam<NoLockCase> {};

// Nothing is held, nothing is left open, and the report says why; the bound
// here is short, as a hung bus takes all of it.
TEST_P(NoLockTest, HoldsNothingAndSaysWhy) {
  const NoLockCase& c = GetParam();
  const std::shared_ptr<void> bus = c.bus();
  LogindAwakeKeeper keeper(300ms);
  Reports reports(keeper);
  const std::size_t descriptors = OpenDescriptorCount();
  EXPECT_EQ(keeper.KeepAwake("nobody will hold it"), nullptr);
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  ASSERT_EQ(reports.Lines().size(), 1u);
  EXPECT_THAT(reports.Lines()[0], StartsWith(kKeepAwakeRefusal));
  EXPECT_THAT(reports.Lines()[0], HasSubstr(c.reason));
}

INSTANTIATE_TEST_SUITE_P(
    Buses, NoLockTest,
    ::testing::Values(
        NoLockCase{"no bus",
                   [] {
                     return std::make_shared<SystemBusAddress>(
                         "unix:path=/nonexistent/selkin-no-bus");
                   },
                   "no system bus at unix:path=/nonexistent/selkin-no-bus (No such file or "
                   "directory)"},
        NoLockCase{"a bus without logind", [] { return Private(StandInLogind::kNone); },
                   "logind did not give the inhibitor lock: "
                   "org.freedesktop.DBus.Error.ServiceUnknown"},
        NoLockCase{"logind refuses", [] { return Private(StandInLogind::kRefuses); },
                   "logind did not give the inhibitor lock: "
                   "org.freedesktop.DBus.Error.AccessDenied: Permission denied"},
        NoLockCase{"logind never answers", [] { return Private(StandInLogind::kSilent); },
                   "no answer from logind on the system bus within 300 ms"},
        NoLockCase{"a bus that never speaks",
                   [] {
                     auto mute = std::make_shared<MuteBus>();
                     EXPECT_TRUE(mute->Listening());
                     return mute;
                   },
                   "no answer from logind on the system bus within 300 ms"}));

}  // namespace
}  // namespace selkin::test
