#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "app/gui/Application.h"
#include "app/gui/Main.h"
#include "conversion/EncodingParams.h"
#include "cue/CUEFiles.h"
#include "cue/CueRanges.h"
#include "cue/CueTrackModel.h"
#include "cue/gui/CueTracks.h"
#include "media/PcmChecksumJob.h"
#include "process/gui/Errors.h"
#include "process/gui/Progress.h"
#include "settings/AppParams.h"
#include "settings/MainSettings.h"
#include "settings/PROCS.h"
#include "ui/gui/Dialogs.h"
#include "util/IniFile.h"
#include "util/KW_FileSystem.h"

namespace {

// Answers every box at once; keeps the text of every modal text window it was asked to show.
// A 20 s disc image with three tracks; track 2 has a pregap (INDEX 00) before its INDEX 01.
// Track 1: 0 - 6.000 s; track 2: 7.493 - 13.067 s; track 3: 13.067 s - the end (20 s).
const char *kSheet =
    "REM DATE 2001\r\n"
    "REM DISCID 1A2B3C04\r\n"
    "REM COMMENT \"Test rip\"\r\n"
    "PERFORMER \"Disc Artist\"\r\n"
    "TITLE \"Test: Album\"\r\n"
    "SONGWRITER \"Writer\"\r\n"
    "FILE \"disc image.wav\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n"
    "    TITLE \"Opening\"\r\n"
    "    PERFORMER \"Alpha\"\r\n"
    "    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n"
    "    TITLE \"Middle/Part\"\r\n"
    "    INDEX 00 00:06:00\r\n"
    "    INDEX 01 00:07:37\r\n"
    "  TRACK 03 AUDIO\r\n"
    "    TITLE \"Close\"\r\n"
    "    PERFORMER \"Gamma\"\r\n"
    "    INDEX 01 00:13:05\r\n";

struct TExpectedTrack {
  const char *Name;  // with the mask "<no>. <artist> - <title>"
  double Seconds;
  const char *Performer;
  const char *Title;
};
const TExpectedTrack kTracks[] = {
    {"01. Alpha - Opening.mp3", 6.000, "Alpha", "Opening"},
    {"02. Disc Artist - Middle_Part.mp3", 5.574, "Disc Artist", "Middle/Part"},
    {"03. Gamma - Close.mp3", 6.933, "Gamma", "Close"},
};

// Playing time of a file in seconds as ffprobe decodes it (the samples of every frame over
// the sample rate; an MP3's encoder delay and padding are not counted). -1 when it cannot tell.
double ProbeSeconds(const QString &file) {
  const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
  if (ffprobe.isEmpty()) return -1;
  QProcess p;
  p.start(ffprobe,
          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
           QStringLiteral("a:0"), QStringLiteral("-show_entries"),
           QStringLiteral("stream=sample_rate:frame=nb_samples"), QStringLiteral("-of"),
           QStringLiteral("compact"), file});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return -1;
  qint64 samples = 0;
  double rate = 0;
  for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
    if (line.startsWith(QStringLiteral("frame|nb_samples=")))
      samples += line.section(u'=', 1).toLongLong();
    else if (line.startsWith(QStringLiteral("stream|sample_rate=")))
      rate = line.section(u'=', 1).toDouble();
  }
  return rate > 0 ? samples / rate : -1;
}

}  // namespace

class CueSheetPage : public TMainWindowFixture {
 protected:
  QString sheet;

  void SetUp() override {
    TMainWindowFixture::SetUp();
    ASSERT_FALSE(GetFFmpegExe(AppParams).isEmpty());
    ASSERT_TRUE(testsupport::MakeSine(P(QStringLiteral("disc image.wav")), 20.0,
                                      {QStringLiteral("-f"), QStringLiteral("wav")}));
    sheet = P(QStringLiteral("album.cue"));
    ASSERT_TRUE(testsupport::WriteFile(sheet, QByteArray(kSheet)));
  }
  QTreeWidgetItem *Row(int i) const { return M->lvCue->topLevelItem(i); }
  // Outputs into tmp/out with the mask typed in lower case.
  void PrepareRun() {
    M->cbCueFileMask->setEditText(QStringLiteral("<no>. <artist> - <title>"));
    M->rbOutDir->setChecked(true);
    M->edOutDir->setText(P(QStringLiteral("out")));
  }
  QStringList Outputs(const QString &pattern = QStringLiteral("*.*")) const {
    return QDir(P(QStringLiteral("out"))).entryList({pattern}, QDir::Files, QDir::Name);
  }
};

TEST_F(CueSheetPage, OpenedSheetFillsThePageAndTheTrackList) {
  M->pcMain->setCurrentWidget(M->tsFiles);
  dialogs->openAnswer = {sheet};
  M->actOpenCue->trigger();
  WaitForProbes(M);

  EXPECT_TRUE(M->IsCue());
  EXPECT_EQ(M->lblCueFile->text(), sheet);
  EXPECT_EQ(M->edCueDiscInfo_AudioFile->text(), P(QStringLiteral("disc image.wav")));
  EXPECT_EQ(M->edCueDiscInfo_Performer->text(), QStringLiteral("Disc Artist"));
  EXPECT_EQ(M->edCueDiscInfo_Title->text(), QStringLiteral("Test: Album"));
  EXPECT_EQ(M->edCueDiscInfo_Songwriter->text(), QStringLiteral("Writer"));
  EXPECT_EQ(M->edCueDiscInfo_Genre->text(), QString());
  EXPECT_EQ(M->edCueDiscInfo_Date->text(), QStringLiteral("2001"));
  EXPECT_EQ(M->edCueDiscInfo_DiscID->text(), QStringLiteral("1A2B3C04"));
  EXPECT_EQ(M->edCueDiscInfo_Comment->text(), QStringLiteral("Test rip"));
  EXPECT_EQ(M->lblCueDiscInfo_Tracks->text(), QStringLiteral("3"));
  EXPECT_EQ(M->lblCueDiscInfo_Duration->text(), QStringLiteral("00:00:20.00"));
  const QString info = M->lblCueAudioFileInfo->text();
  // The codec as the MediaInfo library names it.
  EXPECT_TRUE(info.startsWith(QStringLiteral("PCM / "))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral(" / Channels: 2 / 44100 Hz / Size: ")))
      << info.toStdString();

  // Caption, then title, performer, start, end, duration, audio file; every row checked.
  const char *expected[][6] = {
      {"1", "Opening", "Alpha", "00:00:00.000", "00:00:06.000", "00:00:06.000"},
      {"2", "Middle/Part", "Disc Artist", "00:00:07.493", "00:00:13.067", "00:00:05.574"},
      {"3", "Close", "Gamma", "00:00:13.067", "00:00:20.000", "00:00:06.933"}};
  ASSERT_EQ(M->lvCue->topLevelItemCount(), 3);
  for (int i = 0; i < 3; ++i) {
    for (int c = 0; c < 6; ++c)
      EXPECT_EQ(Row(i)->text(c), QLatin1String(expected[i][c])) << "row " << i << " column " << c;
    EXPECT_EQ(Row(i)->text(6), P(QStringLiteral("disc image.wav")));
    EXPECT_EQ(Row(i)->checkState(0), Qt::Checked);
  }
  EXPECT_EQ(M->lvCue->headerItem()->text(0), QStringLiteral(" No"));
  EXPECT_EQ(M->lvCue->headerItem()->text(6), QStringLiteral(" Audio file"));
  EXPECT_TRUE(Row(0)->font(1).bold());
  EXPECT_EQ(Row(0)->foreground(2).color(), QColor(0xCC, 0x00, 0x00));
  EXPECT_EQ(M->actConvert->text(), QStringLiteral("&Convert selected tracks..."));
  EXPECT_EQ(M->actConvert->toolTip(), QStringLiteral("Convert selected tracks..."));
  EXPECT_TRUE(M->actConvert->isEnabled());
  EXPECT_TRUE(M->actEditCueTrack->isEnabled());
  EXPECT_TRUE(M->btnCueFileNamesPreview->isEnabled());

  // The preview lists every row, checked or not, and never the playlist.
  Row(1)->setCheckState(0, Qt::Unchecked);
  PrepareRun();
  M->btnCueFileNamesPreview->click();
  ASSERT_EQ(dialogs->modalTexts.size(), 1);
  EXPECT_EQ(dialogs->modalTitles.value(0), QStringLiteral("File names"));
  QString names;
  for (const TExpectedTrack &t : kTracks)
    names += P(QStringLiteral("out/")) + QLatin1String(t.Name) + QStringLiteral("\r\n");
  // QPlainTextEdit keeps LF only.
  names.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  EXPECT_EQ(dialogs->modalTexts.value(0).toStdString(), names.toStdString());

  // Another sheet replaces everything; a bare name is looked up in the program's folder.
  M->OpenCue(QStringLiteral("no-such-sheet.cue"));
  WaitForProbes(M);
  EXPECT_EQ(M->lblCueFile->text(), ExeDir() + QStringLiteral("/no-such-sheet.cue"));
  EXPECT_EQ(M->lvCue->topLevelItemCount(), 0);
  EXPECT_EQ(M->edCueDiscInfo_Title->text(), QString());
  EXPECT_EQ(M->lblCueAudioFileInfo->text(), QString());
  EXPECT_FALSE(M->actConvert->isEnabled());
  EXPECT_FALSE(M->actEditCueTrack->isEnabled());
}

TEST_F(CueSheetPage, CheckedTracksBecomeTaggedMp3sAndAPlaylist) {
  if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
    GTEST_SKIP() << "ffprobe missing";
  M->AddToList(P(QStringLiteral("disc image.wav")));  // not touched by a CUE run
  M->OpenCue(sheet);
  WaitForProbes(M);
  PrepareRun();
  M->actConvert->trigger();

  EXPECT_EQ(M->LastRunExitStatus, 0);
  QStringList names;
  for (const TExpectedTrack &t : kTracks) names.append(QLatin1String(t.Name));
  EXPECT_EQ(Outputs(QStringLiteral("*.mp3")), names);
  for (const TExpectedTrack &t : kTracks) {
    const double s = ProbeSeconds(P(QStringLiteral("out/")) + QLatin1String(t.Name));
    EXPECT_NEAR(s, t.Seconds, 0.030) << t.Name;
  }

  // The playlist: named after the disc title, every output once, CR LF after each line.
  QByteArray m3u;
  for (const TExpectedTrack &t : kTracks)
    m3u += (P(QStringLiteral("out/")) + QLatin1String(t.Name)).toUtf8() + "\r\n";
  EXPECT_EQ(testsupport::ReadFile(P(QStringLiteral("out/Test_ Album.m3u"))), m3u);

  if (!testsupport::HaveMutagen()) GTEST_SKIP() << "/usr/bin/python3 has no mutagen";
  // The audio part of the arguments the run used (the TSSE frame).
  TEncodingParams ep;
  ::GetEncodingParams(M->GetEncoderControls(), ep);
  const QString paramsAudio = ep.ParamsAudio;
  for (int i = 0; i < 3; ++i) {
    const TExpectedTrack &t = kTracks[i];
    QStringList frames =
        testsupport::Id3FramesByMutagen(P(QStringLiteral("out/")) + QLatin1String(t.Name));
    // Last, the fingerprint of the settings the track was made with (16 hex digits).
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^TXXX=[0-9a-f]{16}$"))
                    .match(frames.takeLast())
                    .hasMatch());
    const QStringList expected{QStringLiteral("v2.3"),
                               QStringLiteral("TPE1=") + QString::fromUtf8(t.Performer),
                               QStringLiteral("TALB=Test: Album"),
                               QStringLiteral("TIT2=") + QString::fromUtf8(t.Title),
                               QStringLiteral("TCON="),
                               QStringLiteral("TYER=2001"),
                               QStringLiteral("TRCK=%1/3").arg(i + 1),
                               QStringLiteral("COMM=Test rip"),
                               QStringLiteral("TEXT=Writer"),
                               QStringLiteral("TENC=Velmora 1.0 - ") + HomePageUrl(),
                               QStringLiteral("TSSE=") + paramsAudio};
    EXPECT_EQ(frames, expected);
  }
}

TEST_F(CueSheetPage, EditedTrackChangesItsNameAndTrackNumber) {
  M->OpenCue(sheet);
  WaitForProbes(M);
  PrepareRun();
  M->lvCue->setCurrentItem(Row(1));
  M->actEditCueTrack->trigger();
  TFormCueTracks *E = FormCueTracks;
  ASSERT_TRUE(E->isVisible());
  EXPECT_EQ(E->edTrackNo->text(), QStringLiteral("2"));
  EXPECT_EQ(E->edTitle->text(), QStringLiteral("Middle/Part"));
  EXPECT_EQ(E->edStartPos->text(), QStringLiteral("00:00:07.493"));
  EXPECT_EQ(E->edDuration->text(), QStringLiteral("00:00:05.574"));
  EXPECT_TRUE(E->actPrev->isEnabled());
  EXPECT_TRUE(E->actNext->isEnabled());

  // The window follows the list: ">" on the last row is disabled, "<" goes back.
  E->actNext->trigger();
  EXPECT_EQ(E->SelectedItemIndex(), 2);
  EXPECT_EQ(E->edTitle->text(), QStringLiteral("Close"));
  EXPECT_FALSE(E->actNext->isEnabled());
  E->actPrev->trigger();
  EXPECT_EQ(E->edTrackNo->text(), QStringLiteral("2"));

  E->edTrackNo->setText(QStringLiteral("7"));
  E->edTitle->setText(QStringLiteral("Renamed"));
  E->actSave->trigger();
  EXPECT_EQ(Row(1)->text(0), QStringLiteral("7"));
  EXPECT_EQ(Row(1)->text(1), QStringLiteral("Renamed"));
  EXPECT_EQ(Row(1)->text(4), QStringLiteral("00:00:13.067"));  // End is not touched
  E->actF6->trigger();
  EXPECT_FALSE(E->isVisible());

  Row(0)->setCheckState(0, Qt::Unchecked);
  Row(2)->setCheckState(0, Qt::Unchecked);
  M->actConvert->trigger();
  EXPECT_EQ(Outputs(QStringLiteral("*.mp3")),
            QStringList{QStringLiteral("07. Disc Artist - Renamed.mp3")});
  if (!testsupport::HaveMutagen()) GTEST_SKIP() << "/usr/bin/python3 has no mutagen";
  const QStringList frames =
      testsupport::Id3FramesByMutagen(P(QStringLiteral("out/07. Disc Artist - Renamed.mp3")));
  EXPECT_TRUE(frames.contains(QStringLiteral("TRCK=7/3"))) << frames.join(u' ').toStdString();
  EXPECT_TRUE(frames.contains(QStringLiteral("TIT2=Renamed")));
}

TEST_F(CueSheetPage, PlaylistAfterAbortAndWithWavOutput) {
  M->OpenCue(sheet);
  WaitForProbes(M);
  PrepareRun();
  AppParams.ParallelConversions = 1;
  // The second track runs at the pace of its audio, so it can be aborted while it writes.
  AppParams.ffmpeg =
      testsupport::StandInFFmpeg(tmp.path(), QStringLiteral("slow-second-track"),
                                 QStringLiteral("slow = ['-re'] if '00:00:07.493' in args else []\n"
                                                "os.execv(ffmpeg, [ffmpeg] + slow + args[:-1] + "
                                                "['-flush_packets', '1', args[-1]])"));
  // Abort during the second track: the first one is in the playlist, the aborted one not.
  // A click in the track list during the run leaves the actions locked.
  bool unlocked = false;
  bool aborted = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    M->InitControls();
    unlocked = unlocked || M->actOpenCue->isEnabled() || M->actConvert->isEnabled();
    for (const QFileInfo &f :
         QDir(P(QStringLiteral("out")))
             .entryInfoList({QStringLiteral(".02.*")}, QDir::Files | QDir::Hidden))
      if (f.size() > 0 && !aborted) {
        aborted = true;
        FormProgress->actAbortExecute();
      }
  });
  poll.start(20);
  M->actConvert->trigger();
  poll.stop();
  EXPECT_TRUE(aborted);
  EXPECT_FALSE(unlocked);
  EXPECT_TRUE(M->actOpenCue->isEnabled());
  EXPECT_EQ(M->LastRunExitStatus, 1);
  EXPECT_EQ(Outputs(QStringLiteral("*.mp3")), QStringList{QLatin1String(kTracks[0].Name)});
  EXPECT_EQ(testsupport::HiddenFiles(P(QStringLiteral("out"))), QStringList());
  const QByteArray playlist =
      (P(QStringLiteral("out/")) + QLatin1String(kTracks[0].Name)).toUtf8() + "\r\n";
  EXPECT_EQ(testsupport::ReadFile(P(QStringLiteral("out/Test_ Album.m3u"))), playlist);
  AppParams.ffmpeg = testsupport::FFmpeg();

  // Again with "Skip file": the first track and the good playlist are kept byte for byte.
  const QByteArray first =
      testsupport::ReadFile(P(QStringLiteral("out/")) + QLatin1String(kTracks[0].Name));
  M->cbOutputExists->setCurrentIndex(2);
  M->actConvert->trigger();
  EXPECT_EQ(testsupport::ReadFile(P(QStringLiteral("out/")) + QLatin1String(kTracks[0].Name)),
            first);
  EXPECT_EQ(testsupport::ReadFile(P(QStringLiteral("out/Test_ Album.m3u"))), playlist);
  EXPECT_EQ(Outputs(QStringLiteral("*.mp3")).size(), 3);
  EXPECT_EQ(Outputs(QStringLiteral("*.m3u")).size(), 1);

  // WAV: no tags, and an empty playlist named "playlist" when the disc title is empty. This run
  // follows the aborted one at once: the abort must not reach into it. A control character in
  // the title is replaced like the characters file names cannot hold.
  M->cbOutputExists->setCurrentIndex(0);
  M->edCueDiscInfo_Title->setText(QStringLiteral("disc") + QChar(0) + QStringLiteral("x"));
  M->cbOutputFormat->setCurrentIndex(1);
  M->actConvert->trigger();
  EXPECT_EQ(Outputs(QStringLiteral("*.wav")).size(), 3);
  EXPECT_TRUE(
      testsupport::ReadFile(P(QStringLiteral("out/01. Alpha - Opening.wav"))).startsWith("RIFF"));
  EXPECT_TRUE(QFileInfo::exists(P(QStringLiteral("out/disc_x.m3u"))));
  EXPECT_EQ(QFileInfo(P(QStringLiteral("out/disc_x.m3u"))).size(), 0);
  M->edCueDiscInfo_Title->clear();
  M->cbOutputExists->setCurrentIndex(1);  // overwrite
  M->actConvert->trigger();
  EXPECT_TRUE(QFileInfo::exists(P(QStringLiteral("out/playlist.m3u"))));
  EXPECT_EQ(QFileInfo(P(QStringLiteral("out/playlist.m3u"))).size(), 0);

  // Without the option no playlist is written.
  QFile::remove(P(QStringLiteral("out/playlist.m3u")));
  M->chCueSaveM3u->setChecked(false);
  M->actConvert->trigger();
  EXPECT_FALSE(QFileInfo::exists(P(QStringLiteral("out/playlist.m3u"))));
}

// Track 2's INDEX 01 cannot be a time: the row is marked, and converting fails it alone with
// the reason while the other tracks convert.
TEST_F(CueSheetPage, UnusableTrackIsMarkedAndFailsAloneWithItsReason) {
  ASSERT_TRUE(testsupport::WriteFile(
      sheet, QByteArray(kSheet).replace("INDEX 01 00:07:37", "INDEX 01 00:99:37")));
  M->OpenCue(sheet);
  WaitForProbes(M);
  ASSERT_EQ(M->lvCue->topLevelItemCount(), 3);
  const QString reason = M->CueTracks->Track(1).ProblemText();
  EXPECT_EQ(reason.toStdString(),
            "Track 2: \"INDEX 01 00:99:37\" is not a valid time (mm:ss:ff in whole numbers, "
            "seconds below 60, frames below 75).");
  EXPECT_FALSE(Row(1)->icon(1).isNull());
  EXPECT_EQ(Row(1)->toolTip(1), reason);
  EXPECT_EQ(Row(1)->text(3), QString());  // no start
  for (int i : {0, 2}) {
    EXPECT_TRUE(M->CueTracks->Track(i).ProblemText().isEmpty());
    EXPECT_TRUE(Row(i)->icon(1).isNull());
  }
  // Track 1 ends at track 2's pregap, which is still a valid time.
  EXPECT_EQ(Row(0)->text(5), QStringLiteral("00:00:06.000"));

  PrepareRun();
  M->actConvert->trigger();
  EXPECT_EQ(M->LastRunExitStatus, 1);
  EXPECT_EQ(Outputs(QStringLiteral("*.mp3")),
            (QStringList{QLatin1String(kTracks[0].Name), QLatin1String(kTracks[2].Name)}));
  EXPECT_EQ(FormErrors->LogLines().filter(QStringLiteral("Error # ")).size(), 1);
  const QStringList log = FormErrors->LogLines();
  // The entry leads with the reason as the row's status says it.
  EXPECT_TRUE(log.contains(QStringLiteral("Error: ") + reason.chopped(1)))
      << log.join(u'\n').toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("Input file: ") + P(QStringLiteral("disc image.wav"))))
      << log.join(u'\n').toStdString();
  // The playlist lists what was made.
  EXPECT_EQ(testsupport::ReadFile(P(QStringLiteral("out/Test_ Album.m3u"))).count("\r\n"), 2);

  // A start and length typed in the track editor take the sheet's place: the mark goes and
  // the track converts.
  M->lvCue->setCurrentItem(Row(1));
  M->actEditCueTrack->trigger();
  FormCueTracks->edStartPos->setText(QStringLiteral("00:00:07.493"));
  FormCueTracks->edDuration->setText(QStringLiteral("00:00:05.574"));
  FormCueTracks->actSave->trigger();
  FormCueTracks->close();
  EXPECT_TRUE(M->CueTracks->Track(1).ProblemText().isEmpty());
  EXPECT_TRUE(Row(1)->icon(1).isNull());
  Row(0)->setCheckState(0, Qt::Unchecked);
  Row(2)->setCheckState(0, Qt::Unchecked);
  M->actConvert->trigger();
  EXPECT_EQ(M->LastRunExitStatus, 0);
  EXPECT_TRUE(Outputs(QStringLiteral("*.mp3")).contains(QLatin1String(kTracks[1].Name)));
}

// A short cp1251 sheet the detector takes for Windows-1252: choosing Windows-1251 reads it
// again, the check marks stay, and the choice holds for the next sheet of the session.
TEST_F(CueSheetPage, TextEncodingBoxReadsTheSheetAgain) {
  const QString russian = QString::fromUtf8(
      "PERFORMER \"ДДТ\"\r\nTITLE \"Я\"\r\nFILE \"disc image.wav\" WAVE\r\n"
      "  TRACK 01 AUDIO\r\n    TITLE \"Всё\"\r\n    INDEX 01 00:00:00\r\n"
      "  TRACK 02 AUDIO\r\n    TITLE \"Ёж\"\r\n    INDEX 01 00:10:00\r\n");
  ASSERT_TRUE(testsupport::WriteFile(sheet, testsupport::EncodeText(russian, "CP1251")));
  EXPECT_EQ(M->cbCueEncoding->currentText(), QStringLiteral("Automatic"));
  M->OpenCue(sheet);
  WaitForProbes(M);
  ASSERT_EQ(M->lvCue->topLevelItemCount(), 2);
  EXPECT_NE(M->edCueDiscInfo_Title->text(), QString::fromUtf8("Я"));
  Row(1)->setCheckState(0, Qt::Unchecked);

  const int cp1251 = M->cbCueEncoding->findText(QStringLiteral("Windows-1251"));
  ASSERT_GT(cp1251, 0);
  M->cbCueEncoding->setCurrentIndex(cp1251);
  WaitForProbes(M);
  EXPECT_EQ(M->edCueDiscInfo_Performer->text(), QString::fromUtf8("ДДТ"));
  EXPECT_EQ(M->edCueDiscInfo_Title->text(), QString::fromUtf8("Я"));
  ASSERT_EQ(M->lvCue->topLevelItemCount(), 2);
  EXPECT_EQ(Row(0)->text(1), QString::fromUtf8("Всё"));
  EXPECT_EQ(Row(1)->text(1), QString::fromUtf8("Ёж"));
  EXPECT_EQ(Row(0)->checkState(0), Qt::Checked);
  EXPECT_EQ(Row(1)->checkState(0), Qt::Unchecked);

  const QString other = P(QStringLiteral("other.cue"));
  ASSERT_TRUE(testsupport::WriteFile(
      other, testsupport::EncodeText(QString::fromUtf8("PERFORMER \"Би-2\"\r\nTITLE \"Всё\"\r\n"
                                                       "TRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n"),
                                     "CP1251")));
  M->OpenCue(other);
  WaitForProbes(M);
  EXPECT_EQ(M->cbCueEncoding->currentIndex(), cp1251);
  EXPECT_EQ(M->edCueDiscInfo_Performer->text(), QString::fromUtf8("Би-2"));
  // Back to the detection.
  M->cbCueEncoding->setCurrentIndex(0);
  WaitForProbes(M);
  EXPECT_NE(M->edCueDiscInfo_Performer->text(), QString::fromUtf8("Би-2"));
}

// A FLAC image that carries its sheet opens from the open dialog and by a drop on the CUE
// page; dropped on the Files page it is handled as before. An audio file without a sheet says
// so.
TEST_F(CueSheetPage, ImageWithItsSheetOpensFromTheDialogAndByDrop) {
  const QString flac = P(QStringLiteral("image.flac"));
  ASSERT_TRUE(testsupport::MakeSine(
      flac, 20.0,
      {QStringLiteral("-metadata"), QStringLiteral("CUESHEET=") + QString::fromUtf8(kSheet)}));
  M->pcMain->setCurrentWidget(M->tsFiles);
  dialogs->openAnswer = {flac};
  M->actOpenCue->trigger();
  WaitForProbes(M);
  EXPECT_TRUE(M->IsCue());
  EXPECT_EQ(M->lblCueFile->text(), flac);
  EXPECT_EQ(M->edCueDiscInfo_AudioFile->text(), flac);
  EXPECT_EQ(M->lblCueAudioFileNote->text(),
            QStringLiteral("The CUE sheet is the one stored in this audio file."));
  EXPECT_FALSE(M->lblCueAudioFileNote->isHidden());
  ASSERT_EQ(M->lvCue->topLevelItemCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Row(i)->text(6), flac);
  EXPECT_EQ(Row(2)->text(4), QStringLiteral("00:00:20.000"));

  M->OpenCue(sheet);
  WaitForProbes(M);
  EXPECT_TRUE(M->lblCueAudioFileNote->isHidden());
  M->pcMain->setCurrentWidget(M->tsFiles);
  M->DropFiles({flac});
  EXPECT_EQ(M->lblCueFile->text(), sheet);
  EXPECT_FALSE(M->IsCue());
  M->pcMain->setCurrentWidget(M->tsCUE);
  M->DropFiles({flac});
  WaitForProbes(M);
  EXPECT_TRUE(M->IsCue());
  EXPECT_EQ(M->lblCueFile->text(), flac);
  EXPECT_EQ(M->lvCue->topLevelItemCount(), 3);

  const QString plain = P(QStringLiteral("plain.flac"));
  ASSERT_TRUE(testsupport::MakeSine(plain, 1.0));
  dialogs->messages.clear();
  M->OpenCue(plain);
  WaitForProbes(M);
  EXPECT_EQ(dialogs->messages, QStringList{plain + QStringLiteral(" holds no CUE sheet.")});
  EXPECT_EQ(M->lvCue->topLevelItemCount(), 0);
}

// The sheet names "disc image.wav"; "disc image.flac" lies beside it and is taken.
TEST_F(CueSheetPage, MissingImageIsReplacedAndThePageSaysSo) {
  ASSERT_TRUE(QFile::remove(P(QStringLiteral("disc image.wav"))));
  const QString flac = P(QStringLiteral("disc image.flac"));
  ASSERT_TRUE(testsupport::MakeSine(flac, 20.0));
  M->OpenCue(sheet);
  WaitForProbes(M);
  EXPECT_EQ(M->edCueDiscInfo_AudioFile->text(), flac);
  EXPECT_EQ(M->lblCueAudioFileNote->text(),
            QStringLiteral("\"disc image.wav\" does not exist: \"disc image.flac\" is used in its "
                           "place."));
  EXPECT_FALSE(M->lblCueAudioFileNote->isHidden());
  ASSERT_EQ(M->lvCue->topLevelItemCount(), 3);
  EXPECT_EQ(Row(2)->text(6), flac);
  EXPECT_EQ(Row(2)->text(5), QStringLiteral("00:00:06.933"));
}

// The unattended split, run as its own process without a display.
TEST(CueSheetCommandLine, SplitsADiscImageUnattended) {
  QTemporaryDir tmp;
  auto P = [&](const QString &n) -> QString { return tmp.path() + QLatin1Char('/') + n; };
  ASSERT_TRUE(testsupport::MakeSine(P(QStringLiteral("disc image.wav")), 20.0,
                                    {QStringLiteral("-f"), QStringLiteral("wav")}));
  ASSERT_TRUE(testsupport::WriteFile(P(QStringLiteral("album.cue")), QByteArray(kSheet)));
  QString err;
  EXPECT_EQ(RunVelmoraHeadless(
                {QStringLiteral("-AUTOCONVERT"), QStringLiteral("-AUTOCLOSE"),
                 QStringLiteral("-SILENT=2"), QStringLiteral("-OUTDIR=") + P(QStringLiteral("out")),
                 QStringLiteral("album.cue")},
                tmp.path(), &err),
            0)
      << err.toStdString();
  const QStringList mp3 =
      QDir(P(QStringLiteral("out"))).entryList({QStringLiteral("*.mp3")}, QDir::Files, QDir::Name);
  EXPECT_EQ(mp3,
            (QStringList{QStringLiteral("01. Opening.mp3"), QStringLiteral("02. Middle_Part.mp3"),
                         QStringLiteral("03. Close.mp3")}));
  const QByteArray m3u = testsupport::ReadFile(P(QStringLiteral("out/Test_ Album.m3u")));
  EXPECT_EQ(m3u.count("\r\n"), 3) << m3u.toStdString();
}

namespace {

// Three tracks in 7 s, so that the 7.65 s APE fixture holds them too.
const QString kShortSheet = QStringLiteral(
    "TITLE \"Short\"\r\nFILE \"CDImage.wav\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n    TITLE \"Opening\"\r\n    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n    TITLE \"Middle\"\r\n    INDEX 00 00:02:00\r\n"
    "    INDEX 01 00:02:37\r\n"
    "  TRACK 03 AUDIO\r\n    TITLE \"Close\"\r\n    INDEX 01 00:05:00\r\n");

// Splits the image the arguments name, unattended into `out`: the three tracks of kShortSheet,
// track 3 `last` seconds long.
void ExpectShortSheetSplit(const QString &what, const QStringList &args, const QString &out,
                           const QString &workDir, double last) {
  QString err;
  EXPECT_EQ(RunVelmoraHeadless(
                QStringList{QStringLiteral("-AUTOCONVERT"), QStringLiteral("-AUTOCLOSE"),
                            QStringLiteral("-SILENT=2"), QStringLiteral("-OUTDIR=") + out} +
                    args,
                workDir, &err),
            0)
      << what.toStdString() << ": " << err.toStdString();
  const QStringList mp3 = QDir(out).entryList({QStringLiteral("*.mp3")}, QDir::Files, QDir::Name);
  EXPECT_EQ(mp3, (QStringList{QStringLiteral("01. Opening.mp3"), QStringLiteral("02. Middle.mp3"),
                              QStringLiteral("03. Close.mp3")}))
      << what.toStdString();
  const double lengths[] = {2.0, 5.0 - 2.493, last};
  for (int i = 0; i < mp3.size() && i < 3; ++i)
    EXPECT_NEAR(ProbeSeconds(out + QLatin1Char('/') + mp3.at(i)), lengths[i], 0.03)
        << what.toStdString() << " " << mp3.at(i).toStdString();
}

}  // namespace

// An image that carries its sheet, named with -CUE, and a sheet whose FILE names an image
// that was compressed afterwards, split unattended into the sheet's tracks.
TEST(CueSheetCommandLine, EmbeddedAndMisnamedImagesSplitUnattended) {
  if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
    GTEST_SKIP() << "ffprobe missing";
  QTemporaryDir tmp;
  auto P = [&](const QString &n) -> QString { return tmp.path() + QLatin1Char('/') + n; };
  ASSERT_TRUE(testsupport::MakeSine(
      P(QStringLiteral("flac/image.flac")), 7.0,
      {QStringLiteral("-metadata"), QStringLiteral("CUESHEET=") + kShortSheet}));
  ASSERT_TRUE(testsupport::MakeSine(P(QStringLiteral("misnamed/CDImage.flac")), 7.0));
  ASSERT_TRUE(
      testsupport::WriteFile(P(QStringLiteral("misnamed/album.cue")), kShortSheet.toUtf8()));
  ExpectShortSheetSplit(QStringLiteral("FLAC with -CUE"),
                        {QStringLiteral("-CUE"), P(QStringLiteral("flac/image.flac"))},
                        P(QStringLiteral("out0")), tmp.path(), 2.0);
  ExpectShortSheetSplit(QStringLiteral("misnamed image"), {P(QStringLiteral("misnamed/album.cue"))},
                        P(QStringLiteral("out1")), tmp.path(), 2.0);
}

// A real APE image that carries its sheet, with -CUE after it.
TEST(CueSheetCommandLine, RealApeImageWithItsSheetSplitsUnattended) {
  if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
    GTEST_SKIP() << "ffprobe missing";
  const QString fixture = testsupport::Fixture(QStringLiteral("ape/atl_v394.ape"));
  if (fixture.isEmpty() || !testsupport::HaveMutagen())
    GTEST_SKIP() << "APE fixture or mutagen missing";
  QTemporaryDir tmp;
  const QString ape = tmp.filePath(QStringLiteral("image.ape"));
  ASSERT_TRUE(QFile::copy(fixture, ape));
  QFile::setPermissions(ape, QFile::ReadOwner | QFile::WriteOwner);
  ASSERT_TRUE(testsupport::WriteApeTagByMutagen(ape, {QStringLiteral("Cuesheet"), kShortSheet}));
  ExpectShortSheetSplit(QStringLiteral("APE with -CUE after it"), {ape, QStringLiteral("-cue")},
                        tmp.filePath(QStringLiteral("out")), tmp.path(), 2.653);
}

// The Gaps box and the hidden-track box work the cuts out again in place: the rows keep
// their check marks, the row of track 0 comes and goes; both are remembered in the settings
// file. Track 0 is named and tagged like the others.
TEST_F(CueSheetPage, GapsAndHiddenTrackChangeTheCutsAndAreRemembered) {
  const QByteArray lateStart = QByteArray(kSheet).replace("INDEX 01 00:00:00", "INDEX 01 00:01:00");
  ASSERT_TRUE(testsupport::WriteFile(sheet, lateStart));
  M->OpenCue(sheet);
  WaitForProbes(M);
  ASSERT_EQ(M->lvCue->topLevelItemCount(), 3);
  Row(2)->setCheckState(0, Qt::Unchecked);
  auto times = [&](int row) {  // start, end
    return std::pair{Row(row)->text(3), Row(row)->text(4)};
  };
  EXPECT_EQ(times(0), std::pair(QStringLiteral("00:00:01.000"), QStringLiteral("00:00:06.000")));
  EXPECT_EQ(times(1).first, QStringLiteral("00:00:07.493"));

  M->cbCueGaps->setCurrentIndex(static_cast<int>(TCueGaps::AppendToPrevious));
  EXPECT_EQ(times(0).second, QStringLiteral("00:00:07.493"));
  EXPECT_EQ(times(1).first, QStringLiteral("00:00:07.493"));
  M->cbCueGaps->setCurrentIndex(static_cast<int>(TCueGaps::StartOfTrack));
  EXPECT_EQ(times(0).second, QStringLiteral("00:00:06.000"));
  EXPECT_EQ(times(1).first, QStringLiteral("00:00:06.000"));
  EXPECT_EQ(Row(2)->checkState(0), Qt::Unchecked);

  M->chCueHiddenTrack->setChecked(true);
  ASSERT_EQ(M->lvCue->topLevelItemCount(), 4);
  EXPECT_EQ(Row(0)->text(0), QStringLiteral("0"));
  EXPECT_EQ(Row(0)->text(1), QStringLiteral("Hidden track"));
  EXPECT_EQ(times(0), std::pair(QStringLiteral("00:00:00.000"), QStringLiteral("00:00:01.000")));
  EXPECT_EQ(times(1).first, QStringLiteral("00:00:01.000"));
  EXPECT_EQ(Row(3)->checkState(0), Qt::Unchecked);

  const QString iniBefore = AppParams.IniName;
  AppParams.IniName = P(QStringLiteral("Velmora.ini"));
  M->SaveSettingsToIni();
  const TMainSettings saved =
      ReadMainSettings(TIniFile(AppParams.IniName), TMainSettings{}, QSize(1920, 1080), tmp.path());
  AppParams.IniName = iniBefore;
  EXPECT_EQ(saved.CueGaps, static_cast<int>(TCueGaps::StartOfTrack));
  EXPECT_TRUE(saved.CueHiddenTrack);

  // Only track 0 converted: its name and tag carry number 0.
  for (int i = 1; i < 4; ++i) Row(i)->setCheckState(0, Qt::Unchecked);
  PrepareRun();
  M->actConvert->trigger();
  EXPECT_EQ(M->LastRunExitStatus, 0);
  const QString name = QStringLiteral("00. Disc Artist - Hidden track.mp3");
  EXPECT_EQ(Outputs(QStringLiteral("*.mp3")), QStringList{name});
  EXPECT_NEAR(ProbeSeconds(P(QStringLiteral("out/")) + name), 1.0, 0.030);
  if (testsupport::HaveMutagen())
    EXPECT_TRUE(testsupport::Id3FramesByMutagen(P(QStringLiteral("out/")) + name)
                    .contains(QStringLiteral("TRCK=0/3")));

  M->chCueHiddenTrack->setChecked(false);
  EXPECT_EQ(M->lvCue->topLevelItemCount(), 3);
  EXPECT_EQ(Row(0)->text(0), QStringLiteral("1"));
  M->cbCueGaps->setCurrentIndex(0);
}

// A track whose output cannot be put in place (a folder stands under its name) fails; the
// status column tells it apart from the tracks that were written.
TEST_F(CueSheetPage, StatusColumnShowsWrittenAndFailedTracks) {
  M->OpenCue(sheet);
  WaitForProbes(M);
  ASSERT_EQ(M->lvCue->topLevelItemCount(), 3);
  EXPECT_EQ(M->lvCue->headerItem()->text(kCueStatusColumn), QStringLiteral(" Status"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Row(i)->text(kCueStatusColumn), QStringLiteral("Ready"));
  PrepareRun();
  M->cbOutputExists->setCurrentIndex(1);  // overwrite: the folder is not renamed around
  ASSERT_TRUE(QDir().mkpath(P(QStringLiteral("out/")) + QLatin1String(kTracks[1].Name)));
  M->actConvert->trigger();

  EXPECT_EQ(M->LastRunExitStatus, 1);
  EXPECT_EQ(FormErrors->LogLines().filter(QStringLiteral("Error # ")).size(), 1);
  EXPECT_TRUE(QFileInfo(P(QStringLiteral("out/")) + QLatin1String(kTracks[0].Name)).isFile());
  EXPECT_TRUE(QFileInfo(P(QStringLiteral("out/")) + QLatin1String(kTracks[1].Name)).isDir());
  auto color = [](TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
  const QColor ok = color(AppParams.ColorOK), error = color(AppParams.ColorError);
  for (int i : {0, 2}) {
    EXPECT_EQ(Row(i)->text(kCueStatusColumn), QStringLiteral("Done, verified")) << i;
    EXPECT_EQ(Row(i)->foreground(kCueStatusColumn).color(), ok) << i;
  }
  EXPECT_TRUE(Row(1)->text(kCueStatusColumn).startsWith(QStringLiteral("Error")))
      << Row(1)->text(kCueStatusColumn).toStdString();
  EXPECT_EQ(Row(1)->foreground(kCueStatusColumn).color(), error);
  // The other columns keep the sheet's texts.
  EXPECT_EQ(Row(1)->text(1), QStringLiteral("Middle/Part"));
  EXPECT_EQ(Row(1)->text(6), P(QStringLiteral("disc image.wav")));
}

// A sheet whose audio file is nowhere says so on the audio line, in red, as it opens.
TEST_F(CueSheetPage, MissingAudioFileIsShownInRedAtOnce) {
  ASSERT_TRUE(QFile::remove(P(QStringLiteral("disc image.wav"))));
  M->OpenCue(sheet);
  WaitForProbes(M);
  const QString wav = P(QStringLiteral("disc image.wav"));
  EXPECT_EQ(M->lblCueAudioFileInfo->text(),
            QStringLiteral("The audio file \"") + wav + QStringLiteral("\" does not exist."));
  EXPECT_EQ(M->lblCueAudioFileInfo->palette().color(QPalette::WindowText), QColor(0xCC, 0, 0));
  // The next sheet, whose file is there, is grey again.
  ASSERT_TRUE(testsupport::MakeSine(wav, 20.0, {QStringLiteral("-f"), QStringLiteral("wav")}));
  M->OpenCue(sheet);
  WaitForProbes(M);
  EXPECT_TRUE(M->lblCueAudioFileInfo->text().contains(QStringLiteral("Channels: 2")));
  EXPECT_NE(M->lblCueAudioFileInfo->palette().color(QPalette::WindowText), QColor(0xCC, 0, 0));
}

// Moving to another track or leaving with Esc asks about unsaved edits; Enter saves.
TEST_F(CueSheetPage, TrackEditorAsksBeforeEditsAreLost) {
  M->OpenCue(sheet);
  WaitForProbes(M);
  M->lvCue->setCurrentItem(Row(0));
  M->actEditCueTrack->trigger();
  ASSERT_TRUE(FormCueTracks->isVisible());

  // Moving on without edits asks nothing.
  FormCueTracks->actNext->trigger();
  EXPECT_TRUE(dialogs->messages.isEmpty());
  EXPECT_EQ(FormCueTracks->edTitle->text(), QStringLiteral("Middle/Part"));

  // Yes saves the edit into the row that was left, not into the new one.
  FormCueTracks->edTitle->setText(QStringLiteral("Middle Edited"));
  dialogs->messageAnswers = {QMessageBox::Yes};
  FormCueTracks->actNext->trigger();
  ASSERT_EQ(dialogs->messages.size(), 1);
  EXPECT_EQ(dialogs->messages.value(0),
            QStringLiteral("Track 2 has changes that are not saved. Save them?"));
  EXPECT_EQ(Row(1)->text(1), QStringLiteral("Middle Edited"));
  EXPECT_EQ(Row(2)->text(1), QStringLiteral("Close"));
  EXPECT_EQ(FormCueTracks->edTitle->text(), QStringLiteral("Close"));

  // No gives the edit up; a click in the list asks as well.
  FormCueTracks->edPerformer->setText(QStringLiteral("Nobody"));
  dialogs->messageAnswers = {QMessageBox::No};
  M->lvCue->setCurrentItem(Row(0));
  EXPECT_EQ(dialogs->messages.size(), 2);
  EXPECT_EQ(Row(2)->text(2), QStringLiteral("Gamma"));
  EXPECT_EQ(FormCueTracks->edTitle->text(), QStringLiteral("Opening"));

  // Esc: Cancel keeps the window and the edit, Yes saves and closes.
  FormCueTracks->edStartPos->setText(QStringLiteral("00:00:00.500"));
  dialogs->messageAnswers = {QMessageBox::Cancel};
  FormCueTracks->actEsc->trigger();
  EXPECT_TRUE(FormCueTracks->isVisible());
  EXPECT_EQ(FormCueTracks->edStartPos->text(), QStringLiteral("00:00:00.500"));
  dialogs->messageAnswers = {QMessageBox::Yes};
  FormCueTracks->actEsc->trigger();
  EXPECT_FALSE(FormCueTracks->isVisible());
  EXPECT_EQ(dialogs->messages.size(), 4);
  EXPECT_EQ(Row(0)->text(3), QStringLiteral("00:00:00.500"));

  // Enter in a text box saves at once; leaving then asks nothing.
  M->actEditCueTrack->trigger();
  QApplication::setActiveWindow(FormCueTracks);
  FormCueTracks->edTitle->setFocus();
  FormCueTracks->edTitle->setText(QStringLiteral("Opening Saved"));
  QTest::keyClick(FormCueTracks->edTitle, Qt::Key_Return);
  EXPECT_EQ(Row(0)->text(1), QStringLiteral("Opening Saved"));
  FormCueTracks->actEsc->trigger();
  EXPECT_EQ(dialogs->messages.size(), 4);
  EXPECT_FALSE(FormCueTracks->isVisible());
}

// At the window's starting size every column of the track list is in view, the check last,
// and the mask list shows its longest mask whole.
TEST_F(CueSheetPage, TrackListAndMaskListFitTheStartingWindow) {
  M->resize(M->StartSize());
  M->show();
  M->OpenCue(sheet);
  WaitForProbes(M);
  QApplication::processEvents();
  QHeaderView *h = M->lvCue->header();
  EXPECT_EQ(h->count(), kCueCheckColumn + 1);
  EXPECT_LE(h->sectionPosition(kCueCheckColumn) + h->sectionSize(kCueCheckColumn),
            M->lvCue->viewport()->width());
  for (int c = 0; c <= kCueCheckColumn; ++c) EXPECT_GE(h->sectionSize(c), 24) << c;
  // The titles and performers of the sheet are shown whole.
  const QFontMetrics fm = M->lvCue->fontMetrics();
  EXPECT_GT(h->sectionSize(1), fm.horizontalAdvance(QStringLiteral("Opening")) + 8);
  EXPECT_GT(h->sectionSize(2), fm.horizontalAdvance(QStringLiteral("Disc Artist")) + 8);
  // Narrower than its columns need, the list keeps room for a title of six characters and
  // scrolls sideways instead.
  M->lvCue->setFixedWidth(300);
  QApplication::processEvents();
  EXPECT_GE(h->sectionSize(1), 6 * fm.averageCharWidth());
  EXPECT_GT(M->lvCue->horizontalScrollBar()->maximum(), 0);
  M->lvCue->setMinimumWidth(0);
  M->lvCue->setMaximumWidth(QWIDGETSIZE_MAX);
  int longest = 0;
  for (int i = 0; i < M->cbCueFileMask->count(); ++i)
    longest = std::max(longest, M->cbCueFileMask->view()->fontMetrics().horizontalAdvance(
                                    M->cbCueFileMask->itemText(i)));
  EXPECT_GT(M->cbCueFileMask->view()->minimumWidth(), longest);
}

// The proof of a split shows in the list: "Done, verified" in the Status column, and in the
// Check column what the rip log beside the sheet says of each track; the error log keeps the
// log's note. A run without the proof leaves both empty of it. The choices are remembered.
TEST_F(CueSheetPage, ProofShowsInTheStatusAndCheckColumns) {
  M->OpenCue(sheet);
  ASSERT_EQ(M->lvCue->topLevelItemCount(), 3);
  EXPECT_TRUE(M->chCueVerify->isChecked());
  EXPECT_FALSE(M->chCueAccurateRip->isChecked());
  EXPECT_FALSE(M->chCueStopOnMismatch->isChecked());
  EXPECT_EQ(M->lvCue->headerItem()->text(kCueCheckColumn), QStringLiteral(" Check"));

  // An EAC log of the disc (UTF-8) whose copy CRC of track 2 is not the image's.
  QList<TPcmRange> ranges;
  ASSERT_TRUE(DiscTrackRanges(M->CueTracks->Sheet(), TCueGaps::AppendToPrevious, ranges));
  TPcmChecksumJob job(GetFFmpegExe(AppParams));
  QSignalSpy done(&job, &TPcmChecksumJob::finished);
  ASSERT_TRUE(job.Start(P(QStringLiteral("disc image.wav")), ranges));
  ASSERT_TRUE(done.wait(60000));
  QString log = QStringLiteral(
      "Exact Audio Copy V1.0 beta 3 from 29. August 2011\r\n\r\n"
      "EAC extraction logfile from 2. March 2015, 20:15\r\n\r\n"
      "Gap handling                                : Appended to previous track\r\n\r\n");
  for (int i = 0; i < 3; ++i)
    log += QStringLiteral("Track %1\r\n\r\n     Copy CRC %2\r\n     Copy OK\r\n\r\n")
               .arg(i + 1, 2)
               .arg(job.Result().Ranges.at(i).Crc ^ (i == 1 ? 1u : 0u), 8, 16, QLatin1Char('0'));
  ASSERT_TRUE(testsupport::WriteFile(P(QStringLiteral("album.log")), log.toUtf8()));

  PrepareRun();
  M->actConvert->trigger();
  EXPECT_EQ(M->LastRunExitStatus, 0);
  const QString matches = QStringLiteral("matches the rip log");
  const QString differs = QStringLiteral("differs from the rip log (image damaged or changed)");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Row(i)->text(kCueStatusColumn), QStringLiteral("Done, verified")) << i;
    EXPECT_EQ(Row(i)->text(kCueCheckColumn), i == 1 ? differs : matches) << i;
  }
  EXPECT_TRUE(FormErrors->LogLines().contains(QStringLiteral("Track 2: ") + differs))
      << FormErrors->LogLines().join(u'\n').toStdString();

  M->chCueVerify->setChecked(false);
  EXPECT_FALSE(M->chCueAccurateRip->isEnabled());
  QDir(P(QStringLiteral("out"))).removeRecursively();
  M->actConvert->trigger();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Row(i)->text(kCueStatusColumn), QStringLiteral("Done")) << i;
    EXPECT_EQ(Row(i)->text(kCueCheckColumn), QString()) << i;
  }

  M->chCueStopOnMismatch->setChecked(true);
  const QString iniBefore = AppParams.IniName;
  AppParams.IniName = P(QStringLiteral("Velmora.ini"));
  M->SaveSettingsToIni();
  const TMainSettings saved =
      ReadMainSettings(TIniFile(AppParams.IniName), TMainSettings{}, QSize(1920, 1080), tmp.path());
  AppParams.IniName = iniBefore;
  EXPECT_FALSE(saved.CueVerify);
  EXPECT_FALSE(saved.CueAccurateRip);
  EXPECT_TRUE(saved.CueStopOnLogMismatch);
  M->chCueVerify->setChecked(true);
  M->chCueStopOnMismatch->setChecked(false);
}
