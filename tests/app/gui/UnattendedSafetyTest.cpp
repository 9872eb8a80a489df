// Unattended runs of the built program that must never lose a file or report a failure as
// success: each runs the executable as its own process without a display, from a program
// folder of its own.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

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

// A disk that fills up, or a folder that becomes read-only, after ffmpeg has written its output:
// the row fails and its reason names the cause. The output folder is a small file system of
// the run's own (a private mount namespace); another program fills it, or makes it read-only,
// when ffmpeg has ended.
TEST_F(Unattended, AFullDiskOrAReadOnlyFolderIsNamedAsTheCause) {
  QProcess probe;
  probe.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")});
  if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit ||
      probe.exitCode() != 0)
    GTEST_SKIP() << "no private mount namespaces here (unshare -rm)";
  Sine(P(QStringLiteral("in/a.ape")), 2.0);
  const struct {
    const char *Name;
    const char *AfterFFmpeg;  // Python, with `folder` the output folder
    const char *Cause;
  } cases[] = {
      {"full",
       "with open(os.path.join(folder, 'filler'), 'wb') as f:\n"
       "    try:\n"
       "        while True:\n"
       "            f.write(b'\\0' * 65536)\n"
       "            f.flush()\n"
       "    except OSError:\n"
       "        pass",
       "no space left on the device"},
      {"readonly", "subprocess.run(['mount', '-o', 'remount,ro', folder], check=True)",
       "the folder is read-only"},
  };
  for (const auto &c : cases) {
    const QString out = P(QLatin1String(c.Name));
    QDir().mkpath(out);
    const QString ffmpeg = testsupport::StandInFFmpeg(
        tmp.path(), QLatin1String(c.Name) + QStringLiteral("-ffmpeg"),
        QStringLiteral("rc = subprocess.run([ffmpeg] + args).returncode\n"
                       "folder = os.path.dirname(args[-1])\n") +
            QLatin1String(c.AfterFFmpeg) + QStringLiteral("\nsys.exit(rc)"));
    QString err;
    const int rc = RunVelmoraHeadless(
        {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
         QStringLiteral("mount -t tmpfs -o size=4m tmpfs \"$0\" && exec \"$@\""), out, program,
         QStringLiteral("-AUTOCONVERT"), QStringLiteral("-AUTOCLOSE"), QStringLiteral("-SILENT"),
         QStringLiteral("-FFMPEG=") + ffmpeg, QStringLiteral("-OUTDIR=") + out,
         P(QStringLiteral("in/a.ape"))},
        QString(), &err, QStringLiteral("unshare"));
    EXPECT_EQ(rc, 1) << c.Name << err.toStdString();
    EXPECT_TRUE(
        err.contains(QStringLiteral("the tag could not be written: ") + QLatin1String(c.Cause)))
        << c.Name << err.toStdString();
  }
}

// Every entry of the error log reaches standard error in an unattended run, also notes about
// files that were made, and also with -SILENT=2.
TEST_F(Unattended, NotesOfTheErrorLogReachStandardError) {
  // A CUE split whose folder cover is too large for a tag.
  Sine(P(QStringLiteral("cue/disc.wav")), 2.0);
  WriteFile(P(QStringLiteral("cue/disc.cue")),
            "FILE \"disc.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
  WriteFile(P(QStringLiteral("cue/cover.jpg")),
            QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(17 * 1024 * 1024, '\x11'));
  // An APE file whose tag was written in another code page.
  Sine(P(QStringLiteral("ru.ape")), 1.0);
  QFile f(P(QStringLiteral("ru.ape")));
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write(testsupport::ApeTextTag(
      {{"Artist", testsupport::EncodeText(QStringLiteral("Кино"), "CP1251")},
       {"Title", testsupport::EncodeText(QStringLiteral("Группа крови"), "CP1251")}}));
  f.close();
  const struct {
    QString Input;
    QString Note;
  } cases[] = {
      {P(QStringLiteral("cue/disc.cue")), QStringLiteral("The picture \"") +
                                              P(QStringLiteral("cue/cover.jpg")) +
                                              QStringLiteral("\" is larger than 16 MB")},
      {P(QStringLiteral("ru.ape")), QStringLiteral("holds texts that are not UTF-8")},
  };
  for (const auto &c : cases) {
    QString err;
    EXPECT_EQ(Run({QStringLiteral("-SILENT=2"),
                   QStringLiteral("-OUTDIR=") + P(QStringLiteral("out")), c.Input},
                  QString(), &err),
              0)
        << err.toStdString();
    EXPECT_TRUE(err.contains(c.Note)) << err.toStdString();
  }
}

// A folder cover that is a link to /dev/zero or to a named pipe is left out with a note; the
// run converts the tracks and ends (before, it read /dev/zero until memory ran out and then
// waited for ever, or waited for ever for a writer of the pipe).
TEST_F(Unattended, HostileFolderCoversAreLeftOut) {
  const QString fifo = P(QStringLiteral("pipe"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  for (const QString &target : {QStringLiteral("/dev/zero"), fifo}) {
    const QString cue = P(QStringLiteral("cue%1").arg(target.size()));
    Sine(cue + QStringLiteral("/disc.wav"), 2.0);
    WriteFile(cue + QStringLiteral("/disc.cue"),
              "FILE \"disc.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
              "  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n");
    ASSERT_TRUE(QFile::link(target, cue + QStringLiteral("/cover.jpg")));
    const QString out = cue + QStringLiteral("/out");
    // A bound on its memory, so that a regression cannot take the machine's.
    QString err;
    const int rc =
        RunVelmoraHeadless({QStringLiteral("--as=3000000000"), program,
                            QStringLiteral("-AUTOCONVERT"), QStringLiteral("-AUTOCLOSE"),
                            QStringLiteral("-OUTDIR=") + out, cue + QStringLiteral("/disc.cue")},
                           QString(), &err, QStringLiteral("prlimit"));
    EXPECT_EQ(rc, 0) << target.toStdString() << err.toStdString();
    EXPECT_EQ(Files(out), (QStringList{QStringLiteral("01. .mp3"), QStringLiteral("02. .mp3"),
                                       QStringLiteral("playlist.m3u")}))
        << target.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("is not a regular file"))) << err.toStdString();
  }
}

// The program's own files at start-up: a settings file that is a named pipe, a link to
// /dev/zero or 50 MB large is not read (a message says so) and the run goes on; a style
// sheet that names a named pipe loads without it. Nothing waits on the pipes.
TEST_F(Unattended, HostileSettingsAndStyleFilesDoNotStopTheStart) {
  const QString folder = QFileInfo(program).path();
  const QString ini = folder + QStringLiteral("/Velmora.ini");
  Sine(P(QStringLiteral("a.ape")), 1.0);
  auto run = [&](const char *what, bool message) {
    QString err;
    const QString out = P(QLatin1String(what));
    EXPECT_EQ(Run({QStringLiteral("-OUTDIR=") + out, P(QStringLiteral("a.ape"))}, QString(), &err),
              0)
        << what << err.toStdString();
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/a.mp3")).isFile()) << what;
    EXPECT_EQ(err.contains(QStringLiteral("The settings file \"") + ini +
                           QStringLiteral("\" is not read")),
              message)
        << what << err.toStdString();
  };
  {
    testsupport::TWatchedFifo fifo(ini);
    ASSERT_TRUE(fifo.Ok());
    run("fifo", true);
    EXPECT_FALSE(fifo.WasOpened());
  }
  QFile::remove(ini);
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), ini));
  run("zero", true);
  QFile::remove(ini);
  {
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray junk = QByteArray("Junk=") + QByteArray(1019, 'j') + "\r\n";
    f.write("[MAIN]\r\nLeft=10\r\n");
    for (int i = 0; i < 50 * 1024; ++i) f.write(junk);
  }
  run("large", true);

  // A style (chosen in the settings file) whose sheet names a named pipe.
  WriteFile(ini, "[MAIN]\r\nStyleName=Evil\r\n");
  WriteFile(folder + QStringLiteral("/styles/evil.qss"),
            "/* Velmora style: Evil */\nQWidget { background-image: url(pipe.png); }\n"
            "QCheckBox::indicator { image: url(pipe.png); }\n");
  testsupport::TWatchedFifo pipe(folder + QStringLiteral("/styles/pipe.png"));
  ASSERT_TRUE(pipe.Ok());
  run("style", false);
  EXPECT_FALSE(pipe.WasOpened());
}
