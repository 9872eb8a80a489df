#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "conversion/ConversionRun.h"
#include "tags/TagTransfer.h"

// MP3 and WAV outputs without ReplayGain are what they were before the FLAC, Opus and AAC
// outputs and the loudness measurement came: the argument lists below were recorded from the
// program before those changes, and the output is compared byte for byte with ffmpeg run
// on that very list and tagged by the ID3v2 writer (which kept its code) with the settings
// fingerprint recorded from the program before those changes.

namespace {

class TQuietUser : public TRunUser {
 public:
  void Warn(const QString &) override {}
};

}  // namespace

TEST(Mp3AndWavOutputs, SameBytesAsBeforeWithReplayGainOff) {
  QTemporaryDir tmp;
  const QString in = tmp.filePath(QStringLiteral("song.wav"));
  ASSERT_TRUE(testsupport::MakeSine(in, 3.0));
  // The MP3 tag then holds the source's items, not only the encoder frames.
  if (testsupport::HaveMutagen()) {
    ASSERT_TRUE(
        testsupport::WriteApeTagByMutagen(in, {QStringLiteral("Artist"), QStringLiteral("Someone"),
                                               QStringLiteral("Title"), QStringLiteral("A Song")}));
  }

  const struct {
    const char *name;
    int format;
    int volume;
    const char *rate;
    const char *ext;
    const char *recorded;     // the arguments between the input and the output
    const char *fingerprint;  // the settings fingerprint of the MP3 tag
  } cases[] = {
      {"MP3 default", enc::ofMP3, 100, "Auto", "mp3", "-vn -sn -c:a libmp3lame -q:a 2",
       "685cb3e2aa012f03"},
      {"MP3 volume and rate", enc::ofMP3, 150, "44100", "mp3",
       "-vn -sn -c:a libmp3lame -q:a 2 -ar 44100 -vol 384", "799b452b4e99ce26"},
      {"WAV volume", enc::ofWAV, 50, "Auto", "wav", "-vn -sn -vol 128", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QStringList recorded = QString::fromLatin1(c.recorded).split(u' ');
    const QString dir = tmp.filePath(QString::fromLatin1(c.name));
    QDir().mkpath(dir);
    TRunOptions o;
    o.Settings = testsupport::DefaultPlanSettings();
    o.Settings.Controls.OutputFormat = c.format;
    o.Settings.Controls.AudioVolume = c.volume;
    o.Settings.Controls.AudioSampling = QString::fromLatin1(c.rate);
    o.Settings.Controls.ReplayGain = enc::rgOff;
    o.Settings.Naming.bOutDirIsInDir = false;
    o.Settings.Naming.edOutDir = dir;
    o.FFmpeg = testsupport::FFmpeg();
    TQuietUser user;
    TConversionRun run(user);
    run.SetOptions(o);
    run.SetRows({FileJobRow(0, in, tmp.path())});
    QList<TConversionJob> jobs;
    QObject::connect(&run, &TConversionRun::jobFinished,
                     [&](const TConversionJob &j, const TJobResult &) { jobs << j; });
    ASSERT_EQ(run.Run().Converted, 1);
    ASSERT_EQ(jobs.size(), 1);
    const QString out = dir + QStringLiteral("/song.") + QLatin1String(c.ext);
    const QStringList expected = QStringList{QStringLiteral("-y"), QStringLiteral("-i"), in} +
                                 recorded + QStringList{jobs[0].TempOutput};
    EXPECT_EQ(jobs[0].Args, expected);
    EXPECT_FALSE(jobs[0].Measure);

    const QString ref = tmp.filePath(QStringLiteral("ref.") + QLatin1String(c.ext));
    ASSERT_EQ(testsupport::RunFFmpeg(QStringList{QStringLiteral("-y"), QStringLiteral("-i"), in} +
                                     recorded + QStringList{ref}),
              0);
    if (c.format == enc::ofMP3) {
      ASSERT_EQ(
          TagFromApe(in, ref, recorded.join(u' '), nullptr, {}, QString::fromLatin1(c.fingerprint)),
          0);
    }
    const QByteArray made = testsupport::ReadFile(out);
    EXPECT_GT(made.size(), 10000);
    EXPECT_TRUE(made == testsupport::ReadFile(ref));
  }
}
