/*
 * Builds the native driver and its pacer as one object and hands it out as a plain shared driver.
 */
#include "serial/PlatformSerialDriver.h"

#include <utility>

#include "serial/TransmitPacer.h"

namespace selkin {

namespace {

struct PacedChain {
  explicit PacedChain(std::unique_ptr<SerialDriver> driver)
      : native(std::move(driver)), paced(*native) {}
  // Must stay declared before paced: members initialize in declaration order, and paced is built
  // from *native.
  std::unique_ptr<SerialDriver> native;
  TransmitPacer paced;
};

}  // namespace

std::shared_ptr<SerialDriver> MakePlatformSerialDriver(PortResolver resolver) {
  auto chain = std::make_shared<PacedChain>(MakeNativeSerialDriver(std::move(resolver)));
  // Points at the pacer, owns the whole chain.
  return std::shared_ptr<SerialDriver>(chain, &chain->paced);
}

SerialDriver& PlatformSerialDriver() {
  // Built on the first call, once even when threads race.
  static const std::shared_ptr<SerialDriver> driver = MakePlatformSerialDriver();
  return *driver;
}

}  // namespace selkin
