// selkin-update-demo: the window with a simulated radio as COM1, served on a
// pseudo-terminal through the real serial driver. Bytes take their real time on
// the wire, so the progress moves as it would on a cable. No other port name
// leads anywhere: the demo never opens a real serial port.
//
// A pseudo-terminal takes every write at once, where a serial port's write
// returns only as the byte goes out; the link-up depends on the latter (it looks
// for the radio's answer right after each burst), so the tool's writes are
// paced to the line, as the window's own platform driver paces them.
//
// It keeps a guard of its own, so one demo runs at a time and it never stands
// in the way of the real program (nor the real program in its way).
#include <QMessageBox>
#include <QString>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/Sleeper.h"
#include "qtui/UpdateApp.h"
#include "qtui/UpdateDlg.h"
#include "serial/PlatformSerialDriver.h"
#include "sim/PtyRadioServer.h"
#include "words/DialogTexts.h"

namespace {

constexpr const char* kDemoGuardName = "TolvexUpdate_eDialog_Demo";

void RunDemoDialog() {
  selkin::sim::RadioOptions options;
  options.pace = true;
  selkin::sim::PtyRadioServer radio(options);
  std::string error;
  if (!radio.Start(&error)) {
    const QString text = QStringLiteral("The simulated radio could not be started: %1")
                             .arg(QString::fromStdString(error));
    std::fprintf(stderr, "selkin-update-demo: %s\n", qPrintable(text));
    QMessageBox::critical(nullptr, QString::fromLatin1(selkin::kDialogTitle), text);
    return;
  }

  const std::string device = radio.DevicePath();
  const selkin::PortResolver onlyCom1 = [device](const char* portName) {
    return portName != nullptr && std::strcmp(portName, "COM1") == 0 ? device : std::string();
  };
  const auto driver = selkin::MakePlatformSerialDriver(onlyCom1);
  selkin::RealSleeper sleeper;
  selkin::CUpdateDlg dialog(*driver, sleeper, onlyCom1);
  dialog.DoModal();
}

}  // namespace

int main(int argc, char* argv[]) {
  selkin::CUpdateApp app(kDemoGuardName);
  return app.Run(argc, argv, RunDemoDialog);
}
