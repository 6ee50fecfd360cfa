// The window's engine timers: armed and killed from another thread, ticking on
// the window's, never early and never after they were killed.
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "qtui/EngineTimer.h"

using namespace selkin;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Arms or kills from a thread of its own, as the engine's worker does.
void FromWorker(const std::function<void()>& call) {
  std::thread(call).join();
}

// Runs the window's event loop until `done` or the guard passes. A loop of its
// own, not QTest::qWaitFor, whose pauses between looks would hide an early tick.
bool ProcessUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer look;
  look.setTimerType(Qt::PreciseTimer);
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  look.start(1);
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

}  // namespace

class EngineTimerTest : public QObject {
  Q_OBJECT

 private slots:
  void noTickComesBeforeItsTime();
  void noTickAfterKillEvenOneOverdue();
  void killWaitsForATickThatIsRunning();
  void rearmingDropsTheEarlierArmingsTicks();
};

// Qt's default timers fire a 1000 ms period after about 950 ms; a read deadline
// must never pass before its time.
void EngineTimerTest::noTickComesBeforeItsTime() {
  struct Case {
    int periodMs;
    std::size_t ticks;
  };
  for (const Case c : {Case{10, 4}, Case{55, 3}, Case{1000, 1}}) {
    std::vector<Clock::time_point> ticks;
    EngineTimer timer([&] { ticks.push_back(Clock::now()); });
    const Clock::time_point armed = Clock::now();
    FromWorker([&] { QVERIFY(timer.Arm(std::chrono::milliseconds(c.periodMs))); });
    QVERIFY(ProcessUntil([&] { return ticks.size() >= c.ticks; }));
    FromWorker([&] { timer.Kill(); });
    for (std::size_t k = 0; k < ticks.size(); ++k) {
      const auto after = std::chrono::duration<double, std::milli>(ticks[k] - armed).count();
      QVERIFY2(after >= c.periodMs * static_cast<double>(k + 1),
               qPrintable(QStringLiteral("tick %1 of a %2 ms timer after %3 ms")
                              .arg(k + 1)
                              .arg(c.periodMs)
                              .arg(after)));
    }
  }
}

// The window's thread is busy while the tick falls due; the kill comes before
// it gets back to its events. The overdue tick must not run.
void EngineTimerTest::noTickAfterKillEvenOneOverdue() {
  int ticks = 0;
  EngineTimer timer([&] { ++ticks; });
  FromWorker([&] { timer.Arm(10ms); });
  QTest::qWait(0);                    // the timer is running now
  std::this_thread::sleep_for(50ms);  // ... and overdue
  FromWorker([&] { timer.Kill(); });
  QTest::qWait(100);
  QCOMPARE(ticks, 0);
}

void EngineTimerTest::killWaitsForATickThatIsRunning() {
  std::atomic<bool> tickOver{false};
  std::future<bool> overWhenKilled;
  EngineTimer* self = nullptr;
  EngineTimer timer([&] {
    if (overWhenKilled.valid()) return;
    overWhenKilled = std::async(std::launch::async, [&] {
      self->Kill();
      return tickOver.load();
    });
    std::this_thread::sleep_for(20ms);
    tickOver = true;
  });
  self = &timer;
  FromWorker([&] { timer.Arm(10ms); });
  QVERIFY(ProcessUntil([&] { return overWhenKilled.valid(); }));
  QVERIFY2(overWhenKilled.get(), "Kill returned while its tick was still running");
}

void EngineTimerTest::rearmingDropsTheEarlierArmingsTicks() {
  std::vector<int> ticks;
  int arming = 0;
  EngineTimer timer([&] { ticks.push_back(arming); });
  FromWorker([&] { timer.Arm(10ms); });
  QTest::qWait(0);
  std::this_thread::sleep_for(50ms);  // the first arming's tick is overdue
  arming = 1;
  FromWorker([&] { timer.Arm(60ms); });
  QVERIFY(ProcessUntil([&] { return !ticks.empty(); }));
  QCOMPARE(ticks, std::vector<int>{1});
  FromWorker([&] { timer.Kill(); });
}

QTEST_GUILESS_MAIN(EngineTimerTest)
#include "EngineTimerTest.moc"
