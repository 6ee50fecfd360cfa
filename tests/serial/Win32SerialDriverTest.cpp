// Win32SerialDriver on COM1, which the Wine prefix maps to the pseudo-terminal
// of a Linux selkin-radio-sim (started by with-radio.sh). Each open is a new
// session of the simulated radio, which answers as a radio in boot mode: a
// zero byte at 9600 with a zero, 0x55 with 0xAA, then it echoes every byte of
// the boot program's size and content.
#include "serial/Win32SerialDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "serial/Win32.h"

namespace selkin {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Long enough that a wait which missed its event is plain to see.
constexpr milliseconds kLongWait{20000};

bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class Win32SerialDriverTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (PortHandle port : open_) driver_.ClosePort(port);
  }

  PortHandle Open(bool probe = false) {
    const PortHandle port = driver_.OpenPort("COM1", probe);
    if (port != INVALID_HANDLE_VALUE) open_.push_back(port);
    return port;
  }

  // As the engine reads: how many wait, sleep until one may have come, again.
  std::vector<std::uint8_t> Receive(PortHandle port, std::size_t count) {
    std::vector<std::uint8_t> got;
    const auto giveUp = steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < count && steady_clock::now() < giveUp) {
      std::uint32_t waiting = 0;
      if (!driver_.BytesWaiting(port, waiting)) break;
      if (waiting == 0) {
        driver_.WaitReadable(port, milliseconds(250), wake_,
                             static_cast<std::uint32_t>(count - got.size()));
        continue;
      }
      std::uint8_t byte = 0;
      if (!driver_.ReadByte(port, byte)) break;
      got.push_back(byte);
    }
    return got;
  }

  bool Send(PortHandle port, const std::vector<std::uint8_t>& bytes) {
    for (std::uint8_t b : bytes) {
      if (!driver_.WriteByte(port, b)) return false;
    }
    return true;
  }

  // Brings the radio to where it echoes every byte.
  void ReachEcho(PortHandle port) {
    ASSERT_EQ(driver_.SetLineRate(port, 9600), 1);
    ASSERT_TRUE(Send(port, {0x00}));
    ASSERT_EQ(Receive(port, 1), std::vector<std::uint8_t>{0x00});
    ASSERT_TRUE(Send(port, {0x55}));
    ASSERT_EQ(Receive(port, 1), std::vector<std::uint8_t>{0xAA});
  }

  Win32SerialDriver driver_;
  WakeSignal wake_;
  std::vector<PortHandle> open_;
};

TEST_F(Win32SerialDriverTest, EveryBytePassesUnchangedAndRunsAreReadWhole) {
  const PortHandle port = Open();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  EXPECT_EQ(driver_.LastOpenFailure(), PortOpenFailure::kNone);
  ReachEcho(port);
  // The boot program's size (1852), then bytes that a line with flow control,
  // NUL stripping or an error character would not pass unchanged.
  const std::vector<std::uint8_t> bytes = {0x07, 0x3C, 0x11, 0x13, 0x00, 0xFF,
                                           0x0D, 0x0A, 0x1A, 0x7F, 0x80, 0x03};
  for (std::uint8_t b : bytes) {
    ASSERT_TRUE(Send(port, {b}));
    EXPECT_EQ(Receive(port, 1), std::vector<std::uint8_t>{b});
  }
  // A run written at once comes back whole, however the reads fall.
  std::vector<std::uint8_t> run(40);
  for (std::size_t i = 0; i < run.size(); ++i) run[i] = static_cast<std::uint8_t>(i * 37);
  ASSERT_TRUE(Send(port, run));
  EXPECT_EQ(Receive(port, run.size()), run);
  // So does a run handed over in one call, longer than one WriteFile takes,
  // behind a byte still gathered from a single write.
  ASSERT_TRUE(driver_.WriteByte(port, 0xA5));
  std::vector<std::uint8_t> longRun(150);
  for (std::size_t i = 0; i < longRun.size(); ++i) {
    longRun[i] = static_cast<std::uint8_t>(i * 53 + 1);
  }
  ASSERT_TRUE(driver_.WriteBytes(port, longRun.data(), longRun.size()));
  longRun.insert(longRun.begin(), 0xA5);
  EXPECT_EQ(Receive(port, longRun.size()), longRun);
}

TEST_F(Win32SerialDriverTest, LineRatesAreTakenOnlyFromTheTable) {
  const PortHandle port = Open();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  for (std::uint32_t rate : {115200u, 57600u, 38400u, 19200u, 9600u, 4800u, 2400u}) {
    EXPECT_EQ(driver_.SetLineRate(port, rate), 1) << rate;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    ASSERT_TRUE(GetCommState(reinterpret_cast<HANDLE>(port), &dcb));
    EXPECT_EQ(dcb.BaudRate, rate);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_FALSE(dcb.fOutxCtsFlow || dcb.fOutxDsrFlow || dcb.fOutX || dcb.fInX);
    EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
  }
  for (std::uint32_t rate : {0u, 1200u, 14400u, 230400u}) {
    EXPECT_EQ(driver_.SetLineRate(port, rate), 0) << rate;
  }
  driver_.ClosePort(port);
  open_.clear();

  const PortHandle probe = Open(true);
  ASSERT_NE(probe, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(driver_.QueryLineSettings(probe));
  EXPECT_TRUE(driver_.TryLineRate(probe, 38400));
  EXPECT_FALSE(driver_.TryLineRate(probe, 1200));
  // A probe handle is never read or written.
  std::uint32_t waiting = 0;
  EXPECT_FALSE(driver_.BytesWaiting(probe, waiting));
  EXPECT_FALSE(driver_.WriteByte(probe, 0x00));
}

TEST_F(Win32SerialDriverTest, TimeoutsComeBackExactlyAfterSaveClearRestore) {
  const PortHandle port = Open();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  const HANDLE h = reinterpret_cast<HANDLE>(port);
  COMMTIMEOUTS odd{};
  odd.ReadIntervalTimeout = 7;
  odd.ReadTotalTimeoutMultiplier = 3;
  odd.ReadTotalTimeoutConstant = 250;
  odd.WriteTotalTimeoutMultiplier = 2;
  odd.WriteTotalTimeoutConstant = 900;
  ASSERT_TRUE(SetCommTimeouts(h, &odd));

  CommTimeouts saved;
  bool savedOk = false;
  ASSERT_TRUE(driver_.SaveAndClearTimeouts(port, saved, savedOk));
  EXPECT_TRUE(savedOk);
  EXPECT_EQ(saved, (CommTimeouts{7, 3, 250, 2, 900}));
  COMMTIMEOUTS now{};
  ASSERT_TRUE(GetCommTimeouts(h, &now));
  EXPECT_EQ(now.ReadIntervalTimeout + now.ReadTotalTimeoutMultiplier +
                now.ReadTotalTimeoutConstant + now.WriteTotalTimeoutMultiplier +
                now.WriteTotalTimeoutConstant,
            0u);

  driver_.RestoreTimeouts(port, saved);
  ASSERT_TRUE(GetCommTimeouts(h, &now));
  EXPECT_EQ(now.ReadIntervalTimeout, 7u);
  EXPECT_EQ(now.ReadTotalTimeoutMultiplier, 3u);
  EXPECT_EQ(now.ReadTotalTimeoutConstant, 250u);
  EXPECT_EQ(now.WriteTotalTimeoutMultiplier, 2u);
  EXPECT_EQ(now.WriteTotalTimeoutConstant, 900u);
}

TEST_F(Win32SerialDriverTest, WaitReadableEndsOnAByteOnAWakeAndAtItsBound) {
  const PortHandle port = Open();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  CommTimeouts saved;
  bool savedOk = false;
  ASSERT_TRUE(driver_.SaveAndClearTimeouts(port, saved, savedOk));
  ASSERT_EQ(driver_.SetLineRate(port, 9600), 1);

  // Nothing comes: the bound ends the wait.
  auto start = steady_clock::now();
  driver_.WaitReadable(port, milliseconds(200), wake_);
  EXPECT_GE(steady_clock::now() - start, milliseconds(150));
  EXPECT_LT(steady_clock::now() - start, kLongWait / 2);

  // A wake from another thread ends a long wait at once.
  std::thread waker([&] {
    std::this_thread::sleep_for(milliseconds(100));
    wake_.Notify();
  });
  start = steady_clock::now();
  driver_.WaitReadable(port, kLongWait, wake_);
  EXPECT_LT(steady_clock::now() - start, kLongWait / 2);
  waker.join();
  wake_.Clear();

  // The radio's answer ends it too; the byte is then counted and read.
  ASSERT_TRUE(driver_.WriteByte(port, 0x00));
  start = steady_clock::now();
  driver_.WaitReadable(port, kLongWait, wake_);
  EXPECT_LT(steady_clock::now() - start, kLongWait / 2);
  std::uint32_t waiting = 0;
  ASSERT_TRUE(driver_.BytesWaiting(port, waiting));
  EXPECT_EQ(waiting, 1u);
  std::uint8_t byte = 0xEE;
  ASSERT_TRUE(driver_.ReadByte(port, byte));
  EXPECT_EQ(byte, 0x00);
  driver_.RestoreTimeouts(port, saved);
}

TEST_F(Win32SerialDriverTest, FailedOpensSayWhyAndClosedHandlesAreRefused) {
  EXPECT_EQ(driver_.OpenPort("COM17", false), INVALID_HANDLE_VALUE);  // not in the table
  EXPECT_EQ(driver_.LastOpenFailure(), PortOpenFailure::kMissing);
  Win32SerialDriver nowhere([](const char*) { return std::string("\\\\.\\COM200"); });
  EXPECT_EQ(nowhere.OpenPort("COM1", false), INVALID_HANDLE_VALUE);
  EXPECT_EQ(nowhere.LastOpenFailure(), PortOpenFailure::kMissing);

  const PortHandle port = Open();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  const PortHandle second = driver_.OpenPort("COM1", false);
  if (UnderWine()) {
    // Wine does not make a COM port exclusive; Windows refuses the second open
    // with "access denied", which the driver reports as busy.
    if (second != INVALID_HANDLE_VALUE) driver_.ClosePort(second);
  } else {
    EXPECT_EQ(second, INVALID_HANDLE_VALUE);
    EXPECT_EQ(driver_.LastOpenFailure(), PortOpenFailure::kBusy);
  }

  driver_.ClosePort(port);
  open_.clear();
  driver_.ClosePort(port);  // closed once only: the second call does nothing
  std::uint32_t waiting = 0;
  EXPECT_FALSE(driver_.BytesWaiting(port, waiting));
  EXPECT_FALSE(driver_.WriteByte(port, 0x00));
  EXPECT_EQ(driver_.SetLineRate(port, 9600), 0);
}

// A pulled adapter (and, under Wine, a hung-up terminal) is told apart from a
// call the port refused, so that a front end can say the adapter went away.
TEST(Win32SerialDriverErrorTest, TheErrorsOfADeviceThatWentAwayAreToldApart) {
  for (const DWORD gone :
       std::vector<DWORD>{ERROR_DEVICE_NOT_CONNECTED, ERROR_BAD_COMMAND, ERROR_DEV_NOT_EXIST,
                          ERROR_NOT_READY, ERROR_BROKEN_PIPE}) {
    EXPECT_TRUE(Win32SerialDriver::IsDeviceGoneError(gone)) << gone;
  }
  for (const DWORD refused :
       std::vector<DWORD>{ERROR_ACCESS_DENIED, ERROR_INVALID_PARAMETER, ERROR_IO_PENDING,
                          ERROR_OPERATION_ABORTED, ERROR_SEM_TIMEOUT, ERROR_SUCCESS}) {
    EXPECT_FALSE(Win32SerialDriver::IsDeviceGoneError(refused)) << refused;
  }
}

}  // namespace
}  // namespace selkin
