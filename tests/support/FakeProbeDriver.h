#pragma once

// Ports that exist only on paper, for what discovery and the dialog make of
// them: which ports open, whether their settings can be read, which rates they
// take.
#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "serial/SerialDriver.h"

namespace selkin::test {

struct FakePort {
  bool openable = true;
  bool settingsReadable = true;
  std::set<std::uint32_t> rates;  // the rates the port takes
};

// Every table rate up to `highest`.
FakePort TakesUpTo(std::uint32_t highest);
inline const FakePort kNoRate{};
inline const FakePort kHeld{false, true, {}};
inline const FakePort kUnreadable{true, false, {115200}};

// It refuses, and counts, every call that discovery has no business making: a
// non-probe open, any traffic, a call on a handle that is not open.
class FakeProbeDriver final : public SerialDriver {
 public:
  std::map<std::string, FakePort> ports;
  int misuse = 0;
  std::map<PortHandle, std::string> openHandles;
  // One per probe handle: the port as it was when opened, and the rates tried.
  struct Probe {
    std::string name;
    FakePort port;
    std::vector<std::uint32_t> tried;
  };
  std::vector<Probe> probes;

  // Every open attempt, in order, whether it worked or not.
  std::vector<std::string> opens;
  // Why the open of a port that is not openable fails (kBusy when not given),
  // and who holds it.
  std::map<std::string, PortOpenFailure> refusals;
  std::map<std::string, PortHolder> holders;
  // The ports that must be left alone, as ReservationsOf tells them.
  std::map<std::string, PortReservation> reserved;
  int reservationLooks = 0;  // calls of ReservationsOf

  PortHandle OpenPort(const char* portName, bool probe) override;
  void ClosePort(PortHandle port) override;
  bool QueryLineSettings(PortHandle port) override;
  bool TryLineRate(PortHandle port, std::uint32_t rate) override;
  PortOpenFailure LastOpenFailure() const override { return lastFailure_; }
  PortHolder LastOpenHolder() const override { return lastHolder_; }
  std::vector<PortReservation> ReservationsOf(const std::vector<std::string>& portNames) override;

  bool SaveAndClearTimeouts(PortHandle, CommTimeouts&, bool&) override { return Misuse(); }
  int SetLineRate(PortHandle, std::uint32_t) override { return Misuse(); }
  bool WriteByte(PortHandle, std::uint8_t) override { return Misuse(); }
  bool BytesWaiting(PortHandle, std::uint32_t&) override { return Misuse(); }
  bool ReadByte(PortHandle, std::uint8_t&) override { return Misuse(); }
  void RestoreTimeouts(PortHandle, const CommTimeouts&) override { Misuse(); }
  void WaitReadable(PortHandle, std::chrono::milliseconds, const WakeSignal&,
                    std::uint32_t) override {
    Misuse();
  }

  // What must hold after anything discovery does: no misuse, every probe handle
  // closed, and rates tried from the highest down to the first one taken, never further.
  void CheckUse() const;

 private:
  bool IsOpen(PortHandle port);
  bool Misuse() {
    ++misuse;
    return false;
  }
  PortHandle nextHandle_ = 100;
  PortOpenFailure lastFailure_ = PortOpenFailure::kNone;
  PortHolder lastHolder_;
  std::map<PortHandle, std::size_t> probeIndex_;
};

}  // namespace selkin::test
