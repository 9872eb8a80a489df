#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "conversion/EncodingParams.h"
#include "conversion/JobPlanner.h"
#include "cue/CUEFiles.h"

using namespace testsupport;

namespace {

constexpr qint64 kSamplesPerFrame = 588;                 // 44 100 Hz / 75
constexpr qint64 kBytesPerFrame = kSamplesPerFrame * 4;  // 16-bit stereo

// The decoded samples of an audio file, 16-bit stereo little endian.
QByteArray Pcm(const QString &file, const QString &dir) {
  const QString raw = dir + QStringLiteral("/decoded.raw");
  EXPECT_EQ(RunFFmpeg({QStringLiteral("-i"), file, QStringLiteral("-f"), QStringLiteral("s16le"),
                       QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-ar"),
                       QStringLiteral("44100"), QStringLiteral("-y"), raw}),
            0)
      << file.toStdString();
  return ReadFile(raw);
}

// A WAV image of 6 s of stereo noise (every sample differs from its neighbours).
QString MakeImage(const QString &dir) {
  const QString image = dir + QStringLiteral("/image.wav");
  EXPECT_EQ(
      RunFFmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("anoisesrc=d=6:c=white:r=44100:a=0.5:s=3"), QStringLiteral("-ac"),
                 QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), image}),
      0);
  return image;
}

// Splits the sheet's image to WAV the way a run does: one job per track (track 0 first when
// the sheet has one and it is asked for), the exact times as the list gives them. Returns
// the decoded samples of every track, in order.
QList<QByteArray> Split(const QString &dir, const QString &image, const QByteArray &sheet,
                        TCueGaps gaps, bool hidden, QList<const TTrackInfo *> *tracks, TCUE &cue) {
  cue.Gaps = gaps;
  cue.ExtractHiddenTrack = hidden;
  EXPECT_TRUE(cue.GetInfoFromBytes(sheet));
  QList<const TTrackInfo *> order;
  if (hidden && cue.DiscInfo.HasHiddenTrack) order.append(&cue.DiscInfo.HiddenTrack);
  for (const TTrackInfo &t : cue.DiscInfo.Tracks) order.append(&t);

  TPlanSettings settings = testsupport::CueTracksToWav(dir + QStringLiteral("/out"));
  settings.Policy = TOverwriteParams::opOverwrite;
  QList<TJobRow> rows;
  for (const TTrackInfo *t : order) {
    TJobRow r;
    r.RowIndex = rows.size();
    r.Input = image;
    r.CueCaption = QString::number(t->No);
    // The list's texts are the rounded ones; ffmpeg gets the exact times.
    r.CueSubItems = {t->Title,           QString(),          t->TrackStartTimeStr,
                     t->TrackEndTimeStr, t->DurationTimeStr, image};
    r.CueExactStart = TrackExactStart(*t);
    r.CueExactDuration = TrackExactDuration(*t);
    r.CueName.No = r.CueCaption;
    r.CueName.AudioFile = image;
    rows.append(r);
  }
  const TPlan plan = PlanConversionJobs(rows, settings);
  QList<QByteArray> out;
  for (const TConversionJob &job : plan.Jobs) {
    EXPECT_TRUE(job.ScriptArgs().contains(TrackExactStart(*order.at(out.size()))));
    QDir().mkpath(QFileInfo(job.Output).path());
    EXPECT_EQ(RunFFmpeg(job.ScriptArgs()), 0) << job.ScriptArgs().join(u' ').toStdString();
    out.append(Pcm(job.Output, dir));
  }
  if (tracks) *tracks = order;
  return out;
}

// Track 2 and 3 have INDEX 00 pregaps; every time falls on an odd frame, where whole
// milliseconds miss the frame's sample.
const QByteArray kSheet =
    "FILE \"image.wav\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n    INDEX 00 00:01:37\r\n    INDEX 01 00:02:11\r\n"
    "  TRACK 03 AUDIO\r\n    INDEX 00 00:03:50\r\n    INDEX 01 00:04:02\r\n";

}  // namespace

TEST(CueCuts, ExactTimesToTheMicrosecond) {
  const struct {
    qint64 frames;
    const char *text;
  } cases[] = {{0, "00:00:00.000000"},
               {1, "00:00:00.013333"},
               {2, "00:00:00.026667"},
               {75, "00:00:01.000000"},
               {(3 * 60 + 25) * 75 + 37, "00:03:25.493333"},
               {(61 * 60 + 59) * 75 + 74, "01:01:59.986667"},
               {-5, "00:00:00.000000"}};
  for (const auto &c : cases) EXPECT_EQ(FramesToTimeStrUs(c.frames), QLatin1String(c.text));
}

// Every track of every gap choice holds exactly the image's samples between its frames:
// first and last sample included, nothing more.
TEST(CueCuts, TracksAreTheImageSamplesAtTheSheetsFrames) {
  QTemporaryDir tmp;
  const QString dir = tmp.path();
  const QString image = MakeImage(dir);
  const QByteArray pcm = Pcm(image, dir);
  const qint64 imageFrames = pcm.size() / kBytesPerFrame;
  ASSERT_EQ(imageFrames, 6 * 75);
  const qint64 gap2 = 1 * 75 + 37, idx2 = 2 * 75 + 11, gap3 = 3 * 75 + 50, idx3 = 4 * 75 + 2;
  const struct {
    TCueGaps gaps;
    qint64 cuts[3][2];  // start and end frame of each track
  } cases[] = {
      {TCueGaps::LeaveOut, {{0, gap2}, {idx2, gap3}, {idx3, imageFrames}}},
      {TCueGaps::AppendToPrevious, {{0, idx2}, {idx2, idx3}, {idx3, imageFrames}}},
      {TCueGaps::StartOfTrack, {{0, gap2}, {gap2, gap3}, {gap3, imageFrames}}},
  };
  for (const auto &c : cases) {
    TCUE cue;
    const QList<QByteArray> tracks = Split(dir, image, kSheet, c.gaps, false, nullptr, cue);
    ASSERT_EQ(tracks.size(), 3);
    for (int i = 0; i < 3; ++i) {
      const QByteArray want =
          pcm.mid(c.cuts[i][0] * kBytesPerFrame, (c.cuts[i][1] - c.cuts[i][0]) * kBytesPerFrame);
      EXPECT_EQ(tracks.at(i).size(), want.size()) << "gaps " << int(c.gaps) << " track " << i + 1;
      EXPECT_TRUE(tracks.at(i) == want) << "gaps " << int(c.gaps) << " track " << i + 1;
    }
  }
}

// Gapless: the tracks joined are the image, sample for sample.
TEST(CueCuts, AppendedPregapsJoinToTheImage) {
  QTemporaryDir tmp;
  const QString dir = tmp.path();
  const QString image = MakeImage(dir);
  const QByteArray pcm = Pcm(image, dir);
  TCUE cue;
  const QList<QByteArray> tracks =
      Split(dir, image, kSheet, TCueGaps::AppendToPrevious, false, nullptr, cue);
  ASSERT_EQ(tracks.size(), 3);
  EXPECT_TRUE(tracks.join() == pcm);

  // Left out, the pregaps are missing from the join.
  TCUE leftOut;
  const QByteArray joined =
      Split(dir, image, kSheet, TCueGaps::LeaveOut, false, nullptr, leftOut).join();
  EXPECT_EQ(pcm.size() - joined.size(), (2 * 75 + 11 - 112 + 4 * 75 + 2 - 275) * kBytesPerFrame);
}

// The audio before track 1 becomes track 0 when asked for; with it the tracks again join to
// the image. Without it, track 1 starts at its INDEX 01 in every gap choice.
TEST(CueCuts, HiddenTrackOneAudioIsTrackZero) {
  QTemporaryDir tmp;
  const QString dir = tmp.path();
  const QString image = MakeImage(dir);
  const QByteArray pcm = Pcm(image, dir);
  const QByteArray sheet =
      "PERFORMER \"Band\"\r\nFILE \"image.wav\" WAVE\r\n"
      "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 00 00:00:00\r\n    INDEX 01 00:01:19\r\n"
      "  TRACK 02 AUDIO\r\n    INDEX 01 00:03:00\r\n";
  const qint64 start1 = 75 + 19;

  QList<const TTrackInfo *> order;
  TCUE cue;
  const QList<QByteArray> tracks =
      Split(dir, image, sheet, TCueGaps::AppendToPrevious, true, &order, cue);
  ASSERT_EQ(tracks.size(), 3);
  EXPECT_EQ(order.at(0)->No, 0);
  EXPECT_EQ(order.at(0)->Performer, QStringLiteral("Band"));
  EXPECT_TRUE(tracks.at(0) == pcm.left(start1 * kBytesPerFrame));
  EXPECT_TRUE(tracks.join() == pcm);

  for (TCueGaps gaps : {TCueGaps::LeaveOut, TCueGaps::StartOfTrack}) {
    TCUE without;
    const QList<QByteArray> t = Split(dir, image, sheet, gaps, false, &order, without);
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(order.at(0)->No, 1);
    // Put at the start of the track, track 1's pregap is its INDEX 00: the whole lead-in.
    const qint64 first = gaps == TCueGaps::StartOfTrack ? 0 : start1;
    EXPECT_TRUE(t.at(0) == pcm.mid(first * kBytesPerFrame, (225 - first) * kBytesPerFrame))
        << int(gaps);
  }

  // A sheet whose track 1 starts at 00:00:00 has no hidden track.
  TCUE plain;
  plain.ExtractHiddenTrack = true;
  ASSERT_TRUE(plain.GetInfoFromBytes(kSheet));
  EXPECT_FALSE(plain.DiscInfo.HasHiddenTrack);
}

// INDEX 02 marks a place inside a track: the track starts at its INDEX 01, with all its audio.
TEST(CueCuts, SubIndexesStayInsideTheTrack) {
  QTemporaryDir tmp;
  const QString dir = tmp.path();
  const QString image = MakeImage(dir);
  const QByteArray pcm = Pcm(image, dir);
  const QByteArray sheet =
      "FILE \"image.wav\" WAVE\r\n"
      "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n    INDEX 02 00:02:00\r\n"
      "  TRACK 02 AUDIO\r\n    INDEX 01 00:05:00\r\n";
  for (TCueGaps gaps : {TCueGaps::LeaveOut, TCueGaps::AppendToPrevious, TCueGaps::StartOfTrack}) {
    TCUE cue;
    const QList<QByteArray> tracks = Split(dir, image, sheet, gaps, false, nullptr, cue);
    ASSERT_EQ(tracks.size(), 2);
    EXPECT_TRUE(tracks.at(0) == pcm.left(5 * 75 * kBytesPerFrame)) << int(gaps);
    EXPECT_TRUE(tracks.at(1) == pcm.mid(5 * 75 * kBytesPerFrame)) << int(gaps);
  }
}
