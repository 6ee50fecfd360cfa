/*
 * Formats records filled in by hand and checks the wording and layout of the resulting log. Most
 * tests take the finished sample record, change the fields that matter to them and look for the
 * lines those fields should produce. No file, thread or radio is involved, and times are turned
 * into UTC, so the expected text is the same on every machine.
 */
#include <gmock/gmock.h>

#include <string>

#include "RecordSamples.h"
#include "updatelog/UpdateLogText.h"

namespace selkin::test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

// The clock conversion is an argument of the formatter; ToUtc makes the offset +00:00 everywhere.
std::string Text(const UpdateRecord& record) {
  return FormatUpdateLog(record, ToUtc);
}

TEST(UpdateLogTextTest, TellsASuccessInFull) {
  UpdateRecord r = SampleRecord(0);
  r.header.port.adapter = "FT232R USB UART";
  r.header.port.manufacturer = "FTDI";
  r.header.port.driver = "ftdi_sio";
  r.header.port.usbId = "0403:6001";
  r.header.port.latencyTimerMs = 1;
  r.trace = {"[     0.000001] TX 00"};  // kept by mistake: a success shows none
  // The whole text is compared, so a changed space or an extra line fails too. Phase times are the
  // start plus the phase's offset, in whole seconds: 14:03:22 + 12.3 s shows 14:03:34, + 39.3 s
  // shows 14:04:01, and the end, + 68.3 s, shows 14:04:30.
  EXPECT_EQ(Text(r),
            "Selkin Update log\n"
            "\n"
            "Tool:           selkin-flash 1.07\n"
            "Image:          stand-in data, SHA-256 00112233\n"
            "System:         Linux 6.1.0 #1 SMP x86_64; Debian GNU/Linux 12 (bookworm)\n"
            "Started:        2027-01-05 14:03:22 +00:00\n"
            "\n"
            "Port:           COM5\n"
            "Device:         /dev/ttyUSB0\n"
            "Adapter:        FT232R USB UART by FTDI, driver ftdi_sio, USB 0403:6001, latency "
            "timer 1 ms\n"
            "Rate asked for: Auto\n"
            "Rate used:      115200 bit/s\n"
            "\n"
            "Phases:\n"
            "  Preparing to transfer the firmware...    from 14:03:22, 12.3 s\n"
            "  Transferring the firmware...             from 14:03:34, 27.0 s\n"
            "  Verifying the firmware...                from 14:04:01, 29.0 s\n"
            "\n"
            "Outcome:        succeeded\n"
            "                Completed!  The firmware has been updated.\n"
            "Result code:    0x00 (0)\n"
            "Ended:          2027-01-05 14:04:30 +00:00, after 68.3 s\n");
}

TEST(UpdateLogTextTest, TellsAFailureWithWhereItFailedAndTheTrace) {
  UpdateRecord r = SampleRecord(ERR_VERIFY);
  r.detail = FailureDetail(ERR_VERIFY, UpdateStep::kVerifyCompare, FailureCause::kVerifyDiffers);
  r.detail.address = 0x1C000;
  r.detail.offset = 127;
  r.detail.expected = 0x5A;
  r.detail.got = 0x5B;
  r.trace = {"[    68.000001] TX 52", "[    68.000100] RX 52", "restore timeouts", "close"};
  // The count of all lines ever traced, apart from the four kept, which gives "the last 4 of
  // 438044".
  r.traceLines = 438044;
  const std::string text = Text(r);
  // The sentence comes from DescribeFailure itself, so this pins where it stands in the log and
  // not how it is worded.
  EXPECT_THAT(text, HasSubstr("Outcome:        failed\n"
                              "                Verify error.\n"
                              "                " +
                              DescribeFailure(r.detail) +
                              "\n"
                              "Result code:    0x94 (148)\n"));
  EXPECT_THAT(text, HasSubstr("\n\nTrace: the last 4 of 438044 lines, up to the end of the update\n"
                              "  [    68.000001] TX 52\n"
                              "  [    68.000100] RX 52\n"
                              "  restore timeouts\n"
                              "  close\n"));
  EXPECT_THAT(text, ::testing::EndsWith("  close\n"));
}

// A radio's own code is told as the radio's, even where it shares the number
// of the engine's cancel.
TEST(UpdateLogTextTest, TellsTheRadiosCodeAndTheCancelApart) {
  UpdateRecord cancelled = SampleRecord(ERR_CANCELLED);
  cancelled.detail =
      FailureDetail(ERR_CANCELLED, UpdateStep::kProgramBlock, FailureCause::kCancelled);
  EXPECT_THAT(Text(cancelled), HasSubstr("Outcome:        cancelled\n"
                                         "                Failed!  The firmware has not been "
                                         "updated.\n"));
  EXPECT_THAT(Text(cancelled), HasSubstr("Result code:    0x92 (146)\n"));

  UpdateRecord radio = SampleRecord(ERR_CANCELLED);
  // Result and step are the same as above; only the cause differs, and it alone must decide
  // between "cancelled" and "failed".
  radio.detail = FailureDetail(ERR_CANCELLED, UpdateStep::kProgramBlock, FailureCause::kRadioError);
  radio.detail.got = ERR_CANCELLED;
  EXPECT_THAT(Text(radio), HasSubstr("Outcome:        failed\n"));
  EXPECT_THAT(Text(radio), HasSubstr("Result code:    0x92 (146), sent by the radio\n"));
}

// What the update never reached is said so, not left blank.
TEST(UpdateLogTextTest, SaysWhatTheUpdateNeverReached) {
  UpdateRecord r = SampleRecord(ERR_PORT_OPEN);
  // The sample fills in the device, the rate and the phases, so these are emptied by hand. It
  // leaves the adapter's fields and the trace empty already.
  r.header.port.device.clear();
  r.rateUsed.reset();
  r.phases.clear();
  const std::string text = Text(r);
  EXPECT_THAT(text, HasSubstr("Device:         unknown\n"));
  EXPECT_THAT(text, HasSubstr("Adapter:        none known\n"));
  EXPECT_THAT(text,
              HasSubstr("Rate used:      none (the update ended before a line rate was set)\n"));
  EXPECT_THAT(text, HasSubstr("Phases:\n  none: the update ended before its first phase\n"));
  EXPECT_THAT(text, HasSubstr("Failed to open serial port.\n"));
  EXPECT_THAT(text, HasSubstr("\nTrace: none recorded\n"));
}

// Names from outside cannot break the log into lines of their own or carry
// bytes that are no UTF-8; names in any script stay readable.
TEST(UpdateLogTextTest, KeepsEveryOutsideTextOnItsLine) {
  UpdateRecord r = SampleRecord(ERR_COMM);
  // The byte 0xFF never occurs in UTF-8, and the newline tries to start a second result line that
  // claims success. Both must come out as visible escapes.
  r.header.port.label = "/dev/tty\xFF\nResult code:    0x00 (0)";
  r.header.port.adapter = "Ger\xC3\xA4t \x1B[31m";
  // A newline within a note is allowed, but what follows it gets the indent of the section, so it
  // cannot pass for a line of the log's own.
  r.notes = {"first note\nsecond note", "\x7F"};
  r.trace = {"open /dev/tty\xFF: ok"};
  r.traceLines = 1;
  const std::string text = Text(r);
  EXPECT_THAT(text, HasSubstr("Port:           /dev/tty\\xFF\\x0AResult code:    0x00 (0)\n"));
  EXPECT_THAT(text, Not(HasSubstr("\nResult code:    0x00")));
  // C3 A4 is a valid UTF-8 pair and stays as it is, while the control byte 1B is escaped.
  EXPECT_THAT(text, HasSubstr("Adapter:        Ger\xC3\xA4t \\x1B[31m\n"));
  EXPECT_THAT(text, HasSubstr("\nNotes:\n  first note\n  second note\n  \\x7F\n"));
  EXPECT_THAT(text, HasSubstr("  open /dev/tty\\xFF: ok\n"));
}

TEST(UpdateLogTextTest, NamesTheAdapterByWhatIsKnown) {
  struct Case {
    LogPort port;
    const char* says;
  };
  // A latency of -1 stands for not known and leaves the timer out of the line.
  const auto port = [](std::string adapter, std::string maker, std::string driver, int latency) {
    LogPort p;
    p.adapter = std::move(adapter);
    p.manufacturer = std::move(maker);
    p.driver = std::move(driver);
    p.latencyTimerMs = latency;
    return p;
  };
  // The maker reads "made by" only where no adapter name comes before it; otherwise it is "by", as
  // in the full log above. Each text ends in a newline, so nothing may follow the parts that are
  // known.
  for (const Case& c : std::vector<Case>{
           {port("", "", "serial8250", -1), "Adapter:        driver serial8250\n"},
           {port("", "Prolific", "pl2303", -1),
            "Adapter:        made by Prolific, driver pl2303\n"},
           {port("USB Serial Port (COM5)", "", "", -1), "Adapter:        USB Serial Port (COM5)\n"},
           {port("", "", "", 16), "Adapter:        latency timer 16 ms\n"},
       }) {
    UpdateRecord r = SampleRecord();
    r.header.port = c.port;
    EXPECT_THAT(Text(r), HasSubstr(c.says));
  }
}

}  // namespace
}  // namespace selkin::test
