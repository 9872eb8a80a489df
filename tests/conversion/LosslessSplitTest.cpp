#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "conversion/ConversionEngine.h"
#include "conversion/ConversionRun.h"
#include "cue/CueTrackModel.h"
#include "media/FFmpegProbe.h"
#include "media/LosslessLength.h"

// Lossless CUE splits: one child per share of the image writes its tracks.

namespace {

// The rows of five tracks of `image` cut at exact frames (as the CUE track model gives
// them); the third starts after a gap that no track holds, the last runs to the end.
QList<TJobRow> FiveTracks(const QString &image) {
  const qint64 starts[] = {0, 113, 301, 377, 601};  // frames
  const qint64 lengths[] = {113, 150, 76, 188, -1};
  QList<TJobRow> rows;
  for (int i = 0; i < 5; ++i) {
    TJobRow r;
    r.RowIndex = i;
    r.Input = image;
    r.CueCaption = QString::number(i + 1);
    r.CueExactStart = FramesToTimeStrUs(starts[i]);
    if (lengths[i] >= 0) r.CueExactDuration = FramesToTimeStrUs(lengths[i]);
    r.CueSubItems = {QStringLiteral("T%1").arg(i + 1),       QString(), *r.CueExactStart, QString(),
                     r.CueExactDuration.value_or(QString()), image};
    r.CueName.No = r.CueCaption;
    r.CueName.AudioFile = image;
    rows.append(r);
  }
  return rows;
}

TPlanSettings SplitSettings(int format, const QString &outDir, const QString &image) {
  TPlanSettings s = testsupport::CueTracksToWav(outDir);
  s.Controls.OutputFormat = format;
  s.Parallel = 2;
  s.Sources.insert(image, ProbeSourceAudio(image, testsupport::FFmpeg()));
  return s;
}

QList<TJobResult> RunJobs(const QList<TConversionJob> &jobs) {
  TConversionEngine engine;
  engine.SetFFmpeg(testsupport::FFmpeg());
  engine.SetParallel(2);
  engine.SetJobs(jobs);
  QList<TJobResult> results;
  QObject::connect(&engine, &TConversionEngine::jobFinished,
                   [&](int, const TJobResult &r) { results << r; });
  engine.Run();
  return results;
}

// The decoded samples of a file as 32-bit integers, and their count.
QByteArray Pcm(const QString &file) {
  const QString raw = file + QStringLiteral(".raw");
  testsupport::RunFFmpeg({QStringLiteral("-i"), file, QStringLiteral("-f"), QStringLiteral("s32le"),
                          QStringLiteral("-c:a"), QStringLiteral("pcm_s32le"), raw});
  const QByteArray b = testsupport::ReadFile(raw);
  QFile::remove(raw);
  return b;
}

}  // namespace

// The planner cuts the tracks of an image into as many shares as children run; each share
// seeks to its first track's frame and trims every track at frames x 588 samples.
TEST(LosslessSplit, SharesAndSamplePositions) {
  TPlanSettings s = testsupport::CueTracksToWav(QStringLiteral("/out"));
  const QString image = QStringLiteral("/m/disc.flac");
  s.Sources.insert(image, TSourceAudio{QStringLiteral("s16"), 44100});
  s.Parallel = 2;
  const TPlan plan = PlanConversionJobs(FiveTracks(image), s);
  ASSERT_EQ(plan.Jobs.size(), 5);
  QList<int> groups;
  for (const TConversionJob &j : plan.Jobs) groups << j.Group;
  EXPECT_EQ(groups, (QList<int>{0, 0, 0, 1, 1}));
  const QStringList &a = plan.Jobs[0].GroupArgs;
  ASSERT_GE(a.size(), 7);
  EXPECT_EQ(a.mid(0, 6), (QStringList{QStringLiteral("-y"), QStringLiteral("-ss"),
                                      QStringLiteral("00:00:00.000000"), QStringLiteral("-i"),
                                      image, QStringLiteral("-filter_complex")}));
  EXPECT_EQ(a.at(6),
            QStringLiteral("[0:a:0]asplit=3[s0][s1][s2];"
                           "[s0]atrim=start_pts=0:end_pts=66444,asetpts=PTS-STARTPTS[o0];"
                           "[s1]atrim=start_pts=66444:end_pts=154644,asetpts=PTS-STARTPTS[o1];"
                           "[s2]atrim=start_pts=176988:end_pts=221676,asetpts=PTS-STARTPTS[o2]"));
  EXPECT_TRUE(a.contains(plan.Jobs[2].TempOutput));
  const QStringList &b = plan.Jobs[3].GroupArgs;
  ASSERT_GE(b.size(), 7);
  EXPECT_EQ(b.at(2), FramesToTimeStrUs(377));
  EXPECT_EQ(b.at(6), QStringLiteral("[0:a:0]asplit=2[s0][s1];"
                                    "[s0]atrim=start_pts=0:end_pts=110544,asetpts=PTS-STARTPTS[o0];"
                                    "[s1]atrim=start_pts=131712,asetpts=PTS-STARTPTS[o1]"));
  EXPECT_EQ(plan.Jobs[4].ExpectedSamples, -1);
  EXPECT_EQ(plan.Jobs[1].ExpectedSamples, 150 * 588);
  // Script lines stay one command per track.
  EXPECT_EQ(plan.Jobs[1].ScriptArgs().at(2), FramesToTimeStrUs(113));

  // No shared decode: lossy outputs, a rate the image does not have, an unknown source,
  // one child at a time still shares.
  TPlanSettings mp3 = s;
  mp3.Controls.OutputFormat = enc::ofMP3;
  TPlanSettings resampled = s;
  resampled.Controls.AudioSampling = QStringLiteral("48000");
  TPlanSettings unknown = s;
  unknown.Sources.clear();
  for (const TPlanSettings *t : {&mp3, &resampled, &unknown})
    for (const TConversionJob &j : PlanConversionJobs(FiveTracks(image), *t).Jobs)
      EXPECT_EQ(j.Group, -1);
  TPlanSettings one = s;
  one.Parallel = 1;
  EXPECT_EQ(PlanConversionJobs(FiveTracks(image), one).Jobs[4].Group, 0);
}

// The tracks a shared decode writes hold exactly the samples of the tracks one child per
// track writes, for WAV and FLAC outputs of a FLAC image.
TEST(LosslessSplit, SameSamplesAsOneChildPerTrack) {
  QTemporaryDir tmp;
  const QString image = tmp.filePath(QStringLiteral("disc.flac"));
  // A chirp: every sample differs from its neighbours, so a cut one sample off shows.
  ASSERT_EQ(
      testsupport::RunFFmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("aevalsrc=0.6*sin(40*t*t)|0.5*sin(77*t*t+1):"
                                             "s=44100:d=11"),
                              QStringLiteral("-sample_fmt"), QStringLiteral("s16"), image}),
      0);
  for (const int format : {enc::ofWAV, enc::ofFLAC}) {
    SCOPED_TRACE(format);
    const QString shared = tmp.filePath(QStringLiteral("shared%1").arg(format));
    const QString single = tmp.filePath(QStringLiteral("single%1").arg(format));
    const TPlan plan = PlanConversionJobs(FiveTracks(image), SplitSettings(format, shared, image));
    ASSERT_EQ(plan.Jobs[0].Group, 0);
    TPlan apart = PlanConversionJobs(FiveTracks(image), SplitSettings(format, single, image));
    for (TConversionJob &j : apart.Jobs) j.Group = -1;
    QDir().mkpath(shared);
    QDir().mkpath(single);
    const QList<TJobResult> a = RunJobs(plan.Jobs), b = RunJobs(apart.Jobs);
    ASSERT_EQ(a.size(), 5);
    ASSERT_EQ(b.size(), 5);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(JobStatusText(a[i]), QStringLiteral("Done")) << a[i].LogText.toStdString();
      EXPECT_EQ(JobStatusText(b[i]), QStringLiteral("Done"));
      const QByteArray x = Pcm(a[i].Output), y = Pcm(b[i].Output);
      EXPECT_GT(x.size(), 44100);
      EXPECT_TRUE(x == y) << "track " << i + 1 << ": " << x.size() << " vs " << y.size();
      // WAV files are the very bytes a child per track writes.
      if (format == enc::ofWAV) {
        EXPECT_TRUE(testsupport::ReadFile(a[i].Output) == testsupport::ReadFile(b[i].Output));
      }
    }
    EXPECT_EQ(LosslessFileSamples(a[1].Output), 150 * 588);
  }
}

// An image cut short: the tracks before the cut are placed, the track the cut falls in and
// those after it fail one by one with their reason, and nothing of them stays.
TEST(LosslessSplit, TracksPastTheEndOfADamagedImageFailAlone) {
  QTemporaryDir tmp;
  const QString whole = tmp.filePath(QStringLiteral("whole.wav"));
  ASSERT_TRUE(testsupport::MakeSine(whole, 11.0));
  // The header promises 11 s; the bytes end in track 3 (at about 4.5 s).
  const QString image = tmp.filePath(QStringLiteral("disc.wav"));
  testsupport::WriteFile(image, testsupport::ReadFile(whole).left(44 + 4 * 44100 * 9 / 2));
  const QString out = tmp.filePath(QStringLiteral("out"));
  QDir().mkpath(out);
  const TPlan plan = PlanConversionJobs(FiveTracks(image), SplitSettings(enc::ofWAV, out, image));
  ASSERT_EQ(plan.Jobs[0].Group, 0);
  const QList<TJobResult> r = RunJobs(plan.Jobs);
  ASSERT_EQ(r.size(), 5);
  EXPECT_EQ(r[0].Kind, TJobResult::TKind::Done);
  EXPECT_EQ(r[1].Kind, TJobResult::TKind::Done);
  for (int i = 2; i < 5; ++i) {
    EXPECT_EQ(r[i].Kind, TJobResult::TKind::Failed) << i;
    EXPECT_FALSE(r[i].Reason.isEmpty()) << i;
    EXPECT_FALSE(r[i].OutputMade);
  }
  EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden),
            (QStringList{QStringLiteral("01.wav"), QStringLiteral("02.wav")}));
}
