// Who uses a terminal, as the system tells: the kernel's consoles, a process
// whose controlling terminal it is (a login), a process with it open, a live
// UUCP lock file. Judged on stand-in /proc and /sys trees that point at real
// pseudo-terminals, and once on the real /proc.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "serial/PortUsers.h"
#include "support/PseudoTerminal.h"

namespace selkin {
namespace {

namespace fs = std::filesystem;
using test::PseudoTerminal;

struct Scratch {
  Scratch() : root(fs::temp_directory_path() / ("selkin-port-users-" + std::to_string(getpid()))) {
    fs::remove_all(root);
    fs::create_directories(root);
  }
  ~Scratch() { fs::remove_all(root); }
  void Write(const fs::path& relative, const std::string& text) const {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative, std::ios::binary) << text;
  }
  fs::path root;
};

// /proc/<pid>/stat's tty_nr for a device: the kernel's own encoding.
unsigned long long TtyNr(const std::string& device) {
  struct stat info {};
  EXPECT_EQ(stat(device.c_str(), &info), 0);
  const unsigned long long maj = major(info.st_rdev), min = minor(info.st_rdev);
  return (min & 0xff) | (maj << 8) | ((min & ~0xffULL) << 12);
}

// A process of the stand-in /proc: its name, its controlling terminal and the
// devices it has open.
void AddProcess(const Scratch& s, int pid, const std::string& name, unsigned long long ttyNr,
                const std::vector<std::string>& open) {
  const fs::path dir = fs::path("proc") / std::to_string(pid);
  s.Write(dir / "comm", name + "\n");
  // The name in parentheses may hold blanks and parentheses of its own.
  s.Write(dir / "stat", std::to_string(pid) + " (" + name + " (x) y) S 1 " + std::to_string(pid) +
                            " " + std::to_string(pid) + " " + std::to_string(ttyNr) +
                            " -1 4194560 0 0\n");
  fs::create_directories(s.root / dir / "fd");
  int fd = 3;
  for (const std::string& device : open) {
    fs::create_symlink(device, s.root / dir / "fd" / std::to_string(fd++));
  }
}

TEST(PortUsersTest, TellsTheConsoleALoginAHolderAndALockFile) {
  const Scratch s;
  const PseudoTerminal login, held, mine, locked, free;
  s.Write("sys/class/tty/console/active", "tty0 ttyS0\n");
  s.Write("proc/consoles", "ttyS0                -W- (EC p a)    4:64\n");
  s.Write("dev/ttyS0", "");
  AddProcess(s, 101, "agetty", TtyNr(login.slavePath()), {login.slavePath()});
  AddProcess(s, 202, "minicom", 0, {"/dev/null", held.slavePath()});
  // This process's own descriptors are not another program's.
  AddProcess(s, getpid(), "tests", 0, {mine.slavePath()});
  // A process whose descriptors may not be read.
  s.Write("proc/303/comm", "secret\n");
  const int alive = static_cast<int>(getppid());
  char lock[16];
  std::snprintf(lock, sizeof lock, "%10d\n", alive);
  s.Write("lock/LCK.." + fs::path(locked.slavePath()).filename().string(), lock);

  SystemPlaces places;
  places.sysRoot = (s.root / "sys").string();
  places.procRoot = (s.root / "proc").string();
  places.lockDirs = {(s.root / "lock").string()};
  const PortUsers users(places);

  EXPECT_EQ(users.Of((s.root / "dev/ttyS0").string()).state, PortState::kConsole);
  const PortReservation l = users.Of(login.slavePath());
  EXPECT_EQ(l.state, PortState::kLogin);
  EXPECT_EQ(l.holder, (PortHolder{101, "agetty", false}));
  const PortReservation h = users.Of(held.slavePath());
  EXPECT_EQ(h.state, PortState::kBusy);
  EXPECT_EQ(h.holder, (PortHolder{202, "minicom", false}));
  const PortReservation k = users.Of(locked.slavePath());
  EXPECT_EQ(k.state, PortState::kBusy);
  EXPECT_EQ(k.holder.pid, alive);
  EXPECT_TRUE(k.holder.fromLockFile);
  EXPECT_EQ(users.Of(mine.slavePath()).state, PortState::kFree);
  EXPECT_EQ(users.Of(free.slavePath()).state, PortState::kFree);
  EXPECT_FALSE(users.Of(free.slavePath()).Reserved());
}

// The real /proc: a child that holds a pseudo-terminal open, and one whose
// controlling terminal it is, as a getty's.
TEST(PortUsersTest, FindsRealProcessesByTheirDescriptorsAndControllingTerminals) {
  const PseudoTerminal held, login;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const auto start = [&](const std::string& device, bool controlling) {
    const pid_t child = fork();
    if (child == 0) {
      if (controlling) setsid();
      const int fd = open(device.c_str(), O_RDWR | O_NONBLOCK | (controlling ? 0 : O_NOCTTY));
      const char answer = fd >= 0 ? 'y' : 'n';
      [[maybe_unused]] ssize_t n = write(ready[1], &answer, 1);
      for (;;) pause();
    }
    char answer = 0;
    EXPECT_EQ(read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    return child;
  };
  const pid_t holder = start(held.slavePath(), false);
  const pid_t getty = start(login.slavePath(), true);

  const PortUsers users;
  const PortReservation h = users.Of(held.slavePath());
  EXPECT_EQ(h.state, PortState::kBusy);
  EXPECT_EQ(h.holder.pid, holder);
  const PortReservation l = users.Of(login.slavePath());
  EXPECT_EQ(l.state, PortState::kLogin);
  EXPECT_EQ(l.holder.pid, getty);
  EXPECT_EQ(OpenHolder(held.slavePath())->pid, holder);

  for (const pid_t child : {holder, getty}) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
}  // namespace selkin
