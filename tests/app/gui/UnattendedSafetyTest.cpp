// Unattended runs of the built program that must never lose a file or report a failure as
// success: each runs the executable as its own process without a display, from a program
// folder of its own.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "GuiTestSupport.h"
#include "TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Process ids of the children of `parent`.
QList<qint64> ChildPids(qint64 parent) {
  QList<qint64> pids;
  for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool ok = false;
    const qint64 id = pid.toLongLong(&ok);
    if (!ok) continue;
    const QByteArray stat = ReadFile(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) continue;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() > 1 && fields.at(1).toLongLong() == parent) pids.append(id);
  }
  return pids;
}

// The process runs (it exists and is no zombie).
bool Alive(qint64 pid) {
  const QByteArray stat = ReadFile(QStringLiteral("/proc/%1/stat").arg(pid));
  const qsizetype close = stat.lastIndexOf(')');
  return close >= 0 && stat.size() > close + 2 && stat.at(close + 2) != 'Z';
}

// Waits (processing nothing) until `done` holds or 60 s have passed.
bool WaitFor(const std::function<bool()> &done) {
  QDeadlineTimer deadline(60000);
  while (!deadline.hasExpired()) {
    if (done()) return true;
    QThread::msleep(20);
  }
  return done();
}

class Unattended : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  QString program;
  void SetUp() override { program = PrivateProgram(tmp.path()); }
  QString P(const QString &name) const { return tmp.path() + QLatin1Char('/') + name; }
  void Sine(const QString &path, double seconds) {
    ASSERT_TRUE(
        testsupport::MakeSine(path, seconds, {QStringLiteral("-f"), QStringLiteral("wav")}));
  }
  int Run(const QStringList &args, const QString &workDir = QString(), QString *err = nullptr) {
    return RunVelmoraHeadless(
        QStringList{QStringLiteral("-AUTOCONVERT"), QStringLiteral("-AUTOCLOSE")} + args, workDir,
        err, program);
  }
  QStringList Files(const QString &dir) const {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }
};

}  // namespace

TEST_F(Unattended, UndecodableInputKeepsTheOldOutputAndSaysWhy) {
  const QString dir = P(QStringLiteral("music"));
  WriteFile(dir + QStringLiteral("/bad.ape"), QByteArray(4096, '\x11'));
  WriteFile(dir + QStringLiteral("/bad.mp3"), "a good old output");
  QString err;
  EXPECT_EQ(Run({QStringLiteral("-OVERWRITE=OVERWRITE"), QStringLiteral("-SILENT"),
                 dir + QStringLiteral("/bad.ape")},
                QString(), &err),
            1);
  EXPECT_EQ(ReadFile(dir + QStringLiteral("/bad.mp3")), QByteArray("a good old output"));
  EXPECT_EQ(Files(dir), (QStringList{QStringLiteral("bad.ape"), QStringLiteral("bad.mp3")}));
  // The entry on standard error names both files and keeps ffmpeg's reason.
  EXPECT_TRUE(err.contains(QStringLiteral("Input file: ") + dir + QStringLiteral("/bad.ape\n")))
      << err.toStdString();
  EXPECT_TRUE(err.contains(QStringLiteral("Output file: ") + dir + QStringLiteral("/bad.mp3\n")));
  EXPECT_TRUE(
      err.contains(dir + QStringLiteral("/bad.ape: Invalid data found when processing input")))
      << err.toStdString();
}

TEST_F(Unattended, RelativeOutputFoldersStartWhereTheCommandStarted) {
  const QString start = P(QStringLiteral("start"));
  Sine(start + QStringLiteral("/a.ape"), 1.0);
  QDir().mkpath(start + QStringLiteral("/sub"));
  EXPECT_EQ(Run({QStringLiteral("-OUTDIR=relout"), QStringLiteral("a.ape")}, start), 0);
  EXPECT_TRUE(ReadFile(start + QStringLiteral("/relout/a.mp3")).startsWith("ID3"));
  // "data" is also the name of the program's own folder: the output goes where the command
  // started, tagged, and the program's folder stays as it was.
  const QStringList programData = Files(QFileInfo(program).path() + QStringLiteral("/data"));
  EXPECT_EQ(Run({QStringLiteral("-OUTDIR=data"), QStringLiteral("a.ape")}, start), 0);
  EXPECT_TRUE(ReadFile(start + QStringLiteral("/data/a.mp3")).startsWith("ID3"));
  EXPECT_EQ(Files(QFileInfo(program).path() + QStringLiteral("/data")), programData);
  EXPECT_EQ(Run({QStringLiteral("-OUTFILE=sub/x.mp3"), QStringLiteral("a.ape")}, start), 0);
  EXPECT_TRUE(ReadFile(start + QStringLiteral("/sub/x.mp3")).startsWith("ID3"));
}

TEST_F(Unattended, TruncatedApeEndsWithStatus1) {
  const QString ape = testsupport::Fixture(QStringLiteral("ape/atl_v394.ape"));
  if (ape.isEmpty()) GTEST_SKIP() << "real APE fixtures missing";
  WriteFile(P(QStringLiteral("cut.ape")), ReadFile(ape).left(100000));
  QString err;
  EXPECT_EQ(Run({QStringLiteral("-SILENT"), P(QStringLiteral("cut.ape"))}, QString(), &err), 1);
  EXPECT_TRUE(err.contains(QStringLiteral("decod"))) << err.toStdString();
  // What could be decoded is kept.
  EXPECT_TRUE(QFileInfo::exists(P(QStringLiteral("cut.mp3"))));
}

// A real full disk: a small tmpfs in a mount namespace of the run's own.
TEST_F(Unattended, FullDiskEndsWithStatus1AndKeepsTheOldFile) {
  Sine(P(QStringLiteral("long.ape")), 20.0);
  const QString out = P(QStringLiteral("full"));
  QDir().mkpath(out);
  const QString script = QStringLiteral(
      "mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 99\n"
      "printf old > \"$1/long.mp3\"\n"
      "\"$2\" -AUTOCONVERT -AUTOCLOSE -SILENT=2 -OVERWRITE=OVERWRITE "
      "-OUTDIR=\"$1\" \"$3\"\n"
      "rc=$?\n"
      "ls -A \"$1\" > \"$4/listing\"\n"
      "cat \"$1/long.mp3\" > \"$4/after\"\n"
      "exit $rc\n");
  QProcess p;
  StartVelmoraHeadless(
      p,
      {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), script,
       QStringLiteral("sh"), out, program, P(QStringLiteral("long.ape")), tmp.path()},
      QString(), QStringLiteral("/usr/bin/unshare"));
  ASSERT_TRUE(p.waitForFinished(120000));
  if (p.exitCode() == 99 || !QFileInfo::exists(P(QStringLiteral("listing"))))
    GTEST_SKIP() << "cannot mount a tmpfs here: " << p.readAll().toStdString();
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_EQ(ReadFile(P(QStringLiteral("listing"))), QByteArray("long.mp3\n"));
  EXPECT_EQ(ReadFile(P(QStringLiteral("after"))), QByteArray("old"));
}

TEST_F(Unattended, TwoRunsIntoOneFolderKeepEveryOutput) {
  for (const char *n : {"a.ape", "b.ape"}) Sine(P(QLatin1String(n)), 3.0);
  const QString slow = testsupport::SlowFFmpeg(tmp.path());
  const QStringList args{
      QStringLiteral("-AUTOCONVERT"),    QStringLiteral("-AUTOCLOSE"),
      QStringLiteral("-SILENT=2"),       QStringLiteral("-OVERWRITE=RENAME"),
      QStringLiteral("-FFMPEG=") + slow, QStringLiteral("-OUTDIR=") + P(QStringLiteral("out")),
      P(QStringLiteral("a.ape")),        P(QStringLiteral("b.ape"))};
  QProcess first, second;
  StartVelmoraHeadless(first, args, QString(), program);
  StartVelmoraHeadless(second, args, QString(), program);
  ASSERT_TRUE(first.waitForFinished(120000));
  ASSERT_TRUE(second.waitForFinished(120000));
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_EQ(second.exitCode(), 0);
  const QStringList outputs = Files(P(QStringLiteral("out")));
  EXPECT_EQ(outputs, (QStringList{QStringLiteral("a.mp3"), QStringLiteral("a_001.mp3"),
                                  QStringLiteral("b.mp3"), QStringLiteral("b_001.mp3")}));
  // Every one is a whole file of its own (decodes without an error, 3 s long).
  for (const QString &o : outputs) {
    QString log;
    EXPECT_EQ(
        testsupport::RunFFmpeg({QStringLiteral("-i"), P(QStringLiteral("out/")) + o,
                                QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                               &log),
        0)
        << o.toStdString() << log.toStdString();
    EXPECT_TRUE(log.isEmpty()) << o.toStdString() << log.toStdString();
  }
}

// SIGTERM, SIGINT and SIGHUP stop the running child, remove its temporary file and end with the
// shell's status for the signal (143, 130, 129), which job runners take for "interrupted, may run
// again", not for a failed file; with SIGKILL the child dies with the program (and nothing
// gets a final name).
TEST_F(Unattended, EndedBySignalLeavesNothingBehind) {
  Sine(P(QStringLiteral("a.ape")), 20.0);
  const QString slow = testsupport::SlowFFmpeg(tmp.path());
  for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
    const QString out = P(QStringLiteral("out%1").arg(sig));
    WriteFile(out + QStringLiteral("/a.mp3"), "old");
    QProcess p;
    StartVelmoraHeadless(
        p,
        {QStringLiteral("-AUTOCONVERT"), QStringLiteral("-AUTOCLOSE"), QStringLiteral("-SILENT=2"),
         QStringLiteral("-OVERWRITE=OVERWRITE"), QStringLiteral("-FFMPEG=") + slow,
         QStringLiteral("-OUTDIR=") + out, P(QStringLiteral("a.ape"))},
        QString(), program);
    ASSERT_TRUE(p.waitForStarted());
    // Until the child has written audio to its temporary file.
    ASSERT_TRUE(WaitFor([&] {
      for (const QFileInfo &f : QDir(out).entryInfoList(QDir::Files | QDir::Hidden))
        if (f.fileName().startsWith(QLatin1Char('.')) && f.size() > 0) return true;
      return false;
    })) << sig;
    const QList<qint64> children = ChildPids(p.processId());
    ASSERT_EQ(children.size(), 1) << sig;
    ::kill(static_cast<pid_t>(p.processId()), sig);
    ASSERT_TRUE(p.waitForFinished(60000)) << sig;
    EXPECT_TRUE(WaitFor([&] { return !Alive(children.first()); })) << sig;
    EXPECT_EQ(ReadFile(out + QStringLiteral("/a.mp3")), QByteArray("old")) << sig;
    if (sig == SIGKILL) {
      EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
      continue;  // the hidden temporary file stays: nobody was left to remove it
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << sig;
    EXPECT_EQ(p.exitCode(), 128 + sig) << sig;
    EXPECT_EQ(Files(out), QStringList{QStringLiteral("a.mp3")}) << sig;
  }
}
