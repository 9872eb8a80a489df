#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <new>

#include "TestSupport.h"
#include "conversion/ConversionEngine.h"
#include "conversion/JobPlanner.h"
#include "settings/AppParams.h"
#include "settings/MainSettings.h"
#include "util/IniFile.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// A log entry without what changes from one ffmpeg run to the next (memory addresses in
// "[ape @ 0x55d0...]", the speed of progress lines) and with the run's folder as "<dir>".
QString Normalized(const QString &log, const QString &dir) {
  static const QRegularExpression address(QStringLiteral("0x[0-9a-f]+"));
  static const QRegularExpression speed(QStringLiteral("speed=\\s*\\S+"));
  return QString(log)
      .replace(dir, QStringLiteral("<dir>"))
      .replace(address, QStringLiteral("0x"))
      .replace(speed, QStringLiteral("speed="));
}

// What a run reported, with the run's folder written as "<dir>" so runs in two folders compare.
struct TRunRecord {
  QList<int> order;      // jobs in the order they were reported
  QStringList events;    // "s1": job 1 started, "f1": job 1 reported
  QStringList statuses;  // JobStatusText of each
  QStringList logs;      // error-log entries
  QList<TJobResult> results;
  QStringList playlist;
  QStringList files;  // the folder afterwards (hidden files included), with their bytes
  QList<QByteArray> bytes;
};

class Engine : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  TPlanSettings settings;

  void SetUp() override {
    settings = testsupport::DefaultPlanSettings();
    settings.RunId = 5;
    settings.Policy = TOverwriteParams::opRename;
  }
  QString Dir(const QString &name) const {
    const QString d = tmp.path() + QLatin1Char('/') + name;
    QDir().mkpath(d);
    return d;
  }
  // A WAV file with an APE name, as in the rest of the tests.
  static void Sine(const QString &path, double seconds, int frequency = 440) {
    ASSERT_TRUE(testsupport::MakeSine(
        path, seconds,
        {QStringLiteral("-af"), QStringLiteral("volume=0.%1").arg(frequency % 9 + 1),
         QStringLiteral("-f"), QStringLiteral("wav")}));
  }
  static QList<TJobRow> FileRows(const QString &dir, const QStringList &names) {
    QList<TJobRow> rows;
    for (const QString &n : names) {
      TJobRow r;
      r.RowIndex = rows.size();
      r.Input = dir + QLatin1Char('/') + n;
      r.InputDir = dir;
      rows.append(r);
    }
    return rows;
  }
  TRunRecord Run(const QString &dir, const QList<TJobRow> &rows, int parallel,
                 const QString &ffmpeg = testsupport::FFmpeg(),
                 const std::function<void(TConversionEngine &, const TPlan &)> &hook = {}) {
    settings.StartDir = dir;
    const TPlan plan = PlanConversionJobs(rows, settings);
    TConversionEngine engine;
    engine.SetJobs(plan.Jobs);
    engine.SetFFmpeg(ffmpeg);
    engine.SetParallel(parallel);
    engine.SetAbortGraceMs(300);
    TRunRecord rec;
    QObject::connect(&engine, &TConversionEngine::jobStarted,
                     [&](int job) { rec.events.append(QStringLiteral("s%1").arg(job)); });
    QObject::connect(&engine, &TConversionEngine::jobFinished, [&](int job, const TJobResult &r) {
      rec.events.append(QStringLiteral("f%1").arg(job));
      rec.order.append(job);
      rec.results.append(r);
      rec.statuses.append(JobStatusText(r));
      if (!r.LogText.isEmpty()) rec.logs.append(Normalized(r.LogText, dir));
    });
    if (hook) hook(engine, plan);
    engine.Run();
    for (const QString &p : engine.PlaylistEntries())
      rec.playlist.append(QString(p).replace(dir, QStringLiteral("<dir>")));
    rec.files = QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &f : rec.files) rec.bytes.append(ReadFile(dir + QLatin1Char('/') + f));
    return rec;
  }
};

}  // namespace

// Two conversions at a time give the same run as one after the other: the same outputs byte
// for byte, the same names and rename numbers, statuses, error log and playlist.
TEST_F(Engine, TwoAtATimeGiveTheSameRunAsOneAtATime) {
  auto prepare = [&](const QString &dir) {
    Sine(dir + QStringLiteral("/a.ape"), 2.0, 440);
    Sine(dir + QStringLiteral("/b.ape"), 1.0, 880);
    Sine(dir + QStringLiteral("/c.ape"), 3.0, 660);
    WriteFile(dir + QStringLiteral("/bad.ape"), QByteArray(4096, '\x5a'));
    WriteFile(dir + QStringLiteral("/a.mp3"), "old a");
  };
  const QString one = Dir(QStringLiteral("one")), two = Dir(QStringLiteral("two"));
  prepare(one);
  prepare(two);
  const QStringList names{QStringLiteral("a.ape"), QStringLiteral("bad.ape"),
                          QStringLiteral("b.ape"), QStringLiteral("c.ape"),
                          QStringLiteral("a.ape")};
  QList<TJobRow> rowsOne = FileRows(one, names), rowsTwo = FileRows(two, names);
  rowsOne[3].FailReason = rowsTwo[3].FailReason = TJobReason(TReasonCode::InputNotRegular);

  const TRunRecord serial = Run(one, rowsOne, 1);
  const TRunRecord parallel = Run(two, rowsTwo, 2);

  EXPECT_EQ(
      serial.statuses,
      (QStringList{QStringLiteral("OK - Renamed"), serial.statuses.value(1), QStringLiteral("Done"),
                   QStringLiteral("Error: this is not a regular file (a named pipe, a device or a "
                                  "socket); Velmora reads regular files only"),
                   QStringLiteral("OK - Renamed")}));
  EXPECT_EQ(serial.statuses.value(1), QStringLiteral("Error: not a valid APE file"));
  EXPECT_EQ(serial.order, (QList<int>{0, 1, 2, 3, 4}));
  // One at a time: each row is reported before the next one starts.
  EXPECT_EQ(serial.events,
            (QStringList{QStringLiteral("s0"), QStringLiteral("f0"), QStringLiteral("s1"),
                         QStringLiteral("f1"), QStringLiteral("s2"), QStringLiteral("f2"),
                         QStringLiteral("f3"), QStringLiteral("s4"), QStringLiteral("f4")}));
  EXPECT_EQ(parallel.order, serial.order);
  EXPECT_EQ(parallel.statuses, serial.statuses);
  ASSERT_EQ(serial.logs.size(), 2);
  // The log's date lines differ from run to run; the entries do not.
  EXPECT_EQ(parallel.logs.join(QLatin1Char('|')).toStdString(),
            serial.logs.join(QLatin1Char('|')).toStdString());
  EXPECT_TRUE(
      serial.logs.at(0).contains(QStringLiteral("Input file: <dir>/bad.ape\r\n"
                                                "Output file: <dir>/bad.mp3\r\n")));
  EXPECT_EQ(parallel.files, serial.files);
  EXPECT_EQ(serial.files, (QStringList{QStringLiteral("a.ape"), QStringLiteral("a.mp3"),
                                       QStringLiteral("a_001.mp3"), QStringLiteral("a_002.mp3"),
                                       QStringLiteral("b.ape"), QStringLiteral("b.mp3"),
                                       QStringLiteral("bad.ape"), QStringLiteral("c.ape")}));
  EXPECT_EQ(parallel.bytes, serial.bytes);
  EXPECT_EQ(ReadFile(two + QStringLiteral("/a.mp3")), QByteArray("old a"));

  // A CUE split of one image, with its playlist.
  settings.Controls.IsCue = true;
  settings.CueMask = QStringLiteral("<NO>. <TITLE>");
  auto cueRows = [](const QString &dir) {
    QList<TJobRow> rows;
    const char *tracks[][3] = {{"Intro", "00:00:00.000", "00:00:01.493"},
                               {"Song", "00:00:01.493", "00:00:02.013"},
                               {"Outro", "00:00:03.506", ""}};
    for (const auto &t : tracks) {
      TJobRow r;
      r.RowIndex = rows.size();
      r.Input = dir + QStringLiteral("/image.ape");
      r.CueCaption = QString::number(rows.size() + 1);
      r.CueSubItems = {QLatin1String(t[0]), QStringLiteral("Band"), QLatin1String(t[1]),
                       QString(),           QLatin1String(t[2]),    r.Input};
      r.CueName.No = r.CueCaption;
      r.CueName.Title = QLatin1String(t[0]);
      r.CueName.AudioFile = r.Input;
      r.CueTags.Title = QLatin1String(t[0]);
      r.CueTags.TrackNo = r.CueCaption;
      rows.append(r);
    }
    return rows;
  };
  const QString cueOne = Dir(QStringLiteral("cue1")), cueTwo = Dir(QStringLiteral("cue2"));
  Sine(cueOne + QStringLiteral("/image.ape"), 6.0);
  Sine(cueTwo + QStringLiteral("/image.ape"), 6.0);
  const TRunRecord cueSerial = Run(cueOne, cueRows(cueOne), 1);
  const TRunRecord cueParallel = Run(cueTwo, cueRows(cueTwo), 2);
  EXPECT_EQ(cueSerial.playlist, (QStringList{QStringLiteral("<dir>/01. Intro.mp3"),
                                             QStringLiteral("<dir>/02. Song.mp3"),
                                             QStringLiteral("<dir>/03. Outro.mp3")}));
  EXPECT_EQ(cueParallel.playlist, cueSerial.playlist);
  EXPECT_EQ(cueParallel.statuses, cueSerial.statuses);
  EXPECT_EQ(cueParallel.files, cueSerial.files);
  EXPECT_EQ(cueParallel.bytes, cueSerial.bytes);
}

// Every name the file system takes converts, tagged, however close it comes to 255 bytes.
TEST_F(Engine, OutputsOfEveryLegalNameLengthAreMade) {
  const QString dir = Dir(QStringLiteral("long"));
  QStringList names;
  for (const int bytes : {100, 231, 232, 240, 254, 255}) {
    // Two-byte characters, with an ASCII letter where the length is odd; the name keeps its
    // ".ape", the output gets ".mp3" in its place: the same length.
    const int twoByte = (bytes - 4) / 2;
    names.append(QString(twoByte, QChar(0x00E9)) + QString((bytes - 4) % 2, QLatin1Char('x')) +
                 QStringLiteral(".ape"));
    ASSERT_EQ(names.last().toUtf8().size(), bytes);
    Sine(dir + QLatin1Char('/') + names.last(), 1.0);
  }
  const TRunRecord rec = Run(dir, FileRows(dir, names), 2);
  for (int i = 0; i < names.size(); ++i) {
    EXPECT_EQ(rec.statuses.value(i), QStringLiteral("Done")) << names.at(i).toUtf8().size();
    const QString mp3 = dir + QLatin1Char('/') + names.at(i).chopped(4) + QStringLiteral(".mp3");
    EXPECT_TRUE(ReadFile(mp3).startsWith("ID3\x03")) << names.at(i).toUtf8().size();
  }
  EXPECT_TRUE(rec.logs.isEmpty()) << rec.logs.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(testsupport::HiddenFiles(dir).isEmpty());
}

// A tag whose texts are not UTF-8 is read in the detected code page, and the error log
// gets a note that says so for the row that used it.
TEST_F(Engine, TagTextsInAnotherCodePageAreNoted) {
  const QString dir = Dir(QStringLiteral("codepage"));
  Sine(dir + QStringLiteral("/ru.ape"), 1.0);
  Sine(dir + QStringLiteral("/plain.ape"), 1.0);
  QFile f(dir + QStringLiteral("/ru.ape"));
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write(testsupport::ApeTextTag(
      {{"Artist", testsupport::EncodeText(QStringLiteral("Кино"), "CP1251")},
       {"Title", testsupport::EncodeText(QStringLiteral("Группа крови"), "CP1251")}}));
  f.close();
  const TRunRecord rec =
      Run(dir, FileRows(dir, {QStringLiteral("ru.ape"), QStringLiteral("plain.ape")}), 1);
  ASSERT_EQ(rec.results.size(), 2);
  EXPECT_EQ(rec.statuses, (QStringList{QStringLiteral("Done"), QStringLiteral("Done")}));
  EXPECT_EQ(rec.results.at(0).Notes,
            QStringList{QStringLiteral("The APEv2 tag of \"") + dir +
                        QStringLiteral("/ru.ape\" holds texts that are not UTF-8: they were read "
                                       "in the code page WINDOWS-1251.")});
  EXPECT_TRUE(rec.results.at(1).Notes.isEmpty());
}

// A tool named as ffmpeg that ends with 0 after writing bytes that are not audio, without
// a progress line, has not converted anything: the row fails and nothing gets the name.
TEST_F(Engine, ToolThatReportsNoAudioFails) {
  const QString dir = Dir(QStringLiteral("wrapper"));
  Sine(dir + QStringLiteral("/a.ape"), 2.0);
  WriteFile(dir + QStringLiteral("/a.mp3"), "old a");
  settings.Policy = TOverwriteParams::opOverwrite;
  const QString wrapper =
      testsupport::StandInFFmpeg(tmp.path(), QStringLiteral("wrapper-ffmpeg"),
                                 QStringLiteral("open(args[-1], 'wb').write(b'not audio' * 1000)"));
  const TRunRecord rec = Run(dir, FileRows(dir, {QStringLiteral("a.ape")}), 1, wrapper);
  EXPECT_EQ(rec.statuses, QStringList{QStringLiteral("Error: ffmpeg reported no audio written")});
  EXPECT_EQ(rec.logs.size(), 1);
  EXPECT_EQ(ReadFile(dir + QStringLiteral("/a.mp3")), QByteArray("old a"));
  EXPECT_EQ(rec.files, (QStringList{QStringLiteral("a.ape"), QStringLiteral("a.mp3")}));
}

// One output name for every row (-OUTFILE=): whether a row finds it taken depends on what
// the rows before it really made, decided when each row is released, one or two at a time.
TEST_F(Engine, NamesTakenOnlyByFailedRowsAreFree) {
  settings.Naming.bAutoConvert = true;
  settings.Naming.OutFile = QStringLiteral("x.mp3");
  const struct {
    TOverwriteParams Policy;
    const char *Rows;  // g: a good input, b: one that fails
    QStringList Statuses;
    QStringList Files;  // the outputs made
  } cases[] = {
      {TOverwriteParams::opSkip,
       "bg",
       {QStringLiteral("Error: not a valid APE file"), QStringLiteral("Done")},
       {QStringLiteral("x.mp3")}},
      {TOverwriteParams::opRename,
       "bg",
       {QStringLiteral("Error: not a valid APE file"), QStringLiteral("Done")},
       {QStringLiteral("x.mp3")}},
      {TOverwriteParams::opSkip,
       "gbg",
       {QStringLiteral("Done"), QStringLiteral("Error: not a valid APE file"),
        QStringLiteral("Skipped")},
       {QStringLiteral("x.mp3")}},
      {TOverwriteParams::opRename,
       "gbg",
       {QStringLiteral("Done"), QStringLiteral("Error: not a valid APE file"),
        QStringLiteral("OK - Renamed")},
       {QStringLiteral("x.mp3"), QStringLiteral("x_001.mp3")}},
  };
  int n = 0;
  for (const auto &c : cases) {
    settings.Policy = c.Policy;
    QList<QByteArray> outputs[2];
    for (const int parallel : {1, 2}) {
      const QString dir = Dir(QStringLiteral("same%1").arg(++n));
      QStringList names;
      for (const char r : QByteArray(c.Rows)) {
        const QString name = QStringLiteral("%1%2.ape").arg(QLatin1Char(r)).arg(names.size());
        if (r == 'g')
          Sine(dir + QLatin1Char('/') + name, 1.0 + names.size(), 440 + 110 * names.size());
        else
          WriteFile(dir + QLatin1Char('/') + name, QByteArray(4096, '\x5a'));
        names.append(name);
      }
      const TRunRecord rec = Run(dir, FileRows(dir, names), parallel);
      EXPECT_EQ(rec.statuses, c.Statuses) << c.Rows << " " << parallel;
      QStringList made;
      for (const QString &f : rec.files)
        if (f.endsWith(QLatin1String(".mp3"))) made.append(f);
      EXPECT_EQ(made, c.Files) << c.Rows << " " << parallel;
      for (const QString &f : made)
        outputs[parallel - 1].append(ReadFile(dir + QLatin1Char('/') + f));
    }
    EXPECT_EQ(outputs[0], outputs[1]) << c.Rows;
  }
}

// An exception out of a handler (here one that runs out of memory) ends the run: the
// children are killed, their temporary files removed, and the error told. The third row has
// not been reached yet.
TEST_F(Engine, AnExceptionEndsTheRunAndRemovesTemporaryFiles) {
  const QString dir = Dir(QStringLiteral("exception"));
  for (const char *n : {"a.ape", "b.ape", "c.ape"})
    Sine(dir + QLatin1Char('/') + QLatin1String(n), 30.0);
  QString error;
  bool bothWriting = false;
  const TRunRecord rec = Run(
      dir,
      FileRows(dir, {QStringLiteral("a.ape"), QStringLiteral("b.ape"), QStringLiteral("c.ape")}), 2,
      testsupport::SlowFFmpeg(tmp.path()), [&](TConversionEngine &engine, const TPlan &plan) {
        QObject::connect(&engine, &TConversionEngine::jobProgress,
                         [&, &plan = plan](int, const TJobProgress &) {
                           bothWriting = QFileInfo(plan.Jobs.at(0).TempOutput).size() > 0 &&
                                         QFileInfo(plan.Jobs.at(1).TempOutput).size() > 0;
                           if (bothWriting) throw std::bad_alloc();
                         });
        QObject::connect(&engine, &TConversionEngine::runFinished, [&] { error = engine.Error(); });
      });
  EXPECT_TRUE(bothWriting);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(rec.order.isEmpty());  // no row is reported
  EXPECT_EQ(rec.files, (QStringList{QStringLiteral("a.ape"), QStringLiteral("b.ape"),
                                    QStringLiteral("c.ape")}));
}

// Abort stops every running child: each gets "q"; the rows end "Aborted", their temporary
// files go, and the file the overwrite policy would have replaced keeps its bytes.
TEST_F(Engine, AbortStopsEveryRunningConversion) {
  const QString dir = Dir(QStringLiteral("abort"));
  for (const char *n : {"a.ape", "b.ape", "c.ape"})
    Sine(dir + QLatin1Char('/') + QLatin1String(n), 30.0);
  WriteFile(dir + QStringLiteral("/a.mp3"), "old a");
  settings.Policy = TOverwriteParams::opOverwrite;
  const QString slow = testsupport::SlowFFmpeg(tmp.path());
  bool bothWriting = false;
  const TRunRecord rec = Run(
      dir,
      FileRows(dir, {QStringLiteral("a.ape"), QStringLiteral("b.ape"), QStringLiteral("c.ape")}), 2,
      slow, [&](TConversionEngine &engine, const TPlan &plan) {
        QObject::connect(&engine, &TConversionEngine::jobProgress,
                         [&, &plan = plan](int, const TJobProgress &) {
                           if (bothWriting) return;
                           // Abort once both children have really written audio to their temporary
                           // files.
                           bothWriting = QFileInfo(plan.Jobs.at(0).TempOutput).size() > 0 &&
                                         QFileInfo(plan.Jobs.at(1).TempOutput).size() > 0;
                           if (bothWriting) engine.Abort();
                         });
      });
  EXPECT_TRUE(bothWriting);
  EXPECT_EQ(rec.order, (QList<int>{0, 1}));  // the third row was never started
  EXPECT_EQ(rec.statuses, (QStringList{QStringLiteral("Aborted"), QStringLiteral("Aborted")}));
  EXPECT_TRUE(rec.logs.isEmpty());  // ffmpeg stopped on "q" and ended with 0
  EXPECT_EQ(ReadFile(dir + QStringLiteral("/a.mp3")), QByteArray("old a"));
  EXPECT_EQ(rec.files, (QStringList{QStringLiteral("a.ape"), QStringLiteral("a.mp3"),
                                    QStringLiteral("b.ape"), QStringLiteral("c.ape")}));
}

// A child that ignores "q" is killed after the grace period.
TEST_F(Engine, ChildIgnoringQIsKilledAfterTheGracePeriod) {
  const QString dir = Dir(QStringLiteral("deaf"));
  Sine(dir + QStringLiteral("/a.ape"), 30.0);
  const QString deaf = testsupport::StandInFFmpeg(
      tmp.path(), QStringLiteral("deaf-ffmpeg"),
      QStringLiteral("os.execv(ffmpeg, [ffmpeg, '-nostdin', '-re'] + args[:-1] + "
                     "['-flush_packets', '1', args[-1]])"));
  bool forced = false;
  const TRunRecord rec =
      Run(dir, FileRows(dir, {QStringLiteral("a.ape")}), 1, deaf,
          [&](TConversionEngine &engine, const TPlan &plan) {
            QObject::connect(&engine, &TConversionEngine::abortForced, [&] { forced = true; });
            QObject::connect(&engine, &TConversionEngine::jobProgress,
                             [&engine, &plan = plan](int, const TJobProgress &) {
                               if (QFileInfo(plan.Jobs.at(0).TempOutput).size() > 0) engine.Abort();
                             });
          });
  EXPECT_TRUE(forced);
  EXPECT_EQ(rec.statuses, QStringList{QStringLiteral("Aborted")});
  ASSERT_EQ(rec.logs.size(), 1);
  EXPECT_TRUE(rec.logs.at(0).contains(QStringLiteral("\r\nExitCode: 137\r\n")));
  EXPECT_EQ(rec.files, QStringList{QStringLiteral("a.ape")});
}

// One row of a table of failures: how its input is made, which ffmpeg runs it, what the
// status says.
struct TFailureCase {
  const char *name;
  std::function<QString(const QString &dir)> input;  // makes the input, returns its name
  QString ffmpeg;
  const char *reason;     // part of the status; empty: an exit code
  TJobReason failReason;  // the row fails before it starts
};

// Runs each case under "Overwrite it" over an old output: the row fails, the log names both
// files, and the old output keeps its bytes.
void ExpectFailuresLeaveTheOldOutput(
    const QList<TFailureCase> &cases, const std::function<QString(const QString &)> &dirOf,
    const std::function<TRunRecord(const QString &, const QList<TJobRow> &, const QString &)>
        &run) {
  for (const TFailureCase &c : cases) {
    const QString dir = dirOf(QLatin1String(c.name));
    const QString input = c.input(dir);
    WriteFile(dir + QStringLiteral("/in.mp3"), "old output");
    TJobRow row;
    row.RowIndex = 0;
    row.Input = dir + QLatin1Char('/') + input;
    row.InputDir = dir;
    row.FailReason = c.failReason;
    const TRunRecord rec = run(dir, {row}, c.ffmpeg);
    ASSERT_EQ(rec.results.size(), 1) << c.name;
    const TJobResult &r = rec.results.at(0);
    EXPECT_EQ(r.Kind, TJobResult::TKind::Failed) << c.name;
    EXPECT_FALSE(r.OutputMade) << c.name;
    EXPECT_TRUE(rec.statuses.at(0).startsWith(QStringLiteral("Error: ")));
    EXPECT_TRUE(rec.statuses.at(0).contains(QLatin1String(c.reason)))
        << c.name << " " << rec.statuses.at(0).toStdString();
    ASSERT_EQ(rec.logs.size(), 1) << c.name;
    EXPECT_TRUE(
        rec.logs.at(0).contains(QStringLiteral("Input file: <dir>/in.ape\r\n"
                                               "Output file: <dir>/in.mp3\r\n")))
        << c.name << rec.logs.at(0).toStdString();
    EXPECT_TRUE(testsupport::HiddenFiles(dir).isEmpty()) << c.name;
    EXPECT_EQ(ReadFile(dir + QStringLiteral("/in.mp3")), QByteArray("old output")) << c.name;
    EXPECT_EQ(rec.files, (QStringList{QStringLiteral("in.ape"), QStringLiteral("in.mp3")}))
        << c.name;
  }
}

// A hung ffmpeg that ignores "q" and prints nothing is still killed once the grace period has
// passed, so the run can end.
TEST_F(Engine, SilentHungFFmpegIsKilledAfterTheGracePeriod) {
  const QString dir = Dir(QStringLiteral("hung"));
  Sine(dir + QStringLiteral("/a.ape"), 1.0);
  const QString fifo = tmp.path() + QStringLiteral("/never.wav");
  ASSERT_EQ(QProcess::execute(QStringLiteral("mkfifo"), {fifo}), 0);
  // -nostdin: "q" is ignored; the FIFO never opens, so nothing is printed.
  const QString hung = testsupport::StandInFFmpeg(
      tmp.path(), QStringLiteral("hung-ffmpeg"),
      QStringLiteral("os.execv(ffmpeg, [ffmpeg, '-nostdin', '-loglevel', 'quiet', '-i', '") + fifo +
          QStringLiteral("', args[-1]])"));
  bool forced = false;
  bool printed = false;
  const TRunRecord rec =
      Run(dir, FileRows(dir, {QStringLiteral("a.ape")}), 1, hung,
          [&](TConversionEngine &engine, const TPlan &) {
            QObject::connect(&engine, &TConversionEngine::abortForced, [&] { forced = true; });
            QObject::connect(&engine, &TConversionEngine::jobProgress, [&] { printed = true; });
            TConversionEngine *e = &engine;
            QObject::connect(&engine, &TConversionEngine::jobStarted,
                             [e] { QTimer::singleShot(0, e, [e] { e->Abort(); }); });
          });
  EXPECT_TRUE(forced);
  EXPECT_FALSE(printed);
  EXPECT_EQ(rec.statuses, QStringList{QStringLiteral("Aborted")});
  ASSERT_EQ(rec.logs.size(), 1);
  EXPECT_TRUE(rec.logs.at(0).contains(QStringLiteral("\r\nExitCode: 137\r\n")));  // SIGKILL
  EXPECT_EQ(rec.files, QStringList{QStringLiteral("a.ape")});
}

// Failures ffmpeg does not report through its exit code, and rows that cannot start.
TEST_F(Engine, FailedRowsLeaveEveryFileAsItWas) {
  const QString marker = tmp.path() + QStringLiteral("/ffmpeg-ran");
  auto sine = [](const QString &dir) {
    Sine(dir + QStringLiteral("/in.ape"), 3.0);
    return QStringLiteral("in.ape");
  };
  const QString fullDisk = testsupport::StandInFFmpeg(
      tmp.path(), QStringLiteral("full-disk-ffmpeg"),
      QStringLiteral("subprocess.run([ffmpeg] + args, stderr=subprocess.DEVNULL)\n"
                     "out = args[-1]\n"
                     "data = open(out, 'rb').read()\n"
                     "open(out, 'wb').write(data[:len(data) // 3])\n"
                     "sys.stderr.write('size=  10kB time=00:00:03.00 bitrate= 1.0kbits/s\\r')\n"
                     "sys.stderr.write('Error writing trailer of %s: No space left on device\\n' "
                     "% out)\n"));
  const QString wavInside = testsupport::StandInFFmpeg(
      tmp.path(), QStringLiteral("wav-ffmpeg"),
      QStringLiteral("os.execv(ffmpeg, [ffmpeg] + args[:-1] + ['-f', 'wav', args[-1]])"));
  const QString recording =
      testsupport::StandInFFmpeg(tmp.path(), QStringLiteral("recording-ffmpeg"),
                                 QStringLiteral("open('") + marker +
                                     QStringLiteral("', 'w').write('ran')\n"
                                                    "os.execv(ffmpeg, [ffmpeg] + args)"));
  settings.Policy = TOverwriteParams::opOverwrite;
  ExpectFailuresLeaveTheOldOutput(
      {
          {"full disk", sine, fullDisk, "the disk is full", {}},
          {"tag cannot be written", sine, wavInside, "tag could not be written", {}},
          {"cannot start", sine, recording, "times are invalid",
           TJobReason::Free(QStringLiteral("the track's times are invalid"))},
      },
      [&](const QString &name) { return Dir(name); },
      [&](const QString &dir, const QList<TJobRow> &rows, const QString &ffmpeg) {
        return Run(dir, rows, 2, ffmpeg);
      });
  EXPECT_FALSE(QFileInfo::exists(marker));  // the row that could not start ran no ffmpeg

  // A CUE track that starts past the end of its image gives no audio.
  settings.Controls.IsCue = true;
  const QString dir = Dir(QStringLiteral("cue"));
  Sine(dir + QStringLiteral("/image.ape"), 3.0);
  TJobRow row;
  row.RowIndex = 0;
  row.Input = dir + QStringLiteral("/image.ape");
  row.CueCaption = QStringLiteral("1");
  row.CueSubItems = {QStringLiteral("Late"),         QString(),
                     QStringLiteral("00:01:00.000"), QString(),
                     QStringLiteral("00:00:10.000"), row.Input};
  row.CueName.No = QStringLiteral("1");
  row.CueName.Title = QStringLiteral("Late");
  row.CueName.AudioFile = row.Input;
  const TRunRecord late = Run(dir, {row}, 1);
  ASSERT_EQ(late.results.size(), 1);
  EXPECT_EQ(late.results.at(0).Kind, TJobResult::TKind::Failed);
  EXPECT_TRUE(late.statuses.at(0).contains(QStringLiteral("holds no audio")))
      << late.statuses.at(0).toStdString();
  EXPECT_TRUE(late.playlist.isEmpty());
  EXPECT_EQ(late.files, QStringList{QStringLiteral("image.ape")});
}

// "Overwrite it" and a damaged source: what could be decoded must not replace a complete
// older output. The old file keeps its bytes; the partial result gets the next free number,
// and the row's reason says where it went.
TEST_F(Engine, DamagedSourceUnderOverwriteKeepsTheCompleteOldOutput) {
  const QString damaged = testsupport::StandInFFmpeg(
      tmp.path(), QStringLiteral("damaged-ffmpeg"),
      QStringLiteral("rc = subprocess.run([ffmpeg] + args).returncode\n"
                     "sys.stderr.write('[ape @ 0x1] Error while decoding stream #0:0: "
                     "Invalid data found when processing input\\n')\n"
                     "sys.exit(rc)"));
  for (const TOverwriteParams policy :
       {TOverwriteParams::opOverwrite, TOverwriteParams::opRename}) {
    const QString dir = Dir(QStringLiteral("damaged%1").arg(static_cast<int>(policy)));
    Sine(dir + QStringLiteral("/in.ape"), 2.0);
    WriteFile(dir + QStringLiteral("/in.mp3"), "complete old output");
    settings.Policy = policy;
    const TRunRecord rec = Run(dir, FileRows(dir, {QStringLiteral("in.ape")}), 1, damaged);
    ASSERT_EQ(rec.results.size(), 1);
    const TJobResult &r = rec.results.at(0);
    EXPECT_EQ(r.Kind, TJobResult::TKind::Failed);
    EXPECT_TRUE(r.OutputMade);
    EXPECT_EQ(r.Output, dir + QStringLiteral("/in_001.mp3"));
    EXPECT_EQ(ReadFile(dir + QStringLiteral("/in.mp3")), QByteArray("complete old output"));
    EXPECT_TRUE(ReadFile(dir + QStringLiteral("/in_001.mp3")).startsWith("ID3"));
    EXPECT_TRUE(testsupport::HiddenFiles(dir).isEmpty());
    EXPECT_TRUE(rec.statuses.at(0).contains(QStringLiteral("decoding errors")))
        << rec.statuses.at(0).toStdString();
    // The status stays short; the whole reason (the tooltip, the log) says where the
    // partial result went.
    if (policy == TOverwriteParams::opOverwrite) {
      EXPECT_TRUE(ReasonFullText(r.Reason).contains(QStringLiteral("in_001.mp3")))
          << ReasonFullText(r.Reason).toStdString();
    }
  }
}

// Real damaged APE files: a header without audio fails and leaves every file as it was; a
// truncated one keeps what could be decoded, beside the old output.
TEST_F(Engine, DamagedRealApeFiles) {
  const QString ape = testsupport::Fixture(QStringLiteral("ape/atl_v394.ape"));
  const QString headerOnly = testsupport::Fixture(QStringLiteral("ape/taglib_mac-390-hdr.ape"));
  if (ape.isEmpty() || headerOnly.isEmpty()) GTEST_SKIP() << "real APE fixtures missing";
  auto copy = [](const QString &from, qint64 bytes) {
    return [from, bytes](const QString &dir) {
      WriteFile(dir + QStringLiteral("/in.ape"), ReadFile(from).left(bytes));
      return QStringLiteral("in.ape");
    };
  };
  settings.Policy = TOverwriteParams::opOverwrite;
  ExpectFailuresLeaveTheOldOutput(
      {{"header-only APE", copy(headerOnly, 1 << 20), testsupport::FFmpeg(), "", {}}},
      [&](const QString &name) { return Dir(name); },
      [&](const QString &dir, const QList<TJobRow> &rows, const QString &ffmpeg) {
        return Run(dir, rows, 2, ffmpeg);
      });

  const QString dir = Dir(QStringLiteral("truncated"));
  copy(ape, 100000)(dir);
  WriteFile(dir + QStringLiteral("/in.mp3"), "old output");
  const TRunRecord rec = Run(dir, FileRows(dir, {QStringLiteral("in.ape")}), 2);
  ASSERT_EQ(rec.results.size(), 1);
  const TJobResult &r = rec.results.at(0);
  EXPECT_EQ(r.Kind, TJobResult::TKind::Failed);
  EXPECT_TRUE(rec.statuses.at(0).contains(QStringLiteral("decod")))
      << rec.statuses.at(0).toStdString();
  ASSERT_EQ(rec.logs.size(), 1);
  EXPECT_TRUE(rec.logs.at(0).contains(QStringLiteral("Input file: <dir>/in.ape\r\n")));
  EXPECT_TRUE(testsupport::HiddenFiles(dir).isEmpty());
  // What could be decoded is kept beside the old output, and it plays.
  EXPECT_TRUE(r.OutputMade);
  EXPECT_EQ(ReadFile(dir + QStringLiteral("/in.mp3")), QByteArray("old output"));
  EXPECT_EQ(testsupport::RunFFmpeg({QStringLiteral("-i"), r.Output, QStringLiteral("-f"),
                                    QStringLiteral("null"), QStringLiteral("-")}),
            0);
}

// A CUE track seeks before its input is opened; the decoded samples are those of a seek
// after opening it (the form that decoded the whole image up to the track).
TEST(CueSeek, SamplesAreTheSameAsWithASeekAfterTheInput) {
  QTemporaryDir tmp;
  const QString dir = tmp.path();
  ASSERT_EQ(testsupport::RunFFmpeg(
                {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("anoisesrc=d=8:c=pink:r=44100:a=0.5:s=7"), QStringLiteral("-ac"),
                 QStringLiteral("2"), dir + QStringLiteral("/image.wav")}),
            0);
  ASSERT_EQ(testsupport::RunFFmpeg({QStringLiteral("-i"), dir + QStringLiteral("/image.wav"),
                                    dir + QStringLiteral("/image.flac")}),
            0);
  QStringList images{dir + QStringLiteral("/image.wav"), dir + QStringLiteral("/image.flac")};
  const QString ape = testsupport::Fixture(QStringLiteral("ape/atl_v394.ape"));
  if (!ape.isEmpty()) images.append(ape);

  TPlanSettings settings = testsupport::CueTracksToWav(dir + QStringLiteral("/new"));
  const char *tracks[][2] = {{"00:00:00.000", "00:00:01.493"},
                             {"00:00:01.493", "00:00:02.013"},
                             {"00:00:03.506", "00:00:01.000"},
                             {"00:00:06.013", "00:00:01.107"},
                             {"00:00:07.120", ""}};
  int checked = 0;
  for (const QString &image : images) {
    QList<TJobRow> rows;
    for (const auto &t : tracks) {
      TJobRow r;
      r.RowIndex = rows.size();
      r.Input = image;
      r.CueCaption = QString::number(rows.size() + 1);
      r.CueSubItems = {QString(), QString(),           QLatin1String(t[0]),
                       QString(), QLatin1String(t[1]), image};
      r.CueName.No = r.CueCaption;
      r.CueName.AudioFile = image;
      rows.append(r);
    }
    settings.Policy = TOverwriteParams::opOverwrite;
    const TPlan plan = PlanConversionJobs(rows, settings);
    for (int i = 0; i < plan.Jobs.size(); ++i) {
      const TConversionJob &job = plan.Jobs.at(i);
      ASSERT_EQ(job.ScriptArgs().mid(0, 4),
                (QStringList{QStringLiteral("-y"), QStringLiteral("-ss"),
                             QLatin1String(tracks[i][0]), QStringLiteral("-i")}));
      QDir().mkpath(QFileInfo(job.Output).path());
      ASSERT_EQ(testsupport::RunFFmpeg(job.ScriptArgs()), 0);
      // The form before: the whole image decoded up to the start.
      const QString before = dir + QStringLiteral("/before.wav");
      QStringList old{QStringLiteral("-i"),  image,
                      QStringLiteral("-vn"), QStringLiteral("-sn"),
                      QStringLiteral("-ss"), QLatin1String(tracks[i][0])};
      if (*tracks[i][1]) old << QStringLiteral("-t") << QLatin1String(tracks[i][1]);
      ASSERT_EQ(testsupport::RunFFmpeg(old << before), 0);
      const QByteArray a = ReadFile(job.Output), b = ReadFile(before);
      EXPECT_GT(a.size(), 1000);
      EXPECT_TRUE(a == b) << image.toStdString() << " track " << i + 1;
      ++checked;
    }
  }
  EXPECT_EQ(checked, images.size() * 5);
}

TEST(ParallelConversions, SettingInTheSettingsFile) {
  QTemporaryDir tmp;
  const QString ini = tmp.filePath(QStringLiteral("Velmora.ini"));
  auto read = [&] {
    return ReadMainSettings(TIniFile(ini), TMainSettings{}, QSize(1920, 1080), tmp.path())
        .ParallelConversions;
  };
  EXPECT_EQ(read(), -1);  // no file: one per processor core
  WriteFile(ini, "[Main]\r\nLeft=10\r\nparallelconversions=3\r\n");
  EXPECT_EQ(read(), 3);
  TMainSettings s;
  s.ParallelConversions = 1;
  TIniFile file(ini);
  ASSERT_TRUE(WriteMainSettings(file, s));
  EXPECT_EQ(read(), 1);
  EXPECT_EQ(EffectiveParallelConversions(1), 1);
  EXPECT_EQ(EffectiveParallelConversions(500), 64);
  EXPECT_GE(EffectiveParallelConversions(-1), 1);
  EXPECT_EQ(EffectiveParallelConversions(-1), EffectiveParallelConversions(0));
}

// An ffmpeg that cannot be started ends the run with the system's reason; nothing is left.
TEST_F(Engine, FFmpegThatCannotStartEndsTheRun) {
  const QString dir = Dir(QStringLiteral("nostart"));
  Sine(dir + QStringLiteral("/a.ape"), 1.0);
  Sine(dir + QStringLiteral("/b.ape"), 1.0);
  const QString notExecutable = tmp.path() + QStringLiteral("/ffmpeg");
  WriteFile(notExecutable, "#!/bin/sh\n");
  settings.StartDir = dir;
  const TPlan plan = PlanConversionJobs(
      FileRows(dir, {QStringLiteral("a.ape"), QStringLiteral("b.ape")}), settings);
  TConversionEngine engine;
  engine.SetJobs(plan.Jobs);
  engine.SetFFmpeg(notExecutable);
  engine.SetParallel(1);
  QList<int> reported;
  QObject::connect(&engine, &TConversionEngine::jobFinished,
                   [&](int job, const TJobResult &) { reported.append(job); });
  engine.Run();
  EXPECT_EQ(engine.StartError(), QStringLiteral("System Error.  Code: 13.\nPermission denied"));
  EXPECT_EQ(reported, QList<int>{0});
  EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList{QStringLiteral("a.ape"), QStringLiteral("b.ape")}));
}

// Deleting an engine whose children still run ends them quietly: no report reaches observers
// from inside the destructor, nothing unfinished stays, and the child is gone.
TEST_F(Engine, DeletingARunningEngineReportsNothing) {
  const QString dir = Dir(QStringLiteral("deleted"));
  Sine(dir + QStringLiteral("/a.ape"), 30.0);
  settings.StartDir = dir;
  const TPlan plan = PlanConversionJobs(FileRows(dir, {QStringLiteral("a.ape")}), settings);
  auto *engine = new TConversionEngine;
  engine->SetJobs(plan.Jobs);
  engine->SetFFmpeg(testsupport::SlowFFmpeg(tmp.path()));
  bool deleting = false;
  QStringList afterDelete;
  QObject::connect(engine, &TConversionEngine::jobFinished, [&](int job, const TJobResult &) {
    if (deleting) afterDelete.append(QStringLiteral("finished %1").arg(job));
  });
  QObject::connect(engine, &TConversionEngine::runFinished, [&] {
    if (deleting) afterDelete.append(QStringLiteral("run finished"));
  });
  QEventLoop loop;
  QObject::connect(engine, &TConversionEngine::jobProgress, &loop, [&] {
    if (QFileInfo(plan.Jobs.at(0).TempOutput).size() > 0) loop.quit();
  });
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  engine->Start();
  loop.exec();
  ASSERT_GT(QFileInfo(plan.Jobs.at(0).TempOutput).size(), 0);  // the child really wrote
  deleting = true;
  delete engine;
  EXPECT_EQ(afterDelete, QStringList());
  EXPECT_EQ(testsupport::HiddenFiles(dir), QStringList());
  EXPECT_EQ(QDir(dir).entryList(QDir::Files, QDir::Name), QStringList{QStringLiteral("a.ape")});
}

// A child that cannot be started is reported started first and finished afterwards, so an
// observer never shows "Converting" over the row's error.
TEST_F(Engine, AStartThatFailsAtOnceIsReportedAfterItsStart) {
  const QString dir = Dir(QStringLiteral("order"));
  Sine(dir + QStringLiteral("/a.ape"), 1.0);
  const QString notExecutable = tmp.path() + QStringLiteral("/plain-file");
  WriteFile(notExecutable, "#!/bin/sh\n");
  // No program at all fails inside QProcess::start() itself.
  for (const QString &ffmpeg :
       QStringList{QString(), notExecutable, tmp.path() + QStringLiteral("/missing/ffmpeg")}) {
    const TRunRecord rec = Run(dir, FileRows(dir, {QStringLiteral("a.ape")}), 1, ffmpeg);
    EXPECT_EQ(rec.events, (QStringList{QStringLiteral("s0"), QStringLiteral("f0")}))
        << ffmpeg.toStdString();
    ASSERT_EQ(rec.results.size(), 1);
    EXPECT_EQ(rec.results.at(0).Kind, TJobResult::TKind::Failed);
  }
}

// After Abort nothing more is put in place: a row that had already finished but waited for an
// earlier, still running one to report is not renamed onto its final name (its temporary file
// goes, the file "Overwrite it" would have replaced keeps its bytes); a row put in place
// before the abort stays.
TEST_F(Engine, AfterAbortNothingMoreIsPutInPlace) {
  const QString dir = Dir(QStringLiteral("placed"));
  Sine(dir + QStringLiteral("/1.ape"), 1.0);
  Sine(dir + QStringLiteral("/2long.ape"), 30.0);
  Sine(dir + QStringLiteral("/3.ape"), 1.0);
  WriteFile(dir + QStringLiteral("/3.mp3"), "old 3");
  settings.Policy = TOverwriteParams::opOverwrite;
  const QString markers = Dir(QStringLiteral("markers"));
  // Long inputs run at their own pace; the others convert at once and then leave a marker.
  const QString ffmpeg = testsupport::StandInFFmpeg(
      tmp.path(), QStringLiteral("marking-ffmpeg"),
      QStringLiteral("inp = args[args.index('-i') + 1]\n"
                     "if 'long' in inp:\n"
                     "    os.execv(ffmpeg, [ffmpeg, '-re'] + args[:-1] + "
                     "['-flush_packets', '1', args[-1]])\n"
                     "rc = subprocess.run([ffmpeg] + args).returncode\n"
                     "open('") +
          markers +
          QStringLiteral("/' + os.path.basename(args[-1]), 'w').write(str(os.getpid()))\n"
                         "sys.exit(rc)"));
  bool aborted = false;
  const TRunRecord rec =
      Run(dir,
          FileRows(dir,
                   {QStringLiteral("1.ape"), QStringLiteral("2long.ape"), QStringLiteral("3.ape")}),
          2, ffmpeg, [&](TConversionEngine &engine, const TPlan &plan) {
            auto *poll = new QTimer(&engine);
            TConversionEngine *e = &engine;
            QObject::connect(poll, &QTimer::timeout, [&, poll, e, &plan = plan] {
              // The third row's child has ended (and the engine has seen it end: the process is
              // gone from /proc once the engine has collected it) while the second one still runs.
              const QByteArray pid = ReadFile(markers + QLatin1Char('/') +
                                              QFileInfo(plan.Jobs.at(2).TempOutput).fileName());
              if (pid.isEmpty() ||
                  QFileInfo::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid)))
                return;
              poll->stop();
              aborted = true;
              e->Abort();
            });
            poll->start(20);
          });
  ASSERT_TRUE(aborted);
  EXPECT_EQ(rec.statuses, (QStringList{QStringLiteral("Done"), QStringLiteral("Aborted"),
                                       QStringLiteral("Aborted")}));
  EXPECT_FALSE(rec.results.value(2).OutputMade);
  EXPECT_EQ(ReadFile(dir + QStringLiteral("/3.mp3")), QByteArray("old 3"));
  EXPECT_GT(QFileInfo(dir + QStringLiteral("/1.mp3")).size(), 1000);
  EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/2long.mp3")));
  EXPECT_EQ(testsupport::HiddenFiles(dir), QStringList());
}
