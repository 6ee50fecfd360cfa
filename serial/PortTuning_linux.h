#pragma once

#include <linux/serial.h>

#include <string>

namespace selkin {

// What this program sets on a terminal device beyond its line settings, and
// how the device had it, so that it can be given back at close however the
// open ended:
// - the low-latency flag (ASYNC_LOW_LATENCY, through TIOCGSERIAL/TIOCSSERIAL):
//   USB serial adapters otherwise hold each received byte for up to 16 ms,
//   and the boot protocol waits for an answer after every boot-program byte;
//   ftdi_sio lowers the adapter's latency timer to 1 ms with it;
// - that latency timer itself (sysfs latency_timer), should the flag's return
//   not bring it back;
// - an 8250's receive FIFO trigger (sysfs rx_trig_bytes), lowered to 1 for an
//   update where this user may write it: at its usual 8 bytes every echoed
//   byte waits the FIFO's timeout of four character times.
// A device without one of them (a pseudo-terminal has none) is fine as it is.
class PortTuning {
 public:
  // Notes what the open descriptor `fd` of `devicePath` has now.
  static PortTuning Note(int fd, const std::string& devicePath,
                         const std::string& sysfsRoot = "/sys");

  // Asks for the low-latency flag. A refusal is no error.
  void RequestLowLatency(int fd);
  // Lowers the receive FIFO trigger to 1 where there is one and this user may;
  // true when it is 1 now.
  bool LowerReceiveTrigger();

  // Gives back what the calls above changed: true when all of it is as noted
  // (or the device is gone, when nothing can be given back and false).
  bool GiveBack(int fd);

  bool LowLatencyRequested() const { return lowLatencySet_; }
  bool ReceiveTriggerLowered() const { return triggerSet_; }

 private:
  bool haveSerial_ = false;
  serial_struct serial_{};
  bool lowLatencySet_ = false;
  std::string latencyFile_;
  std::string latency_;  // as read, "" when unreadable
  std::string triggerFile_;
  std::string trigger_;
  bool triggerSet_ = false;
};

}  // namespace selkin
