// A library converted by job runners: velmora-cli under the real GNU parallel (locally, and
// through its remote path with a stand-in for ssh), with slices, reports, plans, "Update"
// re-runs, an interrupted slice and the CPUs a run may use. Each test owns its folder and a
// program folder of its own.

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "GuiTestSupport.h"
#include "TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

const char *kSheet =
    "TITLE \"Disc\"\r\nPERFORMER \"Band\"\r\nFILE \"disc.wav\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    INDEX 00 00:01:00\r\n    INDEX 01 00:01:40\r\n"
    "  TRACK 03 AUDIO\r\n    TITLE \"Three\"\r\n    INDEX 01 00:03:00\r\n";

struct TRun {
  int ExitCode = -1;  // -1: crashed or did not end
  QByteArray Out;
  QString Err;
};

// The lines of a JSON Lines file, each parsed; a line that is no JSON object fails the test.
QList<QJsonObject> JsonLines(const QByteArray &bytes) {
  QList<QJsonObject> objects;
  for (const QByteArray &line : bytes.split('\n')) {
    if (line.isEmpty()) continue;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
    objects.append(doc.object());
  }
  return objects;
}

// Python's own parser, as a job runner's script would read the file.
bool PythonReadsJsonLines(const QString &file) {
  return QProcess::execute(QStringLiteral("/usr/bin/python3"),
                           {QStringLiteral("-c"),
                            QStringLiteral("import json, sys\n"
                                           "for line in open(sys.argv[1], encoding='utf-8'):\n"
                                           "    json.loads(line)\n"),
                            file}) == 0;
}

bool WaitFor(const std::function<bool()> &done, int ms = 60000) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    if (done()) return true;
    QThread::msleep(20);
  }
  return done();
}

class LibraryRun : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  QString cli;

  void SetUp() override {
    cli = QFileInfo(PrivateProgram(tmp.path())).path() + QStringLiteral("/velmora-cli");
    QDir().mkpath(P(QStringLiteral("home")));
    if (QStandardPaths::findExecutable(QStringLiteral("parallel")).isEmpty())
      GTEST_SKIP() << "GNU parallel is not installed (Debian package parallel)";
  }
  QString P(const QString &name) const { return tmp.path() + QLatin1Char('/') + name; }

  // Three albums under `root`: A and B are folders of APE files (B's with tags), C a disc image
  // with its CUE sheet.
  void MakeLibrary(const QString &root) {
    const QStringList wav{QStringLiteral("-f"), QStringLiteral("wav")};
    for (const char *f : {"A/01.ape", "A/02.ape", "B/01.ape", "B/02.ape", "B/03.ape"})
      ASSERT_TRUE(testsupport::MakeSine(root + QLatin1Char('/') + QLatin1String(f), 1.0, wav));
    if (testsupport::HaveMutagen())
      testsupport::WriteApeTagByMutagen(root + QStringLiteral("/B/02.ape"),
                                        {QStringLiteral("Artist"), QStringLiteral("Somebody"),
                                         QStringLiteral("Title"), QStringLiteral("Bee")});
    ASSERT_TRUE(testsupport::MakeSine(root + QStringLiteral("/C/disc.wav"), 4.0));
    ASSERT_TRUE(WriteFile(root + QStringLiteral("/C/disc.cue"), kSheet));
  }
  static QStringList Albums(const QString &root) {
    QStringList files;
    for (const char *f : {"A/01.ape", "A/02.ape", "B/01.ape", "B/02.ape", "B/03.ape", "C/disc.cue"})
      files.append(root + QLatin1Char('/') + QLatin1String(f));
    return files;
  }
  static QStringList Unattended() {
    return {QStringLiteral("-AUTOCONVERT"), QStringLiteral("-AUTOCLOSE"),
            QStringLiteral("-SILENT=2"), QStringLiteral("-OVERWRITE=UPDATE")};
  }

  TRun Run(const QString &program, const QStringList &args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
      env.remove(QLatin1String(v));
    env.insert(QStringLiteral("HOME"), P(QStringLiteral("home")));  // parallel's ~/.parallel
    p.setProcessEnvironment(env);
    p.start(program, args);
    TRun r;
    if (!p.waitForFinished(300000)) {
      p.kill();
      p.waitForFinished(5000);
    } else if (p.exitStatus() == QProcess::NormalExit) {
      r.ExitCode = p.exitCode();
    }
    r.Out = p.readAllStandardOutput();
    r.Err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
  }

  // velmora-cli -SLICE={}/4 for 1..4 under GNU parallel; `extra` goes before the command.
  TRun Parallel(const QStringList &extra, const QStringList &cliArgs) {
    return Run(
        QStringLiteral("parallel"),
        QStringList{QStringLiteral("--will-cite"), QStringLiteral("-q")} + extra +
            QStringList{cli} + cliArgs +
            QStringList{QStringLiteral("-SLICE={}/4"), QStringLiteral(":::"), QStringLiteral("1"),
                        QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
  }

  // Everything a run made under `root`, by relative name: each output's decoded audio (its
  // hash) and ID3 frames, each playlist with the root written "<root>". Unfinished hidden
  // files would show here too.
  QMap<QString, QString> Outputs(const QString &root) {
    QMap<QString, QString> made;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      const QString rel = path.mid(root.size() + 1);
      if (rel.endsWith(QLatin1String(".ape")) || rel.endsWith(QLatin1String("disc.wav")) ||
          rel.endsWith(QLatin1String(".cue")))
        continue;
      if (rel.endsWith(QLatin1String(".m3u"))) {
        made.insert(rel, QString::fromUtf8(ReadFile(path)).replace(root, QStringLiteral("<root>")));
        continue;
      }
      const QString raw = P(QStringLiteral("decoded.raw"));
      QFile::remove(raw);
      testsupport::RunFFmpeg(
          {QStringLiteral("-i"), path, QStringLiteral("-f"), QStringLiteral("s16le"), raw});
      const QByteArray pcm = ReadFile(raw);
      made.insert(
          rel,
          QString::number(pcm.size()) + QLatin1Char(' ') +
              QString::fromLatin1(QCryptographicHash::hash(pcm, QCryptographicHash::Sha1).toHex()) +
              QLatin1Char('\n') + testsupport::Id3FramesByMutagen(path).join(QLatin1Char('\n')));
    }
    return made;
  }

  // A stand-in for ffmpeg that notes every start in `count` and then is the real one.
  QString CountingFFmpeg(const QString &count) {
    return testsupport::StandInFFmpeg(
        tmp.path(), QStringLiteral("counting-ffmpeg"),
        QStringLiteral("open('%1', 'a').write('start\\n')\nos.execv(ffmpeg, [ffmpeg] + args)")
            .arg(count));
  }
  static int Lines(const QString &file) { return ReadFile(file).count('\n'); }

  // The report lines of the four slices by job, and their summaries.
  void ReadReports(const QString &pattern, QMap<int, QJsonObject> &jobs,
                   QList<QJsonObject> &summaries) {
    jobs.clear();
    summaries.clear();
    for (int i = 1; i <= 4; ++i) {
      const QString file = pattern.arg(i);
      EXPECT_TRUE(PythonReadsJsonLines(file)) << file.toStdString();
      for (const QJsonObject &o : JsonLines(ReadFile(file))) {
        if (o.value(QStringLiteral("summary")).toBool())
          summaries.append(o);
        else
          jobs.insert(o.value(QStringLiteral("job")).toInt(), o);
      }
    }
  }
};

// The plan and the report of the same run, job by job: what the plan says it will do is what
// the report says was done.
void ExpectReportFollowsPlan(const QList<QJsonObject> &plan, const QMap<int, QJsonObject> &report) {
  static const QMap<QString, QString> kDone{{QStringLiteral("convert"), QStringLiteral("done")},
                                            {QStringLiteral("rename"), QStringLiteral("renamed")},
                                            {QStringLiteral("skip"), QStringLiteral("skipped")},
                                            {QStringLiteral("fail"), QStringLiteral("failed")}};
  EXPECT_EQ(plan.size(), report.size());
  for (const QJsonObject &p : plan) {
    const int job = p.value(QStringLiteral("job")).toInt();
    SCOPED_TRACE(job);
    ASSERT_TRUE(report.contains(job));
    const QJsonObject &r = report.value(job);
    for (const char *key : {"input", "output", "track", "unit"})
      EXPECT_EQ(r.value(QLatin1String(key)), p.value(QLatin1String(key))) << key;
    EXPECT_EQ(r.value(QStringLiteral("status")).toString(),
              kDone.value(p.value(QStringLiteral("action")).toString()));
  }
}

}  // namespace

// Four slices under GNU parallel do exactly the work of one run (files and a sheet: audio, tags,
// names, playlist); a second run with "Update" starts no ffmpeg at all. The plans before and
// after match the reports of the runs that follow them.
TEST_F(LibraryRun, ParallelSlicesDoTheWorkOfOnePlainRun) {
  const QString plain = P(QStringLiteral("plain")), lib = P(QStringLiteral("lib"));
  MakeLibrary(plain);
  MakeLibrary(lib);

  // One plain run, its report on standard output.
  const TRun one =
      Run(cli, Unattended() + QStringList{QStringLiteral("-REPORT=-")} + Albums(plain));
  ASSERT_EQ(one.ExitCode, 0) << one.Err.toStdString();
  WriteFile(P(QStringLiteral("plain.jsonl")), one.Out);
  EXPECT_TRUE(PythonReadsJsonLines(P(QStringLiteral("plain.jsonl"))));
  const QList<QJsonObject> oneReport = JsonLines(one.Out);
  ASSERT_EQ(oneReport.size(), 9);  // 2 + 3 files, 3 tracks, the summary
  EXPECT_EQ(oneReport.last().value(QStringLiteral("done")).toInt(), 8);
  EXPECT_EQ(oneReport.last().value(QStringLiteral("exit_status")).toInt(), 0);
  const QMap<QString, QString> expected = Outputs(plain);
  ASSERT_EQ(expected.size(), 9) << QStringList(expected.keys()).join(u' ').toStdString();

  const QString count = P(QStringLiteral("starts"));
  const QStringList sliced =
      Unattended() +
      QStringList{QStringLiteral("-FFMPEG=") + CountingFFmpeg(count),
                  QStringLiteral("-REPORT=") + P(QStringLiteral("report-{}.jsonl"))} +
      Albums(lib);
  for (const bool second : {false, true}) {
    SCOPED_TRACE(second ? "second run" : "first run");
    const TRun plan = Run(cli, QStringList{QStringLiteral("-PLAN")} + Unattended() + Albums(lib));
    ASSERT_EQ(plan.ExitCode, 0) << plan.Err.toStdString();
    const QList<QJsonObject> planLines = JsonLines(plan.Out);
    ASSERT_EQ(planLines.size(), 8);
    for (const QJsonObject &p : planLines)
      EXPECT_EQ(p.value(QStringLiteral("action")).toString(),
                second ? QStringLiteral("skip") : QStringLiteral("convert"));

    const TRun run = Parallel({QStringLiteral("--jobs"), QStringLiteral("4")}, sliced);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    QMap<int, QJsonObject> report;
    QList<QJsonObject> summaries;
    ReadReports(P(QStringLiteral("report-%1.jsonl")), report, summaries);
    ExpectReportFollowsPlan(planLines, report);
    ASSERT_EQ(summaries.size(), 4);
    for (const QJsonObject &s : summaries)
      EXPECT_EQ(s.value(QStringLiteral("exit_status")).toInt(), 0);
    EXPECT_EQ(Outputs(lib), expected);
    // Eight conversions the first time, none the second.
    EXPECT_EQ(Lines(count), 8);
  }
}

// A slice ended by SIGTERM exits with 143 and leaves nothing unfinished; parallel's
// --resume-failed runs it again from the job log, and the work is complete.
TEST_F(LibraryRun, AnInterruptedSliceIsRunAgainFromTheJobLog) {
  const QString plain = P(QStringLiteral("plain")), lib = P(QStringLiteral("lib"));
  MakeLibrary(plain);
  MakeLibrary(lib);
  ASSERT_EQ(Run(cli, Unattended() + Albums(plain)).ExitCode, 0);

  const QString joblog = P(QStringLiteral("joblog"));
  const QStringList args =
      Unattended() +
      QStringList{QStringLiteral("-PARALLEL=1"),
                  QStringLiteral("-FFMPEG=") + testsupport::SlowFFmpeg(tmp.path())} +
      Albums(lib);
  QProcess runner;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), P(QStringLiteral("home")));
  runner.setProcessEnvironment(env);
  runner.start(
      QStringLiteral("parallel"),
      QStringList{QStringLiteral("--will-cite"), QStringLiteral("-q"), QStringLiteral("--jobs"),
                  QStringLiteral("4"), QStringLiteral("--joblog"), joblog, cli} +
          args +
          QStringList{QStringLiteral("-SLICE={}/4"), QStringLiteral(":::"), QStringLiteral("1"),
                      QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
  ASSERT_TRUE(runner.waitForStarted());
  // Album B is slice 2's: once its first output is being written, that slice is ended.
  const QString albumB = lib + QStringLiteral("/B");
  ASSERT_TRUE(WaitFor([&] {
    for (const QFileInfo &f : QDir(albumB).entryInfoList(QDir::Files | QDir::Hidden))
      if (f.fileName().startsWith(QLatin1Char('.')) && f.size() > 0) return true;
    return false;
  }));
  qint64 slice2 = 0;
  for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    const QList<QByteArray> cmd =
        ReadFile(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline")).split('\0');
    if (!cmd.isEmpty() && cmd.first() == cli.toUtf8() && cmd.contains("-SLICE=2/4"))
      slice2 = pid.toLongLong();
  }
  ASSERT_GT(slice2, 0);
  ::kill(static_cast<pid_t>(slice2), SIGTERM);
  ASSERT_TRUE(runner.waitForFinished(300000));
  EXPECT_EQ(runner.exitCode(), 1);  // parallel: one job failed

  // The job log: Seq Host Starttime JobRuntime Send Receive Exitval Signal Command.
  auto exitValues = [&] {
    QMap<QString, int> byCommand;
    for (const QByteArray &line : ReadFile(joblog).split('\n').mid(1)) {
      const QList<QByteArray> f = line.split('\t');
      if (f.size() >= 9) byCommand.insert(QString::fromUtf8(f.at(8)), f.at(6).toInt());
    }
    return byCommand;
  };
  QMap<QString, int> first = exitValues();
  ASSERT_EQ(first.size(), 4);
  for (auto it = first.cbegin(); it != first.cend(); ++it)
    EXPECT_EQ(it.value(), it.key().contains(QLatin1String("-SLICE=2/4")) ? 143 : 0)
        << it.key().toStdString();
  for (const QString &f : QDir(albumB).entryList(QDir::Files | QDir::Hidden))
    EXPECT_FALSE(f.startsWith(QLatin1Char('.'))) << "left behind: " << f.toStdString();

  const TRun resumed =
      Parallel({QStringLiteral("--jobs"), QStringLiteral("4"), QStringLiteral("--resume-failed"),
                QStringLiteral("--joblog"), joblog},
               args);
  EXPECT_EQ(resumed.ExitCode, 0) << resumed.Err.toStdString();
  EXPECT_EQ(ReadFile(joblog).count('\n'), 6);  // the header, four slices, slice 2 once more
  EXPECT_EQ(Outputs(lib), Outputs(plain));
}

// parallel's remote path (--sshlogin) with a stand-in for ssh that runs the command here, as a
// shared folder on other machines would see it.
TEST_F(LibraryRun, SlicesRunThroughParallelsRemotePath) {
  const QString plain = P(QStringLiteral("plain")), lib = P(QStringLiteral("lib"));
  MakeLibrary(plain);
  MakeLibrary(lib);
  ASSERT_EQ(Run(cli, Unattended() + Albums(plain)).ExitCode, 0);
  const QString ssh = P(QStringLiteral("ssh"));
  const QString log = P(QStringLiteral("ssh.log"));
  // "ssh [options] host -- command": the command, as the remote shell would run it. sshd gives
  // the session the user's login shell in SHELL, and parallel's remote worker runs the job
  // with it (an empty SHELL runs nothing and still exits 0), so the stand-in sets it too.
  WriteFile(ssh, QStringLiteral("#!/bin/sh\n"
                                "export SHELL=/bin/sh\n"
                                "echo \"$1\" >> '%1'\n"
                                "while [ $# -gt 0 ] && [ \"$1\" != -- ]; do shift; done\n"
                                "shift\n"
                                "exec sh -c \"$*\"\n")
                     .arg(log)
                     .toUtf8());
  QFile::setPermissions(ssh, QFile::permissions(ssh) | QFileDevice::ExeOwner);
  const TRun run = Parallel(
      {QStringLiteral("--sshlogin"), QStringLiteral("2/nodeA"), QStringLiteral("--ssh"), ssh},
      Unattended() + Albums(lib));
  EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  EXPECT_EQ(ReadFile(log), QByteArray("nodeA\nnodeA\nnodeA\nnodeA\n"));
  EXPECT_EQ(Outputs(lib), Outputs(plain));
}

// A run killed with SIGKILL, which nothing can catch, leaves a report of whole lines only.
TEST_F(LibraryRun, AKilledRunLeavesOnlyWholeReportLines) {
  const QString lib = P(QStringLiteral("lib"));
  MakeLibrary(lib);
  const QString report = P(QStringLiteral("report.jsonl"));
  QProcess p;
  p.start(cli, Unattended() +
                   QStringList{QStringLiteral("-PARALLEL=1"), QStringLiteral("-REPORT=") + report,
                               QStringLiteral("-FFMPEG=") + testsupport::SlowFFmpeg(tmp.path())} +
                   Albums(lib));
  ASSERT_TRUE(p.waitForStarted());
  ASSERT_TRUE(WaitFor([&] { return ReadFile(report).count('\n') >= 2; }));
  ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
  ASSERT_TRUE(p.waitForFinished(60000));
  const QByteArray bytes = ReadFile(report);
  EXPECT_TRUE(bytes.endsWith('\n'));
  EXPECT_TRUE(PythonReadsJsonLines(report));
  const QList<QJsonObject> lines = JsonLines(bytes);
  ASSERT_GE(lines.size(), 2);
  EXPECT_LT(lines.size(), 8);
  for (const QJsonObject &o : lines) {
    EXPECT_FALSE(o.contains(QStringLiteral("summary")));
    EXPECT_EQ(o.value(QStringLiteral("status")).toString(), QStringLiteral("done"));
  }
}

// The default counts the CPUs this process may use: under `taskset -c N` one child runs at a
// time; -PARALLEL=2 asks for two all the same. A stand-in waits up to 3 s for a second one to
// show up and notes how many it saw.
TEST_F(LibraryRun, OneUsableCpuRunsOneChildAtATime) {
  if (QStandardPaths::findExecutable(QStringLiteral("taskset")).isEmpty())
    GTEST_SKIP() << "no taskset";
  const QString lib = P(QStringLiteral("lib"));
  MakeLibrary(lib);
  const QString seen = P(QStringLiteral("seen")), meeting = P(QStringLiteral("meeting"));
  QDir().mkpath(meeting);
  const QString ffmpeg = testsupport::StandInFFmpeg(
      tmp.path(), QStringLiteral("meeting-ffmpeg"),
      QStringLiteral("import time\n"
                     "me = os.path.join('%1', str(os.getpid()))\n"
                     "open(me, 'w').close()\n"
                     "end = time.time() + 3\n"
                     "while len(os.listdir('%1')) < 2 and time.time() < end:\n"
                     "    time.sleep(0.05)\n"
                     "open('%2', 'a').write('%d\\n' % len(os.listdir('%1')))\n"
                     "rc = subprocess.call([ffmpeg] + args)\n"
                     "os.remove(me)\n"
                     "sys.exit(rc)\n")
          .arg(meeting, seen));
  const QStringList two{lib + QStringLiteral("/A/01.ape"), lib + QStringLiteral("/A/02.ape")};
  const QStringList base = Unattended() + QStringList{QStringLiteral("-FFMPEG=") + ffmpeg};
  // One of the CPUs this test may use.
  cpu_set_t mine;
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  int cpu = 0;
  while (cpu < CPU_SETSIZE - 1 && !CPU_ISSET(cpu, &mine)) ++cpu;
  const QStringList oneCpu{QStringLiteral("-c"), QString::number(cpu), cli};
  const TRun alone = Run(QStringLiteral("taskset"), oneCpu + base + two);
  EXPECT_EQ(alone.ExitCode, 0) << alone.Err.toStdString();
  EXPECT_EQ(ReadFile(seen), QByteArray("1\n1\n"));
  QFile::remove(seen);
  // Up-to-date outputs would start no ffmpeg at all.
  for (const QString &f : two)
    ASSERT_TRUE(QFile::remove(QString(f).replace(QStringLiteral(".ape"), QStringLiteral(".mp3"))));
  const TRun both = Run(QStringLiteral("taskset"),
                        oneCpu + base + QStringList{QStringLiteral("-PARALLEL=2")} + two);
  EXPECT_EQ(both.ExitCode, 0) << both.Err.toStdString();
  EXPECT_EQ(ReadFile(seen), QByteArray("2\n2\n"));
}

// A plan starts nothing and writes nothing but itself; a slice the run cannot honour stops it
// before anything runs; a slice without albums has nothing to do and says so with success.
TEST_F(LibraryRun, PlansWriteNothingAndSlicesAreChecked) {
  const QString lib = P(QStringLiteral("lib"));
  MakeLibrary(lib);
  const QString out = P(QStringLiteral("out"));
  const QString count = P(QStringLiteral("starts"));
  const QString ffmpeg = QStringLiteral("-FFMPEG=") + CountingFFmpeg(count);
  const QString planFile = P(QStringLiteral("plan.jsonl"));
  const TRun plan = Run(cli, {QStringLiteral("-PLAN=") + planFile, QStringLiteral("-OUTDIR=") + out,
                              ffmpeg, lib + QStringLiteral("/C/disc.cue")});
  EXPECT_EQ(plan.ExitCode, 0) << plan.Err.toStdString();
  EXPECT_TRUE(plan.Out.isEmpty());
  const QList<QJsonObject> lines = JsonLines(ReadFile(planFile));
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines.at(1).value(QStringLiteral("track")).toInt(), 2);
  EXPECT_EQ(lines.at(1).value(QStringLiteral("start")).toString(),
            QStringLiteral("00:00:01.533333"));
  EXPECT_EQ(lines.at(1).value(QStringLiteral("length")).toString(),
            QStringLiteral("00:00:01.466667"));
  EXPECT_TRUE(lines.at(2).value(QStringLiteral("length")).isNull());  // to the end of the image
  EXPECT_EQ(lines.at(0).value(QStringLiteral("output")).toString(),
            out + QStringLiteral("/01. One.mp3"));
  EXPECT_EQ(lines.at(0).value(QStringLiteral("fingerprint")).toString().size(), 16);
  EXPECT_FALSE(QFileInfo::exists(out));
  EXPECT_FALSE(QFileInfo::exists(count));

  const TRun bad = Run(
      cli, Unattended() +
               QStringList{QStringLiteral("-SLICE=5/4"), ffmpeg, QStringLiteral("-OUTDIR=") + out} +
               Albums(lib));
  EXPECT_EQ(bad.ExitCode, 2);
  EXPECT_TRUE(bad.Err.contains(QStringLiteral("-SLICE=5/4"))) << bad.Err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(out));
  EXPECT_FALSE(QFileInfo::exists(count));

  const TRun empty =
      Run(cli, Unattended() +
                   QStringList{QStringLiteral("-SLICE=4/4"), ffmpeg, QStringLiteral("-REPORT=-")} +
                   Albums(lib));
  EXPECT_EQ(empty.ExitCode, 0) << empty.Err.toStdString();
  const QList<QJsonObject> report = JsonLines(empty.Out);
  ASSERT_EQ(report.size(), 1);
  EXPECT_EQ(report.first().value(QStringLiteral("jobs")).toInt(), 0);
  EXPECT_EQ(report.first().value(QStringLiteral("slice")).toString(), QStringLiteral("4/4"));
  EXPECT_FALSE(QFileInfo::exists(count));
}
