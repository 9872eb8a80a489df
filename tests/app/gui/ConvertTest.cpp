#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "app/gui/Application.h"
#include "app/gui/Main.h"
#include "cue/CueTrackModel.h"
#include "process/gui/Errors.h"
#include "process/gui/Progress.h"
#include "ui/gui/ElidedLabel.h"
#include "settings/PROCS.h"
#include "ui/AppStrings.h"
#include "ui/gui/Dialogs.h"

class ConvertTest : public TMainWindowFixture {
 protected:
  void SetUp() override {
    TMainWindowFixture::SetUp();
    ASSERT_FALSE(GetFFmpegExe(AppParams).isEmpty());
  }
  // A real audio file with an APE name, made by ffmpeg (WAV inside).
  QString Sine(const QString &name, double seconds = 1.0) {
    EXPECT_TRUE(
        testsupport::MakeSine(P(name), seconds, {QStringLiteral("-f"), QStringLiteral("wav")}));
    return P(name);
  }
  QString Status(int row) const { return M->lv->topLevelItem(row)->text(lvcStatus); }
  // Presses Abort once the hidden temporary output whose name starts with `stem` has audio
  // in it: the conversion is really running and writing.
  void AbortOnceWriting(const QString &stem, const std::function<void()> &also = {}) {
    auto *timer = new QTimer(M);
    QObject::connect(timer, &QTimer::timeout, timer, [this, stem, timer, also] {
      if (also) also();
      for (const QFileInfo &f :
           QDir(tmp.path())
               .entryInfoList({QLatin1Char('.') + stem + QStringLiteral("*.part.*")},
                              QDir::Files | QDir::Hidden)) {
        if (f.size() == 0) continue;
        abortedWhileWriting = true;
        timer->stop();
        FormProgress->actAbortExecute();
        return;
      }
    });
    timer->start(20);
  }
  bool abortedWhileWriting = false;
};

// Restores the command-line run parameters a test sets.
struct TRunParamsGuard {
  TRunParams saved = AppParams.RunParams;
  ~TRunParamsGuard() { AppParams.RunParams = saved; }
};

TEST_F(ConvertTest, ConvertsRealApeFilesAndTagsTheMp3s) {
  const QString real = testsupport::Fixture(QStringLiteral("ape/taglib_mac-399.ape"));
  if (real.isEmpty()) GTEST_SKIP() << "real APE fixtures missing";
  const QString tagged = P(QStringLiteral("tagged.ape"));
  ASSERT_TRUE(QFile::copy(real, tagged));
  QFile::setPermissions(tagged, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (!testsupport::WriteApeTagByMutagen(
          tagged, {QStringLiteral("Artist"), QStringLiteral("Test Artist"), QStringLiteral("Album"),
                   QStringLiteral("Tëst Albüm"), QStringLiteral("Title"),
                   QStringLiteral("Track Title"), QStringLiteral("Year"), QStringLiteral("2004"),
                   QStringLiteral("Track"), QStringLiteral("3/12")}))
    GTEST_SKIP() << "mutagen missing";
  const QByteArray inputBytes = testsupport::ReadFile(tagged);
  M->AddToList(tagged);

  M->actConvert->trigger();

  EXPECT_EQ(Status(0), QStringLiteral("Done"));
  EXPECT_EQ(M->LastRunExitStatus, 0);
  EXPECT_FALSE(M->Converting());
  EXPECT_TRUE(M->actAddFiles->isEnabled());
  EXPECT_EQ(testsupport::ReadFile(tagged), inputBytes);
  const QStringList frames = testsupport::Id3FramesByMutagen(P(QStringLiteral("tagged.mp3")));
  ASSERT_FALSE(frames.isEmpty());
  EXPECT_EQ(frames.value(0), QStringLiteral("v2.3"));
  QStringList ids;
  for (const QString &f : frames.mid(1)) ids.append(f.section(QLatin1Char('='), 0, 0));
  EXPECT_EQ(ids,
            (QStringList{QStringLiteral("TPE1"), QStringLiteral("TALB"), QStringLiteral("TIT2"),
                         QStringLiteral("TYER"), QStringLiteral("TRCK"), QStringLiteral("TENC"),
                         QStringLiteral("TSSE"), QStringLiteral("TXXX")}));
  EXPECT_TRUE(frames.contains(QStringLiteral("TALB=Tëst Albüm")));
  EXPECT_TRUE(frames.contains(QStringLiteral("TRCK=3/12")));
  EXPECT_TRUE(frames.contains(QStringLiteral("TSSE=-vn -sn -c:a libmp3lame -q:a 2")));
}

// A source without an APEv2 tag still gets the program's two frames.
TEST_F(ConvertTest, ASourceWithoutTagGetsTheProgramsFrames) {
  if (!testsupport::HaveMutagen()) GTEST_SKIP() << "mutagen missing";
  M->AddToList(Sine(QStringLiteral("second.ape")));
  M->actConvert->trigger();
  EXPECT_EQ(Status(0), QStringLiteral("Done"));
  const QStringList plain = testsupport::Id3FramesByMutagen(P(QStringLiteral("second.mp3")));
  // The version, TENC, TSSE and the fingerprint of the settings (TXXX, 16 hex digits).
  ASSERT_EQ(plain.size(), 4);
  EXPECT_TRUE(plain.at(1).startsWith(QStringLiteral("TENC=Velmora 1.0 - ")));
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^TXXX=[0-9a-f]{16}$")).match(plain.at(3)).hasMatch())
      << plain.at(3).toStdString();
}

TEST_F(ConvertTest, ExistingOutputsAreRenamedOverwrittenOrSkipped) {
  M->AddToList(Sine(QStringLiteral("a.ape")));
  M->AddToList(Sine(QStringLiteral("b.ape")));
  testsupport::WriteFile(P(QStringLiteral("a.mp3")), "old a");
  M->lv->topLevelItem(1)->setCheckState(0, Qt::Unchecked);

  M->cbOutputExists->setCurrentIndex(0);  // rename
  M->actConvert->trigger();
  EXPECT_EQ(Status(0), QStringLiteral("OK - Renamed"));
  EXPECT_EQ(testsupport::ReadFile(P(QStringLiteral("a.mp3"))), QByteArray("old a"));
  EXPECT_GT(QFileInfo(P(QStringLiteral("a_001.mp3"))).size(), 1000);
  EXPECT_EQ(Status(1), QStringLiteral("Ready"));

  M->cbOutputExists->setCurrentIndex(1);  // overwrite
  M->actConvert->trigger();
  EXPECT_EQ(Status(0), QStringLiteral("OK - Overwritten"));
  EXPECT_GT(QFileInfo(P(QStringLiteral("a.mp3"))).size(), 1000);
  EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("a_002.mp3"))));

  M->cbOutputExists->setCurrentIndex(2);  // skip
  const QByteArray before = testsupport::ReadFile(P(QStringLiteral("a.mp3")));
  M->actConvert->trigger();
  EXPECT_EQ(Status(0), QStringLiteral("Skipped"));
  EXPECT_EQ(testsupport::ReadFile(P(QStringLiteral("a.mp3"))), before);
  EXPECT_EQ(M->LastRunExitStatus, 0);
}

// "Update" in the window's list: an up-to-date output stays, one made with other settings is
// made again and replaced.
TEST_F(ConvertTest, UpdateKeepsUpToDateOutputsAndRemakesOthers) {
  M->AddToList(Sine(QStringLiteral("a.ape")));
  ASSERT_EQ(M->cbOutputExists->count(), 4);
  EXPECT_EQ(M->cbOutputExists->itemText(3), CurrentAppStrings().Main.cbOutputExists_Update);
  M->cbOutputExists->setCurrentIndex(3);
  M->actConvertExecute();
  EXPECT_EQ(Status(0), QStringLiteral("Done"));
  const QByteArray first = testsupport::ReadFile(P(QStringLiteral("a.mp3")));
  ASSERT_FALSE(first.isEmpty());
  M->actConvertExecute();
  EXPECT_EQ(Status(0), QStringLiteral("Skipped"));
  EXPECT_EQ(testsupport::ReadFile(P(QStringLiteral("a.mp3"))), first);
  M->tbAudioVolume->setValue(150);
  M->actConvertExecute();
  EXPECT_EQ(Status(0), QStringLiteral("OK - Overwritten"));
  EXPECT_NE(testsupport::ReadFile(P(QStringLiteral("a.mp3"))), first);
  EXPECT_EQ(QDir(tmp.path()).entryList({QStringLiteral("*.mp3")}, QDir::Files),
            QStringList{QStringLiteral("a.mp3")});
  EXPECT_EQ(M->LastRunExitStatus, 0);
}

TEST_F(ConvertTest, OneOutputFileNameForEveryRow) {
  M->AddToList(Sine(QStringLiteral("a.ape")));
  M->AddToList(Sine(QStringLiteral("b.ape")));
  TRunParamsGuard guard;
  TRunParams &run = AppParams.RunParams;
  run.bAutoConvert = true;
  run.OutFile = QStringLiteral("joined.wav");  // the name is kept as given, whatever the format
  run.OutDir = P(QStringLiteral("out"));
  QDir().mkpath(run.OutDir);
  run.bOverwriteParams = true;
  run.Overwrite = TOverwriteParams::opRename;
  M->actConvertExecute();
  EXPECT_EQ(Status(0), QStringLiteral("Done"));
  EXPECT_EQ(Status(1), QStringLiteral("OK - Renamed"));
  EXPECT_TRUE(QFileInfo::exists(P(QStringLiteral("out/joined.wav"))));
  EXPECT_TRUE(QFileInfo::exists(P(QStringLiteral("out/joined_001.wav"))));

  run.Overwrite = TOverwriteParams::opSkip;
  M->actConvertExecute();
  EXPECT_EQ(Status(0), QStringLiteral("Skipped"));
  EXPECT_EQ(Status(1), QStringLiteral("Skipped"));
  EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("out/joined_002.wav"))));
  EXPECT_EQ(M->LastRunExitStatus, 0);
}

TEST_F(ConvertTest, CueRowsAreCutFromTheirAudioFile) {
  const QString image = Sine(QStringLiteral("disc.ape"), 4.0);
  M->CueTracks->SetTracks(
      {TestCueTrack(QStringLiteral("1"), QStringLiteral("Intro"), QStringLiteral("Band"),
                    QStringLiteral("00:00:00.000"), QStringLiteral("00:00:01.500"),
                    QStringLiteral("00:00:01.500"), image),
       TestCueTrack(QStringLiteral("2"), QStringLiteral("Song"), QStringLiteral("Band"),
                    QStringLiteral("00:00:01.500"), QString(), QString(), image)});
  M->AddToList(Sine(QStringLiteral("listed.ape")));
  M->pcMain->setCurrentWidget(M->tsCUE);
  M->cbOutputFormat->setCurrentIndex(1);  // WAV
  M->actConvertExecute();

  QStringList outputs =
      QDir(tmp.path()).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
  ASSERT_EQ(outputs.size(), 2) << outputs.join(QLatin1Char(',')).toStdString();
  EXPECT_TRUE(outputs.at(0).contains(QStringLiteral("Intro")));
  // The file list is not touched by a CUE run.
  EXPECT_EQ(Status(0), QStringLiteral("Ready"));
  EXPECT_EQ(M->LastRunExitStatus, 0);
  // The first track is 1.5 s long, the second runs to the end of the image.
  QString probe;
  testsupport::RunFFmpeg({QStringLiteral("-i"), P(outputs.at(0)), QStringLiteral("-f"),
                          QStringLiteral("null"), QStringLiteral("-")},
                         &probe);
  EXPECT_TRUE(probe.isEmpty()) << probe.toStdString();
  EXPECT_NEAR(QFileInfo(P(outputs.at(0))).size(), 1.5 * 44100 * 4, 8192);
  EXPECT_NEAR(QFileInfo(P(outputs.at(1))).size(), 2.5 * 44100 * 4, 8192);
}

TEST_F(ConvertTest, TheInputIsNeverOverwritten) {
  AppParams.AcceptAllMediaFiles = true;
  const QString wav = P(QStringLiteral("song.wav"));
  ASSERT_TRUE(testsupport::MakeSine(wav, 1.0));
  const QByteArray original = testsupport::ReadFile(wav);
  M->AddToList(wav);
  M->cbOutputFormat->setCurrentIndex(1);  // WAV, beside the input: the same name
  M->cbOutputExists->setCurrentIndex(1);  // overwrite
  M->actConvert->trigger();
  EXPECT_EQ(Status(0), QStringLiteral("OK - Overwritten"));
  EXPECT_EQ(testsupport::ReadFile(wav), original);
  EXPECT_TRUE(QFileInfo::exists(P(QStringLiteral("song_001.wav"))));
}

TEST_F(ConvertTest, FailingRowIsLoggedAndLeavesNoOutput) {
  testsupport::WriteFile(P(QStringLiteral("broken.ape")), QByteArray(4096, '\x5a'));
  M->AddToList(P(QStringLiteral("broken.ape")));
  M->AddToList(Sine(QStringLiteral("good.ape")));
  M->rbOutDir->setChecked(true);
  M->edOutDir->setText(P(QStringLiteral("new/out")));

  M->actConvert->trigger();

  EXPECT_EQ(Status(0), QStringLiteral("Error: not a valid APE file"));
  EXPECT_EQ(Status(1), QStringLiteral("Done"));
  EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("new/out/broken.mp3"))));
  EXPECT_TRUE(QFileInfo::exists(P(QStringLiteral("new/out/good.mp3"))));
  const QString log = FormErrors->LogLines().join(QLatin1Char('\n'));
  EXPECT_EQ(log.count(QStringLiteral("Error # ")), 1);
  EXPECT_TRUE(log.contains(QStringLiteral("Error # 1"))) << log.toStdString();
  // The entry leads with the reason, then the files, then ffmpeg's exit code.
  const qsizetype reasonAt = log.indexOf(QStringLiteral("\nError: not a valid APE file\n"));
  const qsizetype filesAt =
      log.indexOf(QStringLiteral("\nInput file: ") + P(QStringLiteral("broken.ape")) +
                  QStringLiteral("\nOutput file: ") + P(QStringLiteral("new/out/broken.mp3")) +
                  QStringLiteral("\nExitCode: 1\n"));
  EXPECT_GE(reasonAt, 0) << log.toStdString();
  EXPECT_GT(filesAt, reasonAt) << log.toStdString();
  // ffmpeg's line that names the input with the reason stays in the entry.
  EXPECT_TRUE(log.contains(P(QStringLiteral("broken.ape")) +
                           QStringLiteral(": Invalid data found when processing input")))
      << log.toStdString();
  EXPECT_TRUE(FormErrors->isVisible());
  EXPECT_EQ(FormErrors->windowTitle(), QStringLiteral("Errors (1)"));
  EXPECT_EQ(M->LastRunExitStatus, 1);
}

TEST_F(ConvertTest, EmptyChosenOutputFolderEndsTheRunWithAWarning) {
  // A name no other test uses, so a stray output in the root folder is recognised.
  M->AddToList(Sine(QStringLiteral("velmora_empty_outdir_probe.ape")));
  M->rbOutDir->setChecked(true);
  M->edOutDir->clear();

  M->actConvert->trigger();

  const QString stray = QStringLiteral("/velmora_empty_outdir_probe.mp3");
  const bool strayMade = QFileInfo::exists(stray);
  QFile::remove(stray);
  EXPECT_FALSE(strayMade);
  EXPECT_EQ(dialogs->messages, QStringList{QStringLiteral("Couldn't create directory \"\" !")});
  EXPECT_EQ(Status(0), QStringLiteral("Ready"));
  EXPECT_FALSE(M->Converting());
  EXPECT_FALSE(M->bProgramEndRequested);
  EXPECT_TRUE(M->actConvert->isEnabled());
}

TEST_F(ConvertTest, AbortDuringTheFirstOfThreeRows) {
  for (const char *n : {"1.ape", "2.ape", "3.ape"}) M->AddToList(Sine(QLatin1String(n), 10.0));
  testsupport::WriteFile(P(QStringLiteral("1.mp3")), "old output");
  M->cbOutputExists->setCurrentIndex(1);     // overwrite
  M->cbAfterConversion->setCurrentIndex(1);  // close the program: must not happen after an abort
  AppParams.ParallelConversions = 1;
  AppParams.ffmpeg = testsupport::SlowFFmpeg(tmp.path());
  AbortOnceWriting(QStringLiteral("1.mp3"));

  M->actConvert->trigger();

  EXPECT_TRUE(abortedWhileWriting);
  EXPECT_EQ(Status(0), QStringLiteral("Aborted"));
  EXPECT_EQ(Status(1), QStringLiteral("Ready"));
  EXPECT_EQ(Status(2), QStringLiteral("Ready"));
  // The file "Overwrite it" would have replaced keeps its bytes; nothing unfinished stays.
  EXPECT_EQ(testsupport::ReadFile(P(QStringLiteral("1.mp3"))), QByteArray("old output"));
  EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("2.mp3"))));
  EXPECT_EQ(testsupport::HiddenFiles(tmp.path()), QStringList());
  EXPECT_FALSE(M->bProgramEndRequested);
  EXPECT_EQ(M->LastRunExitStatus, 1);
  EXPECT_FALSE(M->Converting());
  EXPECT_FALSE(FormProgress->Converting());
}

TEST_F(ConvertTest, AbortAfterASkippedRowKeepsTheAfterConversionChoiceFromRunning) {
  M->AddToList(Sine(QStringLiteral("1.ape")));
  M->AddToList(Sine(QStringLiteral("2.ape"), 10.0));
  testsupport::WriteFile(P(QStringLiteral("1.mp3")), "kept");
  M->cbOutputExists->setCurrentIndex(2);     // skip
  M->cbAfterConversion->setCurrentIndex(1);  // close the program: must not happen after an abort
  AppParams.ffmpeg = testsupport::SlowFFmpeg(tmp.path());
  AbortOnceWriting(QStringLiteral("2.mp3"));

  M->actConvert->trigger();

  EXPECT_TRUE(abortedWhileWriting);
  EXPECT_EQ(Status(0), QStringLiteral("Skipped"));
  EXPECT_EQ(Status(1), QStringLiteral("Aborted"));
  EXPECT_EQ(testsupport::ReadFile(P(QStringLiteral("1.mp3"))), QByteArray("kept"));
  EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("2.mp3"))));
  EXPECT_FALSE(M->bProgramEndRequested);
  EXPECT_EQ(M->LastRunExitStatus, 1);
}

// Several conversions at once: the progress window shows the whole run and one line per
// running conversion; the statuses come in list order.
TEST_F(ConvertTest, ProgressWindowShowsTheRunAndEachRunningConversion) {
  for (const char *n : {"1.ape", "2.ape", "3.ape"}) M->AddToList(Sine(QLatin1String(n), 10.0));
  AppParams.ParallelConversions = 2;
  AppParams.ffmpeg = testsupport::SlowFFmpeg(tmp.path());
  QStringList seenLines;
  QStringList statusesAtAbort;
  AbortOnceWriting(QStringLiteral("2.mp3"), [&] {
    for (const TFormProgress::TJobRow &r : FormProgress->JobRows)
      if (r.Name->isVisibleTo(FormProgress) && !seenLines.contains(r.Name->text()))
        seenLines.append(r.Name->text());
  });
  M->actConvert->trigger();
  EXPECT_TRUE(abortedWhileWriting);
  // The window had a row for each conversion running at once, named by its output.
  EXPECT_EQ(FormProgress->JobRows.size(), 2);
  EXPECT_TRUE(seenLines.contains(QStringLiteral("1.mp3")) && seenLines.contains(QStringLiteral("2.mp3")))
      << seenLines.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Status(0), QStringLiteral("Aborted"));
  EXPECT_EQ(Status(1), QStringLiteral("Aborted"));
  EXPECT_EQ(Status(2), QStringLiteral("Ready"));
  EXPECT_EQ(testsupport::HiddenFiles(tmp.path()), QStringList());
}

// One ffmpeg run per row and nothing else: no separate probe of the input.
TEST_F(ConvertTest, EachRowCostsOneFFmpegRun) {
  M->AddToList(Sine(QStringLiteral("a.ape")));
  M->AddToList(Sine(QStringLiteral("b.ape")));
  const QString calls = P(QStringLiteral("calls"));
  AppParams.ffmpeg = testsupport::StandInFFmpeg(
      tmp.path(), QStringLiteral("counting-ffmpeg"),
      QStringLiteral("open('") + calls +
          QStringLiteral("', 'a').write(args[-1] + '\\n')\nos.execv(ffmpeg, [ffmpeg] + args)"));
  M->actConvert->trigger();
  EXPECT_EQ(Status(0), QStringLiteral("Done"));
  EXPECT_EQ(Status(1), QStringLiteral("Done"));
  EXPECT_EQ(testsupport::ReadFile(calls).count('\n'), 2)
      << testsupport::ReadFile(calls).toStdString();
}

TEST_F(ConvertTest, NothingCheckedOrInvalidSettingEndsTheRunEarly) {
  M->AddToList(Sine(QStringLiteral("a.ape")));
  M->lv->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  M->actConvertExecute();
  EXPECT_EQ(Status(0), QStringLiteral("Ready"));
  EXPECT_FALSE(M->Converting());

  M->lv->topLevelItem(0)->setCheckState(0, Qt::Checked);
  M->cbBitrateMode->setCurrentIndex(0);
  // A profile can bring a text that is not in the list.
  M->cbAudioSampling->addItem(QStringLiteral("44.1"));
  M->cbAudioSampling->setCurrentIndex(M->cbAudioSampling->count() - 1);
  M->actConvertExecute();
  EXPECT_EQ(Status(0), QStringLiteral("Converting"));
  EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("a.mp3"))));
  EXPECT_TRUE(M->actConvert->isEnabled());
}

// The unattended command line, run as its own process without a display.
class CommandLineTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  QString program;
  void SetUp() override { program = PrivateProgram(tmp.path()); }
  QString P(const QString &name) const { return tmp.path() + QLatin1Char('/') + name; }
  int Run(const QStringList &args, QString *err = nullptr) {
    return RunVelmoraHeadless(args, QString(), err, program);
  }
};

TEST_F(CommandLineTest, UnattendedRunConvertsAndReportsItsResult) {
  // The program's own settings file: unattended runs do not write it.
  const QString ini = QFileInfo(program).path() + QStringLiteral("/Velmora.ini");
  const QByteArray iniBefore = testsupport::ReadFile(ini);
  const bool iniExisted = QFileInfo::exists(ini);
  ASSERT_TRUE(testsupport::MakeSine(P(QStringLiteral("a.ape")), 1.0,
                                    {QStringLiteral("-f"), QStringLiteral("wav")}));
  ASSERT_TRUE(testsupport::MakeSine(P(QStringLiteral("b.ape")), 1.0,
                                    {QStringLiteral("-f"), QStringLiteral("wav")}));
  testsupport::WriteFile(P(QStringLiteral("list.lst")),
                         (P(QStringLiteral("b.ape")) + QStringLiteral("\r\n")).toUtf8());
  testsupport::WriteFile(P(QStringLiteral("out/b.mp3")), "keep me");
  const QStringList common{QStringLiteral("-AUTOCONVERT"), QStringLiteral("-AUTOCLOSE"),
                           QStringLiteral("-SILENT=2"), QStringLiteral("-OVERWRITE=SKIP"),
                           QStringLiteral("-OUTDIR=") + P(QStringLiteral("out"))};

  EXPECT_EQ(Run(common + QStringList{P(QStringLiteral("a.ape")), P(QStringLiteral("list.lst"))}),
            0);
  EXPECT_GT(QFileInfo(P(QStringLiteral("out/a.mp3"))).size(), 1000);
  EXPECT_EQ(testsupport::ReadFile(P(QStringLiteral("out/b.mp3"))), QByteArray("keep me"));
  EXPECT_EQ(QFileInfo::exists(ini), iniExisted);
  EXPECT_EQ(testsupport::ReadFile(ini), iniBefore);

  // A failing row: status 1, and with -SILENT the log goes to standard error.
  testsupport::WriteFile(P(QStringLiteral("bad.ape")), QByteArray(2048, '\x11'));
  QString err;
  EXPECT_EQ(
      Run({QStringLiteral("-AUTOCONVERT"), QStringLiteral("-AUTOCLOSE"), QStringLiteral("-SILENT"),
           QStringLiteral("-OUTDIR=") + P(QStringLiteral("out2")), P(QStringLiteral("bad.ape"))},
          &err),
      1);
  EXPECT_TRUE(err.contains(QStringLiteral("ExitCode:"))) << err.toStdString();

  // An output folder that cannot be made ends the program after the message.
  EXPECT_EQ(Run({QStringLiteral("-AUTOCONVERT"), QStringLiteral("-AUTOCLOSE"),
                 QStringLiteral("-OUTDIR=/proc/velmora/out"), P(QStringLiteral("a.ape"))},
                &err),
            1);
  EXPECT_TRUE(err.contains(QStringLiteral("Couldn't create directory \"/proc/velmora/out\" !")))
      << err.toStdString();

  // Runs that would leave an invisible window open end with status 2.
  EXPECT_EQ(Run({QStringLiteral("-AUTOCONVERT"), QStringLiteral("-AUTOCLOSE")}), 2);
  EXPECT_EQ(
      Run({QStringLiteral("-AUTOCONVERT"), QStringLiteral("-SILENT=2"), P(QStringLiteral("a.ape")),
           QStringLiteral("-OUTDIR=") + P(QStringLiteral("out3"))}),
      2);
  EXPECT_TRUE(QFileInfo::exists(P(QStringLiteral("out3/a.mp3"))));
}

// Quitting or closing the progress window while a conversion really runs asks first; Yes
// aborts (nothing partial stays) and, when quitting, closes the program after the run; No
// leaves the run going to its end.
struct TCloseCase {
  enum TWay { MainWindow, TrayExit, ProgressWindow } Way;
  bool Yes;
};

class CloseDuringRunTest : public ConvertTest, public ::testing::WithParamInterface<TCloseCase> {};

TEST_P(CloseDuringRunTest, AsksAndFollowsTheAnswer) {
  const TCloseCase c = GetParam();
  M->show();
  M->AddToList(Sine(QStringLiteral("1.ape"), 3.0));
  AppParams.ParallelConversions = 1;
  AppParams.ffmpeg = testsupport::SlowFFmpeg(tmp.path());
  dialogs->messageAnswers.push_back(c.Yes ? QMessageBox::Yes : QMessageBox::No);
  bool childWrote = false, askedDuringRun = false;
  auto *timer = new QTimer(M);
  QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
    for (const QFileInfo &f :
         QDir(tmp.path())
             .entryInfoList({QStringLiteral(".1.mp3*.part.*")}, QDir::Files | QDir::Hidden))
      childWrote = childWrote || f.size() > 0;
    if (!childWrote) return;
    timer->stop();
    switch (c.Way) {
      case TCloseCase::MainWindow:  // the title bar's close button and Alt+F4
        M->close();
        break;
      case TCloseCase::TrayExit:
        M->popTiExit->trigger();
        break;
      case TCloseCase::ProgressWindow:
        FormProgress->close();
        break;
    }
    askedDuringRun = M->Converting() && dialogs->messages.size() == 1;
  });
  timer->start(20);

  M->actConvert->trigger();

  ASSERT_TRUE(childWrote);
  EXPECT_TRUE(askedDuringRun);
  const bool quitting = c.Way != TCloseCase::ProgressWindow;
  EXPECT_EQ(dialogs->messages,
            QStringList(quitting ? QStringLiteral("A conversion is running. Abort "
                                                  "it and quit?")
                                 : QStringLiteral("A conversion is running. Abort "
                                                  "it?")));
  EXPECT_EQ(testsupport::HiddenFiles(tmp.path()), QStringList());
  if (c.Yes) {
    EXPECT_EQ(Status(0), QStringLiteral("Aborted"));
    EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("1.mp3"))));
  } else {
    EXPECT_EQ(Status(0), QStringLiteral("Done"));
    EXPECT_GT(QFileInfo(P(QStringLiteral("1.mp3"))).size(), 0);
  }
  // The program ends only after Yes to quitting, once the run is over.
  const bool ended = quitting && c.Yes;
  EXPECT_EQ(M->bProgramEndRequested, ended);
  EXPECT_EQ(M->isVisible(), !ended);
  EXPECT_FALSE(M->Converting());
  EXPECT_FALSE(M->bQuitAfterRun);
}

std::string CloseCaseName(const ::testing::TestParamInfo<TCloseCase> &info) {
  const char *way = info.param.Way == TCloseCase::MainWindow ? "MainWindow"
                    : info.param.Way == TCloseCase::TrayExit ? "TrayExit"
                                                             : "ProgressWindow";
  return std::string(way) + (info.param.Yes ? "Yes" : "No");
}

INSTANTIATE_TEST_SUITE_P(Ways, CloseDuringRunTest,
                         ::testing::Values(TCloseCase{TCloseCase::MainWindow, true},
                                           TCloseCase{TCloseCase::MainWindow, false},
                                           TCloseCase{TCloseCase::TrayExit, true},
                                           TCloseCase{TCloseCase::ProgressWindow, true},
                                           TCloseCase{TCloseCase::ProgressWindow, false}),
                         CloseCaseName);

QColor ToColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A stand-in that waits while "<input>.wait" exists, then fails inputs named "bad" after a
// progress line, and converts the others with the real ffmpeg.
QString WaitingFFmpeg(const QString &dir) {
  return testsupport::StandInFFmpeg(
      dir, QStringLiteral("waiting-ffmpeg"),
      QStringLiteral("import time\n"
                     "inp = args[args.index('-i') + 1]\n"
                     "while os.path.exists(inp + '.wait'):\n"
                     "    time.sleep(0.02)\n"
                     "if 'bad' in os.path.basename(inp):\n"
                     "    sys.stderr.write('Input #0, wav, from x:\\n"
                     "  Duration: 00:00:10.00, start: 0.000000, bitrate: 1411 kb/s\\n"
                     "size=     100kB time=00:00:03.00 bitrate= 160.1kbits/s speed=88.9x\\n')\n"
                     "    sys.exit(1)\n"
                     "os.execv(ffmpeg, [ffmpeg] + args)"));
}

// Rows: a failing one, a good one, a failing one. Each row starts with clean labels; the
// overall bar counts the finished files; the end shows the summary and the failed bar.
TEST_F(ConvertTest, ProgressWindowRowsAfterAFailedRowAndTheOverallBar) {
  for (const char *n : {"1bad.ape", "2.ape", "3bad.ape"}) M->AddToList(Sine(QLatin1String(n)));
  for (const char *n : {"2.ape.wait", "3bad.ape.wait"})
    testsupport::WriteFile(P(QLatin1String(n)), "");
  AppParams.ParallelConversions = 1;
  AppParams.ffmpeg = WaitingFFmpeg(tmp.path());
  FormProgress->chCloseAfterConversion->setChecked(false);

  struct TSeen {
    bool seen = false;
    QString name, detail, caption, title, status, bar;
    int value = -1;
    QColor color;
  } second, third;
  auto *timer = new QTimer(M);
  const TFormProgress::TJobRow row = FormProgress->JobRows.value(0);
  QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
    const TFormProgress::TJobRow r = FormProgress->JobRows.value(0);
    auto take = [&](TSeen &s, const QString &input, const QString &output) {
      if (s.seen || !r.Name || r.Name->text() != output) return;
      s = {true,
           r.Name->text(),
           r.Detail->text(),
           FormProgress->windowTitle(),
           M->windowTitle(),
           FormProgress->lblStatus->text(),
           FormProgress->pbTotal->text(),
           r.Bar->value(),
           r.Bar->palette().color(QPalette::Highlight)};
      QFile::remove(P(input + QStringLiteral(".wait")));
    };
    take(second, QStringLiteral("2.ape"), QStringLiteral("2.mp3"));
    take(third, QStringLiteral("3bad.ape"), QStringLiteral("3bad.mp3"));
    if (third.seen) timer->stop();
  });
  timer->start(10);

  M->actConvert->trigger();

  // The failed first row had set its time, a red full bar and its status; the second file
  // starts in the row with none of it.
  ASSERT_TRUE(second.seen);
  EXPECT_EQ(second.detail, QStringLiteral("Please wait..."));
  EXPECT_EQ(second.value, 0);
  EXPECT_EQ(second.color, ToColor(AppParams.ColorProgressDark));
  // One figure: files done of all and the share of the audio, alike in the caption, the
  // owner's title, the status line and the overall bar.
  EXPECT_EQ(second.caption, QStringLiteral("Progress: 33% (1 / 3)"));
  EXPECT_EQ(second.title, QStringLiteral("1 / 3  ::::  33% Velmora 1.0"));
  EXPECT_EQ(second.status, QStringLiteral("Files done: 1 / 3  ::::  Complete: 33 %"));
  EXPECT_EQ(second.bar, QStringLiteral("33 %  (1 / 3)"));
  ASSERT_TRUE(third.seen);
  EXPECT_TRUE(third.caption.endsWith(QStringLiteral("(2 / 3)"))) << third.caption.toStdString();
  EXPECT_TRUE(third.bar.endsWith(QStringLiteral("(2 / 3)"))) << third.bar.toStdString();

  EXPECT_EQ(Status(0), QStringLiteral("Error: ffmpeg failed (exit code 1)"));
  EXPECT_EQ(Status(1), QStringLiteral("Done"));
  EXPECT_EQ(Status(2), QStringLiteral("Error: ffmpeg failed (exit code 1)"));
  // The window stays open: the last row's bar is full in the error colour, the status line
  // sums the run up in the window's own colour, the overall bar is full.
  EXPECT_TRUE(FormProgress->isVisible());
  EXPECT_EQ(row.Bar->value(), 100);
  EXPECT_EQ(row.Bar->palette().color(QPalette::Highlight), ToColor(AppParams.ColorError));
  EXPECT_EQ(row.Detail->text(), QStringLiteral("Error: ffmpeg failed (exit code 1)"));
  EXPECT_EQ(FormProgress->lblStatus->text(), QStringLiteral("1 converted, 2 failed, 0 skipped"));
  EXPECT_EQ(FormProgress->lblStatus->styleSheet(), QString());
  EXPECT_EQ(FormProgress->pbTotal->value(), 100);
  EXPECT_EQ(FormProgress->windowTitle(), QStringLiteral("Conversion"));
  EXPECT_EQ(M->windowTitle(), QStringLiteral("Velmora 1.0"));
  EXPECT_TRUE(FormErrors->isVisible());
}
