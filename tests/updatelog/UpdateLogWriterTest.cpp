/*
 * Tests the writer that takes finished records and puts them into files on a thread of its own.
 * Submit hands back a ticket at once, and the outcome is read through the ticket, with a callback
 * as a second way to learn that it is there. Failures come back as outcomes, and the writer also
 * offers one notice about them for its whole life. The tests use real temporary folders but a
 * fixed clock conversion, so file names are known beforehand.
 */
#include <gmock/gmock.h>

#include <future>
#include <string>
#include <thread>

#include "RecordSamples.h"
#include "TempFolder.h"
#include "updatelog/UpdateLogWriter.h"

namespace selkin::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Replaces only the clock conversion and leaves the rest of the system as it is by default, so
// files are really written.
LogSystem UtcSystem() {
  LogSystem system;
  system.localTime = ToUtc;
  return system;
}

// The front end that waits for it alongside something else is told once the
// ticket has its outcome.
TEST(UpdateLogWriterTest, WritesOnItsOwnThreadAndTellsWhere) {
  TempFolder temp;
  UpdateLogWriter writer(UtcSystem());
  std::promise<std::thread::id> told;
  const LogTicket ticket =
      writer.Submit(SampleRecord(ERR_VERIFY), LogDestination::Folder(temp.path()),
                    [&told] { told.set_value(std::this_thread::get_id()); });
  std::future<std::thread::id> writerThread = told.get_future();
  ASSERT_EQ(writerThread.wait_for(60s), std::future_status::ready);
  EXPECT_NE(writerThread.get(), std::this_thread::get_id());
  // A wait of zero is enough: the callback has run, and the outcome must be in the ticket by then.
  const std::optional<LogOutcome> outcome = ticket.Wait(0ms);
  ASSERT_TRUE(outcome.has_value());
  ASSERT_EQ(outcome->kind, LogOutcome::Kind::kWritten) << outcome->failure;
  // The record is not marked as a bench's, so the name is the start time alone, without the port.
  EXPECT_EQ(outcome->path, temp.path() / "2027-01-05_14-03-22.log");
  EXPECT_THAT(ReadWhole(outcome->path), HasSubstr("Verify error."));
  EXPECT_FALSE(writer.TakeFailureNotice().has_value());
}

// However many logs fail, the front end is told once.
TEST(UpdateLogWriterTest, SaysAFailureOnce) {
  TempFolder temp;
  WriteWhole(temp.path() / "file", "");
  UpdateLogWriter writer(UtcSystem());
  const LogDestination unwritable = LogDestination::Folder(temp.path() / "file" / "logs");
  EXPECT_FALSE(writer.TakeFailureNotice().has_value());
  const std::optional<LogOutcome> first = writer.Submit(SampleRecord(), unwritable).Wait(60s);
  const std::optional<LogOutcome> second = writer.Submit(SampleRecord(), unwritable).Wait(60s);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->kind, LogOutcome::Kind::kNotWritten);
  EXPECT_EQ(second->kind, LogOutcome::Kind::kNotWritten);
  const std::optional<std::string> notice = writer.TakeFailureNotice();
  ASSERT_TRUE(notice.has_value());
  // The notice carries the first failure's words. Taking it uses it up, and the third failure
  // below does not bring it back.
  EXPECT_EQ(*notice, first->failure);
  EXPECT_FALSE(writer.TakeFailureNotice().has_value());
  ASSERT_TRUE(writer.Submit(SampleRecord(), unwritable).Wait(60s).has_value());
  EXPECT_FALSE(writer.TakeFailureNotice().has_value());
  // A log that can be written still is.
  const std::optional<LogOutcome> good =
      writer.Submit(SampleRecord(), LogDestination::Folder(temp.path() / "ok")).Wait(60s);
  // The folder "ok" did not exist before, so the writer has to make it, and earlier failures must
  // not stop it.
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(good->kind, LogOutcome::Kind::kWritten) << good->failure;
}

// A program that ends right after its last update still leaves its logs.
TEST(UpdateLogWriterTest, WritesWhatIsQueuedBeforeItGoes) {
  TempFolder temp;
  std::vector<LogTicket> tickets;
  {
    // The inner scope ends the writer while logs may still be queued; its destructor must see them
    // written before the files are looked for.
    UpdateLogWriter writer(UtcSystem(), 60s);
    for (const char* port : {"COM1", "COM2", "COM3", "COM4"}) {
      UpdateRecord record = SampleRecord(0, port);
      // All four records have the same start time, so only the port that a bench adds keeps their
      // names apart.
      record.header.bench = true;
      tickets.push_back(writer.Submit(record, LogDestination::Folder(temp.path())));
    }
  }
  for (const char* name : {"2027-01-05_14-03-22_COM1.log", "2027-01-05_14-03-22_COM2.log",
                           "2027-01-05_14-03-22_COM3.log", "2027-01-05_14-03-22_COM4.log"}) {
    EXPECT_TRUE(fs::exists(temp.path() / name)) << name;
  }
  // Tickets stay usable after their writer is gone, and their outcomes are already set.
  for (const LogTicket& ticket : tickets) {
    const std::optional<LogOutcome> outcome = ticket.Wait(0ms);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->kind, LogOutcome::Kind::kWritten);
  }
}

TEST(UpdateLogWriterTest, HasNothingToDoForNoLog) {
  UpdateLogWriter writer(UtcSystem());
  bool told = false;
  const std::optional<LogOutcome> outcome =
      writer.Submit(SampleRecord(), LogDestination::None(), [&told] { told = true; }).Wait(0ms);
  // A plain bool will do, because with no log to write the callback runs before Submit returns.
  EXPECT_TRUE(told);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->kind, LogOutcome::Kind::kNoLog);
  // A ticket that came from no writer counts as finished, with no log.
  EXPECT_EQ(LogTicket().Wait(0ms)->kind, LogOutcome::Kind::kNoLog);
}

}  // namespace
}  // namespace selkin::test
