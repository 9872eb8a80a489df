#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include "TestSupport.h"
#include "conversion/ConversionRun.h"
#include "cue/CueTrackModel.h"
#include "media/FFmpegProbe.h"
#include "settings/AppParams.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

class TRecordingUser : public TRunUser {
 public:
  QStringList warnings;
  void Warn(const QString &text) override { warnings.append(text); }
};

// Everything a run told its observers, in order.
struct TRunEvents {
  QStringList order;  // "started 3", "s1" (row 1 started), "f1" (row 1 finished), "finished"
  QStringList statuses;
  QList<TJobResult> results;
  QStringList log;  // "number: the entry's text"
  TRunResult result;
  int finishedSignals = 0;
};

class ConversionRun : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  TRecordingUser user;
  TRunOptions options;

  void SetUp() override {
    options.Settings = testsupport::DefaultPlanSettings();
    options.Settings.StartDir = tmp.path();
    options.Settings.RunId = 7;
    options.FFmpeg = testsupport::FFmpeg();
  }
  QString P(const QString &name) const { return tmp.path() + QLatin1Char('/') + name; }
  QString Sine(const QString &name, double seconds = 1.0) {
    EXPECT_TRUE(
        testsupport::MakeSine(P(name), seconds, {QStringLiteral("-f"), QStringLiteral("wav")}));
    return P(name);
  }
  QList<TJobRow> Rows(const QStringList &names) const {
    QList<TJobRow> rows;
    for (const QString &n : names)
      rows.append(FileJobRow(static_cast<int>(rows.size()), P(n), tmp.path()));
    return rows;
  }
  // Runs `run` and records what it reported; `hook` may connect more before it starts.
  TRunEvents Record(TConversionRun &run, const std::function<void(TConversionRun &)> &hook = {}) {
    TRunEvents e;
    QObject::connect(&run, &TConversionRun::runStarted,
                     [&](int files) { e.order.append(QStringLiteral("started %1").arg(files)); });
    QObject::connect(&run, &TConversionRun::jobStarted, [&](const TConversionJob &job) {
      e.order.append(QStringLiteral("s%1").arg(job.RowIndex));
    });
    QObject::connect(&run, &TConversionRun::jobFinished,
                     [&](const TConversionJob &job, const TJobResult &r) {
                       e.order.append(QStringLiteral("f%1").arg(job.RowIndex));
                       e.statuses.append(JobStatusText(r));
                       e.results.append(r);
                     });
    QObject::connect(&run, &TConversionRun::logEntry, [&](const QString &text, int number) {
      e.log.append(QStringLiteral("%1: ").arg(number) + text);
    });
    QObject::connect(&run, &TConversionRun::runFinished, [&](const TRunResult &) {
      e.order.append(QStringLiteral("finished"));
      ++e.finishedSignals;
    });
    if (hook) hook(run);
    e.result = run.Run();
    return e;
  }
  TRunEvents RunRows(const QList<TJobRow> &rows,
                     const std::function<void(TConversionRun &)> &hook = {}) {
    TConversionRun run(user);
    run.SetOptions(options);
    run.SetRows(rows);
    return Record(run, hook);
  }
};

}  // namespace

// Three rows, the second one undecodable: every row is reported in order, the failure is the
// log's first entry, and the run ends with status 1.
TEST_F(ConversionRun, ThreeRowsWithOneFailure) {
  Sine(QStringLiteral("a.ape"));
  WriteFile(P(QStringLiteral("bad.ape")), QByteArray(4096, '\x5a'));
  Sine(QStringLiteral("c.ape"));
  const TRunEvents e =
      RunRows(Rows({QStringLiteral("a.ape"), QStringLiteral("bad.ape"), QStringLiteral("c.ape")}));
  EXPECT_EQ(e.order,
            (QStringList{QStringLiteral("started 3"), QStringLiteral("s0"), QStringLiteral("f0"),
                         QStringLiteral("s1"), QStringLiteral("f1"), QStringLiteral("s2"),
                         QStringLiteral("f2"), QStringLiteral("finished")}));
  ASSERT_EQ(e.statuses.size(), 3);
  EXPECT_EQ(e.statuses.at(0), QStringLiteral("Done"));
  EXPECT_EQ(e.statuses.at(1), QStringLiteral("Error: not a valid APE file"));
  EXPECT_EQ(e.statuses.at(2), QStringLiteral("Done"));
  ASSERT_EQ(e.log.size(), 1);
  // The entry leads with the reason, then the files, then ffmpeg's exit code.
  EXPECT_TRUE(e.log.at(0).startsWith(QStringLiteral("1: Error: not a valid APE file\r\n")))
      << e.log.at(0).toStdString();
  EXPECT_GT(e.log.at(0).indexOf(QStringLiteral("\r\nInput file: ")), 0) << e.log.at(0).toStdString();
  EXPECT_TRUE(e.log.at(0).contains(QStringLiteral("\r\nExitCode: 1\r\n"))) << e.log.at(0).toStdString();
  EXPECT_TRUE(e.result.ReachedEnd);
  EXPECT_EQ(e.result.ExitStatus, 1);
  EXPECT_EQ(e.result.ErrorCount, 1);
  EXPECT_EQ(e.result.Converted, 2);
  EXPECT_EQ(e.result.Failed, 1);
  EXPECT_FALSE(e.result.CloseProgram);
  EXPECT_EQ(e.finishedSignals, 1);
  EXPECT_TRUE(user.warnings.isEmpty());
  EXPECT_GT(QFileInfo(P(QStringLiteral("a.mp3"))).size(), 1000);
  EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("bad.mp3"))));
  // Each row's result tells what a report needs: bytes made, audio written, time taken.
  ASSERT_EQ(e.results.size(), 3);
  EXPECT_EQ(e.results.at(0).OutputBytes, QFileInfo(P(QStringLiteral("a.mp3"))).size());
  EXPECT_NEAR(e.results.at(0).AudioMs, 1000, 100);
  EXPECT_GE(e.results.at(0).WallMs, 0);
  EXPECT_EQ(e.results.at(1).OutputBytes, -1);
  EXPECT_NE(e.results.at(1).ExitCode, 0u);
}

// What the program does after a run that got through: -AUTOCLOSE always ends it; the
// after-conversion choice only after a run without failures.
TEST_F(ConversionRun, EndOfTheRunFollowsAutoCloseAndTheAfterConversionChoice) {
  Sine(QStringLiteral("a.ape"), 0.5);
  WriteFile(P(QStringLiteral("bad.ape")), QByteArray(2048, '\x11'));
  const struct {
    const char *input;
    bool autoClose;
    int choice;
    bool close, powerOff;
    int status;
  } cases[] = {
      {"a.ape", false, enc::acDoNothing, false, false, 0},
      {"a.ape", false, enc::acCloseApp, true, false, 0},
      {"a.ape", false, enc::acShutdown, true, true, 0},
      {"bad.ape", false, enc::acCloseApp, false, false, 1},
      {"bad.ape", true, enc::acShutdown, true, false, 1},
  };
  for (const auto &c : cases) {
    options.Run.bAutoClose = c.autoClose;
    options.AfterConversion = c.choice;
    options.Settings.Policy = TOverwriteParams::opOverwrite;
    const TRunEvents e = RunRows(Rows({QLatin1String(c.input)}));
    EXPECT_EQ(e.result.CloseProgram, c.close) << c.input << c.choice;
    EXPECT_EQ(e.result.PowerOff, c.powerOff) << c.input << c.choice;
    EXPECT_EQ(e.result.ExitStatus, c.status) << c.input << c.choice;
  }
}

// Runs that cannot start tell why and report nothing else.
TEST_F(ConversionRun, ChecksBeforeTheRun) {
  Sine(QStringLiteral("a.ape"), 0.5);
  options.FFmpeg = P(QStringLiteral("no-ffmpeg"));
  TRunEvents e = RunRows(Rows({QStringLiteral("a.ape")}));
  EXPECT_EQ(user.warnings, QStringList{FFmpegNotFoundText()});
  EXPECT_EQ(e.order, QStringList{QStringLiteral("finished")});
  EXPECT_FALSE(e.result.ReachedEnd);
  EXPECT_EQ(e.result.ExitStatus, 1);

  // An output folder of the command line that cannot be made ends the program ...
  options.FFmpeg = testsupport::FFmpeg();
  user.warnings.clear();
  options.Run.bAutoConvert = options.Settings.Naming.bAutoConvert = true;
  options.Settings.Naming.OutDir = QStringLiteral("/proc/velmora/out");
  e = RunRows(Rows({QStringLiteral("a.ape")}));
  EXPECT_EQ(user.warnings,
            QStringList{QStringLiteral("Couldn't create directory \"/proc/velmora/out\" !")});
  EXPECT_TRUE(e.result.CloseProgram);
  EXPECT_FALSE(e.result.ReachedEnd);
  // ... unless -SILENT=2 says to go on quietly: the row then fails.
  user.warnings.clear();
  options.Run.Silent = 2;
  e = RunRows(Rows({QStringLiteral("a.ape")}));
  EXPECT_TRUE(user.warnings.isEmpty());
  EXPECT_TRUE(e.result.ReachedEnd);
  EXPECT_EQ(e.result.Failed, 1);

  // Nothing to convert: no message, nothing started.
  user.warnings.clear();
  e = RunRows({});
  EXPECT_EQ(e.order, QStringList{QStringLiteral("finished")});
  EXPECT_TRUE(user.warnings.isEmpty());
}

// Script mode: the decisions of a run written as a script; nothing runs.
TEST_F(ConversionRun, ScriptModeWritesTheScriptAndRunsNothing) {
  Sine(QStringLiteral("a.ape"), 0.5);
  Sine(QStringLiteral("b.ape"), 0.5);
  WriteFile(P(QStringLiteral("b.mp3")), "old b");
  const QString calls = P(QStringLiteral("calls"));
  options.FFmpeg = testsupport::StandInFFmpeg(
      tmp.path(), QStringLiteral("counting-ffmpeg"),
      QStringLiteral("open('") + calls +
          QStringLiteral("', 'a').write('x')\nos.execv(ffmpeg, [ffmpeg] + args)"));
  options.ScriptOnly = true;
  options.ScriptFile = P(QStringLiteral("run.sh"));
  options.AfterConversion = enc::acCloseApp;
  const TRunEvents e = RunRows(Rows({QStringLiteral("a.ape"), QStringLiteral("b.ape")}));
  EXPECT_EQ(e.order, (QStringList{QStringLiteral("started 2"), QStringLiteral("finished")}));
  EXPECT_EQ(e.result.ExitStatus, 0);
  EXPECT_FALSE(e.result.CloseProgram);  // not after a script
  EXPECT_FALSE(QFileInfo::exists(calls));
  const QString script = QString::fromUtf8(ReadFile(options.ScriptFile));
  EXPECT_TRUE(script.contains(QLatin1Char('\'') + P(QStringLiteral("a.mp3")) + QLatin1Char('\'')));
  EXPECT_TRUE(
      script.contains(QLatin1Char('\'') + P(QStringLiteral("b_001.mp3")) + QLatin1Char('\'')));
  EXPECT_EQ(ReadFile(P(QStringLiteral("b.mp3"))), QByteArray("old b"));

  // An invalid encoder setting: no script, the user learns which setting.
  QFile::remove(options.ScriptFile);
  options.Settings.Controls.BitrateMode = enc::bmiCBR;
  options.Settings.Controls.AudioBitrate = QStringLiteral("12x");
  const TRunEvents bad = RunRows(Rows({QStringLiteral("a.ape")}));
  EXPECT_FALSE(QFileInfo::exists(options.ScriptFile));
  ASSERT_EQ(user.warnings.size(), 1);
  EXPECT_TRUE(user.warnings.at(0).contains(QStringLiteral("12x")));
  EXPECT_EQ(bad.result.ExitStatus, 1);
}

// A CUE run takes its tracks from the model: the check marks, the edited texts and the disc
// fields name and tag the outputs; the playlist is named after the disc title.
TEST_F(ConversionRun, CueRunFromTheTrackModel) {
  Sine(QStringLiteral("disc.wav"), 6.0);
  WriteFile(P(QStringLiteral("disc.cue")),
            "TITLE \"Album\"\r\nFILE \"disc.wav\" WAVE\r\n"
            "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
            "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    INDEX 01 00:02:00\r\n"
            "  TRACK 03 AUDIO\r\n    TITLE \"Three\"\r\n    INDEX 01 00:04:00\r\n");
  TCueTrackModel model;
  const QString ffmpeg = testsupport::FFmpeg();
  model.Open(P(QStringLiteral("disc.cue")), QByteArray(), TCueGaps::LeaveOut, false,
             [&](const QString &file, TCueAudioLength &length) {
               TVideoFileInfo vfi;
               ProbeMediaFile(file, ffmpeg, vfi);
               length.DurationMs = vfi.Duration;
               length.DurationStr = vfi.DurationStr;
               return vfi.Duration > 0;
             });
  ASSERT_EQ(model.Count(), 3);
  model.SetChecked(1, false);
  TCueTrackTexts texts = model.Track(2).Texts();
  texts.Title = QStringLiteral("Finale");
  texts.No = QStringLiteral("9");
  model.SetTrackTexts(2, texts);
  TCueDiscFields disc = model.Disc();
  disc.Title = QStringLiteral("Edited Album");
  model.SetDisc(disc);

  options.Settings.CueMask = QStringLiteral("<NO>. <TITLE>");
  options.SavePlaylist = true;
  TConversionRun run(user);
  run.SetOptions(options);
  run.SetCueTracks(model);
  // Edits after the run took its tracks do not reach it.
  model.SetChecked(1, true);
  const TRunEvents e = Record(run);
  EXPECT_EQ(e.statuses, (QStringList{QStringLiteral("Done"), QStringLiteral("Done")}));
  EXPECT_EQ(e.result.ExitStatus, 0);
  const QStringList mp3 =
      QDir(tmp.path()).entryList({QStringLiteral("*.mp3")}, QDir::Files, QDir::Name);
  EXPECT_EQ(mp3, (QStringList{QStringLiteral("01. One.mp3"), QStringLiteral("09. Finale.mp3")}));
  EXPECT_EQ(ReadFile(P(QStringLiteral("Edited Album.m3u"))),
            (P(QStringLiteral("01. One.mp3")) + QStringLiteral("\r\n") +
             P(QStringLiteral("09. Finale.mp3")) + QStringLiteral("\r\n"))
                .toUtf8());
  // The track to the end of the image is cut from 4 s: 2 s long.
  QString log;
  testsupport::RunFFmpeg({QStringLiteral("-i"), P(QStringLiteral("09. Finale.mp3")),
                          QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                         &log);
  EXPECT_TRUE(log.isEmpty()) << log.toStdString();
  if (testsupport::HaveMutagen()) {
    const QStringList frames = testsupport::Id3FramesByMutagen(P(QStringLiteral("09. Finale.mp3")));
    EXPECT_TRUE(frames.contains(QStringLiteral("TIT2=Finale"))) << frames.join(u' ').toStdString();
    EXPECT_TRUE(frames.contains(QStringLiteral("TALB=Edited Album")));
    EXPECT_TRUE(frames.contains(QStringLiteral("TRCK=9/3")));
  }
}

// Abort while a conversion really runs: its row ends "Aborted", nothing unfinished stays, the
// rows after it are not started and the run ends with status 1.
TEST_F(ConversionRun, AbortStopsTheRun) {
  for (const char *n : {"1.ape", "2.ape"}) Sine(QLatin1String(n), 20.0);
  options.FFmpeg = testsupport::SlowFFmpeg(tmp.path());
  options.AbortGraceMs = 300;
  bool abortedWhileWriting = false;
  const TRunEvents e =
      RunRows(Rows({QStringLiteral("1.ape"), QStringLiteral("2.ape")}), [&](TConversionRun &run) {
        auto *poll = new QTimer(&run);
        TConversionRun *r = &run;
        QObject::connect(poll, &QTimer::timeout, [&, poll, r] {
          for (const QString &f : testsupport::HiddenFiles(tmp.path()))
            if (QFileInfo(P(f)).size() > 0) {
              poll->stop();
              abortedWhileWriting = true;
              EXPECT_TRUE(r->IsRunning());
              r->Abort();
              EXPECT_TRUE(r->AbortRequested());
              return;
            }
        });
        poll->start(20);
      });
  EXPECT_TRUE(abortedWhileWriting);
  EXPECT_EQ(e.order, (QStringList{QStringLiteral("started 2"), QStringLiteral("s0"),
                                  QStringLiteral("f0"), QStringLiteral("finished")}));
  EXPECT_EQ(e.statuses, QStringList{QStringLiteral("Aborted")});
  EXPECT_TRUE(e.result.AbortSeen);
  EXPECT_TRUE(e.result.ReachedEnd);
  EXPECT_EQ(e.result.ExitStatus, 1);
  EXPECT_EQ(testsupport::HiddenFiles(tmp.path()), QStringList());
  EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("1.mp3"))));
}
