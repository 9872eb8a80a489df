#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "app/gui/Main.h"
#include "media/FFmpegProbe.h"
#include "media/gui/FileInfo.h"
#include "settings/AppParams.h"
#include "ui/AppStrings.h"
#include "util/KW_Strings.h"
#include "util/TextFiles.h"

namespace {

// Debian's mediainfo command-line tool (a test-only dependency): values of one stream kind
// asked for with its template language, one line per stream, fields split at "|".
QList<QStringList> Mediainfo(const QString &file, const QString &kind, const QStringList &params) {
  QStringList fields;
  for (const QString &p : params) fields << QLatin1Char('%') + p + QLatin1Char('%');
  QProcess p;
  // The tool writes in the locale's encoding: UTF-8 whatever the environment of the test.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral("mediainfo"), {QStringLiteral("--Inform=") + kind + QLatin1Char(';') +
                                            fields.join(QLatin1Char('|')) + QStringLiteral("\\n"),
                                        file});
  p.waitForFinished(60000);
  QList<QStringList> rows;
  for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
    if (line.contains(QLatin1Char('|'))) rows.append(line.split(QLatin1Char('|')));
  return rows;
}

bool HaveMediainfoTool() {
  return !QStandardPaths::findExecutable(QStringLiteral("mediainfo")).isEmpty();
}

QString Grouped(qint64 n) { return InsertThousandSeparators(n, QLatin1Char(' ')); }

class FileInfoWindow : public TMainWindowFixture {
 protected:
  TFormFileInfo *W() const { return FormFileInfo; }
  void Show(const QString &file) {
    TVideoFileInfo vfi;
    ProbeMediaFile(file, GetFFmpegExe(AppParams), vfi);
    W()->UpdateList(vfi, 1, 1);
  }
  // A file made by ffmpeg from a sine; `args` are the output options.
  QString Make(const QString &name, const QStringList &args, double seconds = 1.0) {
    const QString path = P(name);
    EXPECT_TRUE(testsupport::MakeSine(path, seconds, args)) << name.toStdString();
    return path;
  }
};

}  // namespace

// The window shows, field by field, what the mediainfo tool reports for the same file.
TEST_F(FileInfoWindow, ShowsWhatTheMediainfoToolReports) {
  if (!HaveMediainfoTool())
    GTEST_SKIP() << "the mediainfo tool (Debian package mediainfo) is missing";
  QStringList files;
  for (const char *f : {"ape/taglib_mac-399.ape", "ape/atl_v394.ape", "ape/mediafile_empty.ape",
                        "ape/atl_musicBee_rating_3.5.ape", "apetag/own_cover-front.ape",
                        "apetag/music-metadata_APEv2+Lyrics3v2.mp3",
                        "apetag/music-metadata_apev2-no-header.sv7.mpc",
                        "id3/mutagen_bad-TYER-frame.mp3", "id3/music-metadata_tcon.mp3"}) {
    const QString path = testsupport::Fixture(QLatin1String(f));
    if (!path.isEmpty()) files << path;
  }
  const QString lame = QStringLiteral("libmp3lame");
  files << Make(QStringLiteral("cbr.mp3"),
                {QStringLiteral("-c:a"), lame, QStringLiteral("-b:a"), QStringLiteral("128k")})
        << Make(QStringLiteral("vbr.mp3"),
                {QStringLiteral("-c:a"), lame, QStringLiteral("-q:a"), QStringLiteral("4")}, 3)
        << Make(QStringLiteral("hires.flac"),
                {QStringLiteral("-ar"), QStringLiteral("96000"), QStringLiteral("-sample_fmt"),
                 QStringLiteral("s32")})
        << Make(QStringLiteral("mono8.wav"), {QStringLiteral("-ac"), QStringLiteral("1"),
                                              QStringLiteral("-c:a"), QStringLiteral("pcm_u8")})
        << Make(QStringLiteral("wav inside.ape"), {QStringLiteral("-f"), QStringLiteral("wav")});

  const QStringList general = {QStringLiteral("Format"), QStringLiteral("Format/Info"),
                               QStringLiteral("OverallBitRate")};
  const QStringList audio = {QStringLiteral("Format"),
                             QStringLiteral("Format_Version"),
                             QStringLiteral("CodecID/Hint"),
                             QStringLiteral("CodecID/Info"),
                             QStringLiteral("BitRate"),
                             QStringLiteral("BitRate_Mode"),
                             QStringLiteral("Channel(s)"),
                             QStringLiteral("SamplingRate"),
                             QStringLiteral("BitDepth"),
                             QStringLiteral("SamplingCount"),
                             QStringLiteral("StreamSize/String"),
                             QStringLiteral("Encoded_Library"),
                             QStringLiteral("Language/String"),
                             QStringLiteral("Format_Profile")};
  for (const QString &file : files) {
    SCOPED_TRACE(file.toStdString());
    const QList<QStringList> g = Mediainfo(file, QStringLiteral("General"), general);
    const QList<QStringList> a = Mediainfo(file, QStringLiteral("Audio"), audio);
    ASSERT_EQ(g.size(), 1);
    ASSERT_GE(a.size(), 1);
    const QStringList &m = a.first();
    Show(file);

    EXPECT_EQ(
        W()->lblFormat->text(),
        g[0][1].isEmpty() ? g[0][0] : g[0][0] + QStringLiteral(" (") + g[0][1] + QLatin1Char(')'));
    EXPECT_EQ(W()->lblOverallBitrate->text(),
              Grouped(g[0][2].toInt() / 1000) + QStringLiteral(" kb/s"));

    QString codec = m[0];
    if (!m[1].isEmpty()) codec += QStringLiteral(" - ") + m[1];
    QString id = m[2].isEmpty() || IsInt(m[2]) ? m[3] : m[2];
    if (!id.isEmpty() && id != m[0]) codec += QStringLiteral(" (") + id + QLatin1Char(')');
    EXPECT_EQ(W()->lblAudioCodec->text(), codec);
    EXPECT_EQ(W()->lblAudioProfile->text(), m[13]);

    // Bit rate and mode; a constant rate shows as an even number of kb/s.
    int kbps = m[4].toInt() / 1000;
    if (m[5] == QLatin1String("CBR") && kbps % 2) ++kbps;
    if (kbps > 0) {
      EXPECT_EQ(W()->lblAudioBitrate->text(),
                Grouped(kbps) + QStringLiteral(" kb/s") +
                    (m[5].isEmpty() ? QString() : QStringLiteral("  ") + m[5]));
    }
    EXPECT_EQ(W()->lblChannels->text(), m[6]);
    EXPECT_EQ(W()->lblSamplingRate->text(), Grouped(m[7].toInt()) + QStringLiteral(" Hz"));
    EXPECT_EQ(W()->lblBitsPerSample->text(), m[8]);
    EXPECT_EQ(W()->lblAudioFrames->text(), QStringLiteral("~ ") + Grouped(m[9].toLongLong()));
    QString size = m[10];
    size.replace(QStringLiteral("KiB"), QStringLiteral("KB"))
        .replace(QStringLiteral("MiB"), QStringLiteral("MB"));
    EXPECT_EQ(W()->lblAudioStreamSize->text(), size);
    EXPECT_EQ(W()->lblAudioEncodedLibrary->text(), m[11]);
    EXPECT_EQ(W()->lblAudioLanguage->text(), m[12]);
    EXPECT_EQ(W()->lblNumberOfAudioStreams->text(), QString::number(a.size()));
  }
}

TEST_F(FileInfoWindow, F10ShowsTheSelectedEntryAndFollowsBothLists) {
  EXPECT_EQ(M->actShowHideFileInfo->shortcut(), QKeySequence(Qt::Key_F10));
  const QString first =
      Make(QStringLiteral("first.ape"), {QStringLiteral("-f"), QStringLiteral("wav")});
  const QString second = Make(
      QStringLiteral("second.ape"),
      {QStringLiteral("-f"), QStringLiteral("wav"), QStringLiteral("-ac"), QStringLiteral("1")});
  M->AddToList(first);
  M->AddToList(second);
  M->lv->clearSelection();

  M->actShowHideFileInfo->trigger();
  WaitForProbes(M);
  ASSERT_TRUE(W()->isVisible());
  EXPECT_TRUE(M->lv->topLevelItem(0)->isSelected());  // the first row was selected for it
  EXPECT_EQ(W()->lblFileName->text(), QStringLiteral("first.ape"));
  EXPECT_EQ(W()->lblDirectory->text(), tmp.path());
  EXPECT_EQ(W()->lblChannels->text(), QStringLiteral("2"));
  EXPECT_EQ(W()->lblFormat->text(), QStringLiteral("Wave"));
  EXPECT_EQ(W()->val->rowCount(), 1);
  EXPECT_EQ(W()->val->item(0, 0)->text(), QStringLiteral("Stream #0:0"));
  EXPECT_TRUE(W()->val->item(0, 1)->text().startsWith(QStringLiteral("Audio: pcm_s16le")));

  M->lv->setCurrentItem(M->lv->topLevelItem(1));
  WaitForProbes(M);
  EXPECT_EQ(W()->lblFileName->text(), QStringLiteral("second.ape"));
  EXPECT_EQ(W()->lblChannels->text(), QStringLiteral("1"));

  // The CUE track list: the track's audio file.
  const QString image = Make(QStringLiteral("disc image.wav"), {}, 4);
  const QString sheet = P(QStringLiteral("disc.cue"));
  ASSERT_TRUE(testsupport::WriteFile(
      sheet,
      "FILE \"disc image.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
      "  TRACK 02 AUDIO\r\n    INDEX 01 00:02:00\r\n"));
  M->OpenCue(sheet);
  WaitForProbes(M);
  ASSERT_EQ(M->lvCue->topLevelItemCount(), 2);
  M->lvCue->setCurrentItem(M->lvCue->topLevelItem(1));
  WaitForProbes(M);
  EXPECT_EQ(W()->lblFileName->text(), QStringLiteral("disc image.wav"));

  // Hidden, the window no longer follows.
  M->actShowHideFileInfo->trigger();
  WaitForProbes(M);
  EXPECT_FALSE(W()->isVisible());
  W()->ClearAll();
  M->lvCue->setCurrentItem(M->lvCue->topLevelItem(0));
  EXPECT_EQ(W()->lblFileName->text(), QString());
  EXPECT_TRUE(dialogs->messages.isEmpty());
}

// F10 on the CUE page reports the track's audio file, not a text of the row.
TEST_F(FileInfoWindow, F10OnTheCuePageShowsTheTracksAudioFile) {
  Make(QStringLiteral("disc image.wav"), {}, 4);
  const QString sheet = P(QStringLiteral("disc.cue"));
  ASSERT_TRUE(testsupport::WriteFile(
      sheet,
      "FILE \"disc image.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
      "  TRACK 02 AUDIO\r\n    INDEX 01 00:02:00\r\n"));
  M->OpenCue(sheet);
  WaitForProbes(M);
  ASSERT_EQ(M->lvCue->topLevelItemCount(), 2);
  M->lvCue->clearSelection();
  M->actShowHideFileInfo->trigger();
  WaitForProbes(M);
  ASSERT_TRUE(W()->isVisible());
  EXPECT_EQ(W()->lblFileName->text(), QStringLiteral("disc image.wav"));
  EXPECT_EQ(W()->lblDirectory->text(), tmp.path());
  EXPECT_EQ(W()->lblFormat->text(), QStringLiteral("Wave"));
}

TEST_F(FileInfoWindow, WithoutFFmpegF10WarnsAndTheWindowStaysEmpty) {
  const QString file = Make(QStringLiteral("a.ape"), {QStringLiteral("-f"), QStringLiteral("wav")});
  M->AddToList(file);
  const QByteArray path = qgetenv("PATH");
  const TAppParams saved = AppParams;
  AppParams.ffmpeg = P(QStringLiteral("no-ffmpeg"));
  AppParams.ToolsDir = P(QStringLiteral("no-tools"));
  qputenv("PATH", QByteArray());
  M->actShowHideFileInfo->trigger();
  WaitForProbes(M);
  qputenv("PATH", path);
  AppParams = saved;
  EXPECT_TRUE(W()->isVisible());
  EXPECT_EQ(W()->lblFileName->text(), QString());
  ASSERT_EQ(dialogs->messages.size(), 1);
  EXPECT_TRUE(dialogs->messages.first().contains(QStringLiteral("FFmpeg")))
      << dialogs->messages.first().toStdString();
}

TEST_F(FileInfoWindow, NameAndFolderOpenOnClickAndUnderlineOnHover) {
  const QString file =
      Make(QStringLiteral("click me.ape"), {QStringLiteral("-f"), QStringLiteral("wav")});
  QStringList opened;
  W()->OpenPath = [&opened](const QString &p) { opened << p; };
  Show(file);
  W()->show();
  QTest::mouseClick(W()->lblFileName, Qt::LeftButton);
  QTest::mouseClick(W()->lblDirectory, Qt::LeftButton);
  EXPECT_EQ(opened, (QStringList{file, tmp.path()}));

  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(W()->lblFileName, &enter);
  EXPECT_TRUE(W()->lblFileName->font().underline());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(W()->lblFileName, &leave);
  EXPECT_FALSE(W()->lblFileName->font().underline());

  // A file that disappeared: name and size 0 are shown, and a click opens nothing.
  QFile::remove(file);
  Show(file);
  EXPECT_EQ(W()->lblFileName->text(), QStringLiteral("click me.ape"));
  EXPECT_EQ(W()->lblFileSize->text(), QStringLiteral(" 0 bytes"));
  EXPECT_EQ(W()->lblAudioCodec->text(), QString());
  QTest::mouseClick(W()->lblFileName, Qt::LeftButton);
  EXPECT_EQ(opened.size(), 2);
}

// The report of a file with two audio streams: a section for each, UTF-8 with CR LF.
TEST_F(FileInfoWindow, SavedReportOfATwoStreamFile) {
  const QString file = P(QStringLiteral("Dvořák – two streams.mka"));
  ASSERT_EQ(
      testsupport::RunFFmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("sine=frequency=440:duration=1"), QStringLiteral("-f"),
                              QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("sine=frequency=880:duration=1"),
                              QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map"),
                              QStringLiteral("1"), QStringLiteral("-c:a:0"), QStringLiteral("flac"),
                              QStringLiteral("-c:a:1"), QStringLiteral("libmp3lame"),
                              QStringLiteral("-b:a:1"), QStringLiteral("96k"), file}),
      0);
  Show(file);
  EXPECT_EQ(W()->lblNumberOfAudioStreams->text(), QStringLiteral("2"));
  const QString report = P(QStringLiteral("report.txt"));
  dialogs->saveAnswer = report;
  W()->actSaveExecute();

  const QByteArray bytes = testsupport::ReadFile(report);
  ASSERT_FALSE(bytes.isEmpty());
  EXPECT_TRUE(IsValidUtf8(bytes));
  EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
  EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
  EXPECT_TRUE(bytes.endsWith("\r\n"));
  const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
  const QString s(71, QLatin1Char('-'));
  EXPECT_EQ(lines.at(0), QStringLiteral("Velmora 1.0 - Video file information report"));
  EXPECT_EQ(lines.at(2), QStringLiteral("File: ") + file);
  EXPECT_EQ(lines.at(5), QStringLiteral("GENERAL INFO"));
  EXPECT_EQ(lines.at(9), QStringLiteral("Overall bitrate: ") + W()->lblOverallBitrate->text());
  EXPECT_EQ(lines.at(10), QStringLiteral("Format: Matroska"));
  const qsizetype one = lines.indexOf(QStringLiteral("AUDIO STREAM 1"));
  const qsizetype two = lines.indexOf(QStringLiteral("AUDIO STREAM 2"));
  ASSERT_GT(one, 0);
  ASSERT_EQ(two, one + 14);
  EXPECT_EQ(lines.at(two - 1), s);
  EXPECT_EQ(lines.at(one + 1), QStringLiteral("Audio codec: FLAC"));
  EXPECT_TRUE(lines.at(two + 1).startsWith(QStringLiteral("Audio codec: MPEG Audio")));
  EXPECT_EQ(lines.at(two + 3), QStringLiteral("Bitrate: 96 kb/s  CBR"));
  EXPECT_EQ(lines.at(two + 11), QStringLiteral("Stream index: 1"));
  EXPECT_FALSE(lines.contains(QStringLiteral("AUDIO STREAM 3")));
  const qsizetype data = lines.indexOf(QStringLiteral("DATA STREAMS:"));
  ASSERT_GT(data, two);
  EXPECT_TRUE(lines.at(data + 1).startsWith(QStringLiteral("   1: Stream #0:0 - Audio: flac")));
  EXPECT_TRUE(lines.at(data + 2).startsWith(QStringLiteral("   2: Stream #0:1 - Audio: mp3")));

  // A cancelled dialog writes nothing; a folder that cannot take the file gets a message.
  QFile::remove(report);
  dialogs->saveAnswer.clear();
  W()->actSaveExecute();
  EXPECT_FALSE(QFile::exists(report));
  dialogs->saveAnswer = P(QStringLiteral("missing/folder/report.txt"));
  W()->actSaveExecute();
  ASSERT_EQ(dialogs->messages.size(), 1);
  EXPECT_TRUE(dialogs->messages.first().contains(QStringLiteral("missing/folder/report.txt")));
}

// Not a check: saves a picture of the window for a real APE file when VELMORA_SCREENSHOT
// names a PNG file.
TEST_F(FileInfoWindow, Screenshot) {
  const QString shot = qEnvironmentVariable("VELMORA_SCREENSHOT");
  const QString ape = testsupport::Fixture(QStringLiteral("apetag/own_cover-front.ape"));
  if (shot.isEmpty() || ape.isEmpty()) GTEST_SKIP() << "VELMORA_SCREENSHOT not set";
  M->show();
  M->AddToList(ape);
  M->actShowHideFileInfo->trigger();
  WaitForProbes(M);
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  W()->grab().save(QString(shot).replace(QStringLiteral(".png"), QStringLiteral("_fileinfo.png")));
}
