/*
 * Opens two pseudo-terminals and /dev/null and checks which pairs of descriptors OnSameTerminal
 * takes for one terminal. Each Terminal owns its master side and hands out slave descriptors,
 * which the test closes itself.
 */
#include "cli/SameTerminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace selkin {
namespace {

// A pseudo-terminal whose slave side stands in for the user's terminal.
class Terminal {
 public:
  Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The slave can be opened only after grantpt and unlockpt. If a step fails, slave_ stays
    // empty, OpenSlave returns -1 and the test stops at ASSERT_GE.
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
      if (const char* name = ptsname(master_)) slave_ = name;
    }
  }
  ~Terminal() {
    if (master_ >= 0) close(master_);
  }
  int OpenSlave() const { return open(slave_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC); }

 private:
  int master_ = -1;
  std::string slave_;
};

TEST(SameTerminalTest, TellsOneTerminalFromAnotherAndFromFiles) {
  Terminal first;
  Terminal second;
  const int a = first.OpenSlave();
  const int alsoA = first.OpenSlave();
  const int b = second.OpenSlave();
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(a, 0);
  ASSERT_GE(alsoA, 0);
  ASSERT_GE(b, 0);
  ASSERT_GE(null, 0);

  EXPECT_TRUE(OnSameTerminal(a, alsoA)) << "two opens of one terminal";
  EXPECT_TRUE(OnSameTerminal(a, a));
  EXPECT_FALSE(OnSameTerminal(a, b)) << "two terminals";
  // /dev/null is a character device too, but not a terminal.
  EXPECT_FALSE(OnSameTerminal(a, null));
  // One descriptor given twice: comparing devices alone would say true here.
  EXPECT_FALSE(OnSameTerminal(null, null));
  EXPECT_FALSE(OnSameTerminal(a, -1));

  for (int fd : {a, alsoA, b, null}) close(fd);
}

}  // namespace
}  // namespace selkin
