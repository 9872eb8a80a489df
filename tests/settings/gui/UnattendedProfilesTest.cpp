#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "GuiTestSupport.h"
#include "TestSupport.h"

namespace {

const QString kProfiles = QStringLiteral(VELMORA_SOURCE_DIR "/resources/profiles");

// A 3 s stereo 48 kHz signal whose noise grows, so a VBR encoder varies its frames; an APE
// name with WAV inside (ffmpeg reads by content).
QString MakeInput(const QTemporaryDir &dir) {
  const QString input = dir.filePath(QStringLiteral("input.ape"));
  testsupport::RunFFmpeg(
      {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
       QStringLiteral("aevalsrc='0.4*sin(440*2*PI*t)+random(0)*t/4':d=3:s=48000"),
       QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-f"), QStringLiteral("wav"),
       input});
  return input;
}

QString Probe(const QString &file, const QString &entries) {
  QProcess p;
  p.start(QStringLiteral("ffprobe"),
          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
           QStringLiteral("a:0"), QStringLiteral("-show_entries"), entries, QStringLiteral("-of"),
           QStringLiteral("csv=p=0"), file});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

struct TExpected {
  const char *file;
  const char *ext;
  const char *codec;
  int sampleRate;
  int channels;
  const char *mode;  // MP3: "CBR", "ABR", "VBR"; "" for the other formats
  int kbps;          // CBR: exact; ABR: the average within 25 %
};

}  // namespace

// Every shipped profile, named on the command line of an unattended run, makes the files it
// describes: format, bit-rate mode and rate, sampling rate, channels.
TEST(UnattendedProfiles, EveryShippedProfileMakesTheFilesItDescribes) {
  if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
    GTEST_SKIP() << "no ffprobe";
  const TExpected expected[] = {
      {"AAC 256 kbps.ini", "m4a", "aac", 48000, 2, "", 0},
      {"Archive V0.ini", "mp3", "mp3", 48000, 2, "VBR", 0},
      {"FLAC archive.ini", "flac", "flac", 48000, 2, "", 0},
      {"Opus 160 kbps.ini", "opus", "opus", 48000, 2, "", 0},
      {"Radio 128 kbps CBR.ini", "mp3", "mp3", 44100, 2, "CBR", 128},
      {"Speech 64 kbps ABR mono.ini", "mp3", "mp3", 22050, 1, "ABR", 64},
      {"WAV 44.1 kHz.ini", "wav", "pcm_s16le", 44100, 2, "", 0},
  };
  QStringList shipped = QDir(kProfiles).entryList({QStringLiteral("*.ini")}, QDir::Files);
  QStringList covered;
  for (const TExpected &e : expected) covered << QLatin1String(e.file);
  ASSERT_EQ(shipped, covered) << "a shipped profile without expectations here";

  QTemporaryDir dir;
  const QString input = MakeInput(dir);
  ASSERT_TRUE(QFileInfo::exists(input));
  for (const TExpected &e : expected) {
    SCOPED_TRACE(e.file);
    const QString out = dir.filePath(QFileInfo(QLatin1String(e.file)).completeBaseName());
    QString err;
    const int rc = RunVelmoraHeadless(
        {QStringLiteral("-AUTOCONVERT"), QStringLiteral("-AUTOCLOSE"), QStringLiteral("-SILENT=2"),
         QStringLiteral("-PROFILE=") + QFileInfo(QLatin1String(e.file)).completeBaseName(),
         QStringLiteral("-OUTDIR=") + out, input},
        QString(), &err);
    EXPECT_EQ(rc, 0) << err.toStdString();
    const QString output = out + QStringLiteral("/input.") + QLatin1String(e.ext);
    ASSERT_TRUE(QFileInfo::exists(output)) << err.toStdString();
    // FLAC and MP4 files end the line with an empty field of the stream's side data.
    QString stream = Probe(output, QStringLiteral("stream=codec_name,sample_rate,channels"));
    while (stream.endsWith(u',')) stream.chop(1);
    EXPECT_EQ(
        stream,
        QStringLiteral("%1,%2,%3").arg(QLatin1String(e.codec)).arg(e.sampleRate).arg(e.channels));
    if (QLatin1String(e.mode).isEmpty()) continue;

    // LAME marks a constant bit rate "Info", a variable one "Xing"; CBR frames differ by the
    // padding byte at most.
    const QByteArray bytes = testsupport::ReadFile(output);
    const bool cbr = QLatin1String(e.mode) == QLatin1String("CBR");
    EXPECT_TRUE(bytes.contains(cbr ? "Info" : "Xing"));
    QSet<int> sizes;
    // One line per packet: its size, a comma on some lines, blank lines between.
    for (const QString &line :
         Probe(output, QStringLiteral("packet=size")).split(QLatin1Char('\n'))) {
      const QString size = line.section(QLatin1Char(','), 0, 0).trimmed();
      if (!size.isEmpty()) sizes.insert(size.toInt());
    }
    const int bitRate = Probe(output, QStringLiteral("stream=bit_rate")).toInt();
    if (cbr) {
      EXPECT_LE(sizes.size(), 2);
      EXPECT_EQ(bitRate, e.kbps * 1000);
    } else {
      EXPECT_GT(sizes.size(), 2);
      if (e.kbps > 0) EXPECT_NEAR(bitRate, e.kbps * 1000, e.kbps * 250);
    }
  }
}

TEST(UnattendedProfiles, AMissingProfileIsNamedOnStandardError) {
  QTemporaryDir dir;
  QString err;
  RunVelmoraHeadless({QStringLiteral("-PROFILE=No Such Profile"), QStringLiteral("-AUTOCONVERT"),
                      QStringLiteral("-AUTOCLOSE"), QStringLiteral("-SILENT=2")},
                     dir.path(), &err);
  // The program folder's settings may name another language; the name is quoted in all.
  EXPECT_TRUE(err.contains(QStringLiteral("\"No Such Profile\""))) << err.toStdString();
}

// A first start (no settings file) takes the language of the user's locale.
TEST(UnattendedProfiles, TheFirstStartSpeaksTheLanguageOfTheLocale) {
  QTemporaryDir dir;
  // A program folder of its own: the executable with the shipped language files beside it.
  const QString prog = dir.filePath(QStringLiteral("prog"));
  QDir().mkpath(prog + QStringLiteral("/lang"));
  ASSERT_TRUE(
      QFile::copy(QStringLiteral(VELMORA_APP_DIR "/velmora"), prog + QStringLiteral("/velmora")));
  for (const QString &f : QDir(QStringLiteral(VELMORA_SOURCE_DIR "/resources/lang"))
                              .entryList({QStringLiteral("*.ini")}))
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/resources/lang/") + f,
                prog + QStringLiteral("/lang/") + f);
  const QString input = dir.filePath(QStringLiteral("a.ape"));
  ASSERT_TRUE(testsupport::MakeSine(input, 0.5, {QStringLiteral("-f"), QStringLiteral("wav")}));

  const struct {
    const char *lang;
    const char *says;
  } cases[] = {{"pl_PL.UTF-8", "Nie można utworzyć folderu"},
               {"de_DE.UTF-8", "konnte nicht angelegt werden"},
               {"en_GB.UTF-8", "Couldn't create directory"},
               {"xx_XX.UTF-8", "Couldn't create directory"}};
  for (const auto &c : cases) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *v :
         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL", "LC_MESSAGES", "LANGUAGE"})
      env.remove(QLatin1String(v));
    env.insert(QStringLiteral("LANG"), QLatin1String(c.lang));
    p.setProcessEnvironment(env);
    // The output folder cannot be made, so the run says so (in the interface's language).
    p.start(prog + QStringLiteral("/velmora"),
            {QStringLiteral("-AUTOCONVERT"), QStringLiteral("-OUTDIR=/proc/velmora/out"), input});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QString::fromUtf8(c.says))) << c.lang << ": " << err.toStdString();
    // The run closed the window, which saved the settings: the next case starts first again.
    QFile::remove(prog + QStringLiteral("/Velmora.ini"));
  }
}
