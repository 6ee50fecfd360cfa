// The single-instance guard, within one process, against another process, and
// through the real selkin-update binary started twice.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "guard/InstanceGuard.h"
#include "qtui/UpdateApp.h"

using selkin::InstanceGuard;

namespace {

constexpr int kProcessWaitMs = 60000;

// Whether process `pid` holds a flock on `path`. Read from /proc/locks, so that
// looking does not take the lock away from a process about to take it.
bool HoldsLock(qint64 pid, const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  QFile locks(QStringLiteral("/proc/locks"));
  if (!locks.open(QIODevice::ReadOnly)) return false;
  const QString inode = QStringLiteral(":%1").arg(static_cast<qulonglong>(info.st_ino));
  // "1: FLOCK  ADVISORY  WRITE 1234 00:2e:5678 0 EOF"; waiters have "->" after the number.
  for (const QByteArray& line : locks.readAll().split('\n')) {
    const QStringList fields =
        QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.size() >= 6 && fields[1] == QLatin1String("FLOCK") &&
        fields[4].toLongLong() == pid && fields[5].endsWith(inode)) {
      return true;
    }
  }
  return false;
}

}  // namespace

class AppShellTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void guardIsExclusiveAndReleased();
  void lockFileThatIsALinkIsNotUsed();
  void withoutRuntimeFolderTheLockIsPerUserInTmp();
  void secondCopyOfTheProgramEndsSilently();

 private:
  QProcessEnvironment ProgramEnvironment() const;

  QTemporaryDir runtime_;
};

void AppShellTest::initTestCase() {
  QVERIFY(runtime_.isValid());
  QVERIFY(QFile::setPermissions(runtime_.path(),
                                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
}

QProcessEnvironment AppShellTest::ProgramEnvironment() const {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return environment;
}

void AppShellTest::guardIsExclusiveAndReleased() {
  InstanceGuard first("SelkinGuardTest");
  InstanceGuard second("SelkinGuardTest");
  QCOMPARE(first.Acquire(), InstanceGuard::State::Held);
  QCOMPARE(first.Acquire(), InstanceGuard::State::Held);  // held already: no change
  QCOMPARE(second.Acquire(), InstanceGuard::State::HeldElsewhere);
  QVERIFY(!second.IsHeld());
  QCOMPARE(InstanceGuard::LockFilePath("SelkinGuardTest"),
           runtime_.filePath(QStringLiteral("SelkinGuardTest.lock")).toStdString());

  first.Release();
  QVERIFY(!first.IsHeld());
  QCOMPARE(second.Acquire(), InstanceGuard::State::Held);
}

void AppShellTest::lockFileThatIsALinkIsNotUsed() {
  const QString target = runtime_.filePath(QStringLiteral("elsewhere"));
  const QString link = QString::fromStdString(InstanceGuard::LockFilePath("SelkinLinked"));
  QVERIFY(QFile::link(target, link));
  InstanceGuard guard("SelkinLinked");
  QCOMPARE(guard.Acquire(), InstanceGuard::State::Unavailable);
  QVERIFY(!QFile::exists(target));
}

void AppShellTest::withoutRuntimeFolderTheLockIsPerUserInTmp() {
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  qunsetenv("XDG_RUNTIME_DIR");
  const std::string path = InstanceGuard::LockFilePath("TolvexUpdate_eDialog");
  qputenv("XDG_RUNTIME_DIR", saved);
  QCOMPARE(path, "/tmp/TolvexUpdate_eDialog-" + std::to_string(geteuid()) + ".lock");
}

void AppShellTest::secondCopyOfTheProgramEndsSilently() {
  const QString program = QStringLiteral(SELKIN_UPDATE_BINARY);
  const std::string lockFile = InstanceGuard::LockFilePath(selkin::kInstanceGuardName);

  // The first copy shows its window (or, on a machine without serial ports,
  // its error box) and waits for the user, holding the guard all the while.
  QProcess first;
  first.setProcessEnvironment(ProgramEnvironment());
  first.start(program, {});
  QVERIFY(first.waitForStarted());
  QTRY_VERIFY_WITH_TIMEOUT(HoldsLock(first.processId(), lockFile), kProcessWaitMs);

  // The guard class sees the other process's hold.
  InstanceGuard guard(selkin::kInstanceGuardName);
  QCOMPARE(guard.Acquire(), InstanceGuard::State::HeldElsewhere);

  QProcess second;
  second.setProcessEnvironment(ProgramEnvironment());
  second.start(program, {});
  QVERIFY(second.waitForFinished(kProcessWaitMs));
  QCOMPARE(second.exitStatus(), QProcess::NormalExit);
  QCOMPARE(second.exitCode(), 0);
  QCOMPARE(second.readAllStandardOutput(), QByteArray());
  QCOMPARE(second.readAllStandardError(), QByteArray());
  QCOMPARE(first.state(), QProcess::Running);
  QVERIFY(HoldsLock(first.processId(), lockFile));

  // However the first copy ends (here: killed), the guard goes with it.
  first.kill();
  QVERIFY(first.waitForFinished(kProcessWaitMs));
  QCOMPARE(guard.Acquire(), InstanceGuard::State::Held);
}

QTEST_GUILESS_MAIN(AppShellTest)
#include "AppShellTest.moc"
