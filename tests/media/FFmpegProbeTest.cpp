#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "TestSupport.h"
#include "media/FFmpegProbe.h"

namespace {
TVideoFileInfo Parse(const QStringList &lines) {
  TVideoFileInfo vfi;
  ParseProbeLines(lines, vfi);
  return vfi;
}
}  // namespace

TEST(Probe, TimeStrToSeconds) {
  EXPECT_DOUBLE_EQ(TimeStrToSeconds(QStringLiteral("00:03:25.50")), 205.5);
  EXPECT_DOUBLE_EQ(TimeStrToSeconds(QStringLiteral("1:02:03,25")), 3723.25);
  EXPECT_DOUBLE_EQ(TimeStrToSeconds(QStringLiteral(" 00 : 01 : 05.43 ")), 65.43);
  EXPECT_DOUBLE_EQ(TimeStrToSeconds(QStringLiteral("N/A")), 0);
  EXPECT_DOUBLE_EQ(TimeStrToSeconds(QStringLiteral("2:30")), 7200);  // no second colon
  EXPECT_DOUBLE_EQ(TimeStrToSeconds(QStringLiteral("x:01:02")), 62);
}

TEST(Probe, DurationLine) {
  struct Case {
    const char *line;
    const char *durationStr;
    double duration;
    unsigned seconds, start;
    int bitrate;
  };
  const Case cases[] = {
      {"  Duration: 00:03:25.50, start: 0.000000, bitrate: 857 kb/s", "00:03:25.50", 205500, 206, 0,
       797},
      {"  Duration: 00:00:10.00, start: 1.500000, bitrate: 90 kb/s", "00:00:10.00", 10000, 8, 2,
       90},
      {"  Duration: 00:00:01.00, start: 5.000000, bitrate: 1 kb/s", "00:00:01.00", 1000, 0, 5, 1},
      {"  Duration: N/A, start: 0.000000, bitrate: 705 kb/s", "N/A", 0, 0, 0, 645},
      {"  Duration: 00:00:01.00", "", 0, 0, 0, 0},  // without a comma the line is left alone
  };
  for (const Case &c : cases) {
    const TVideoFileInfo v = Parse({QString::fromLatin1(c.line)});
    EXPECT_EQ(v.DurationStr, QString::fromLatin1(c.durationStr)) << c.line;
    EXPECT_DOUBLE_EQ(v.Duration, c.duration) << c.line;
    EXPECT_EQ(v.Seconds, c.seconds) << c.line;
    EXPECT_EQ(v.Start, c.start) << c.line;
    EXPECT_EQ(v.VideoStreams[0].Bitrate, c.bitrate) << c.line;
    EXPECT_EQ(v.OverallBitrate, 0);
  }
}

TEST(Probe, StreamLines) {
  const TVideoFileInfo v = Parse({
      QStringLiteral("  Stream #0:0: Audio: ape, 44100 Hz, stereo, s16p"),
      QStringLiteral("Guessed Channel Layout for Input Stream #0.1 : mono"),
      QStringLiteral("  Stream #0:1: Audio: ape, 44100 Hz, mono, s16, 705 kb/s"),
      QStringLiteral("  Stream #0:2(eng): Audio: flac, 96000 Hz, stereo, s32 (24 bit), 2000 kb/s"),
      QStringLiteral("  Stream #0:12: Video: h264 (High), yuv420p, 1920x1080 [SAR 1:1 DAR 16:9], "
                     "2500 kb/s, 25 fps, 25 tbr, 1k tbn (default)"),
  });
  EXPECT_EQ(v.NumberOfAudioStreams, 3);
  EXPECT_EQ(v.NumberOfVideoStreams, 1);
  EXPECT_EQ(v.StreamsStr[0].Str1,
            QStringLiteral("Stream #0:0: Audio: ape, 44100 Hz, stereo, s16p"));
  EXPECT_FALSE(v.StreamsStr[4].StreamExists);  // the "Guessed" line is no stream line

  const TAudioStreamInfo &a0 = v.AudioStreams[0];
  EXPECT_TRUE(a0.Exists);
  EXPECT_EQ(a0.Codec, QStringLiteral("ape"));
  EXPECT_EQ(a0.CodecFF, QStringLiteral("ape"));
  EXPECT_EQ(a0.Channels, 2);
  EXPECT_EQ(a0.StreamIndex, 0);
  EXPECT_EQ(a0.BitsPerSample, 0);  // "16p" is no integer

  const TAudioStreamInfo &a1 = v.AudioStreams[1];
  EXPECT_EQ(a1.Channels, 1);
  EXPECT_EQ(a1.BitsPerSample, 16);
  EXPECT_EQ(a1.Bitrate, 705);
  EXPECT_EQ(a1.StreamIndex, 1);

  EXPECT_EQ(v.AudioStreams[2].BitsPerSample, 32);
  EXPECT_EQ(v.AudioStreams[2].StreamIndex, 2);

  const TVideoStreamInfo &vs = v.VideoStreams[0];
  EXPECT_EQ(vs.Codec, QStringLiteral("h264 (High)"));
  EXPECT_EQ(vs.PixelFormat, QStringLiteral("yuv420p"));
  EXPECT_EQ(vs.Width, 1920);
  EXPECT_EQ(vs.Height, 1080);
  EXPECT_EQ(vs.Bitrate, 2500);
  EXPECT_DOUBLE_EQ(vs.FPS, 25);
  EXPECT_EQ(vs.StreamIndex, 1);  // stream 12: only one character is read
}

TEST(Probe, SeventyStreamsKeepSixtyThree) {
  QStringList lines;
  for (int i = 0; i < 70; ++i)
    lines << QStringLiteral("  Stream #0:%1: Audio: mp3, 44100 Hz, stereo, fltp, 128 kb/s").arg(i);
  const TVideoFileInfo v = Parse(lines);
  EXPECT_TRUE(v.StreamsStr[62].StreamExists);
  EXPECT_FALSE(v.StreamsStr[63].StreamExists);
  EXPECT_EQ(v.NumberOfAudioStreams, 63);
  EXPECT_TRUE(v.AudioStreams[47].Exists);
}

TEST(Probe, RealFileMadeByFFmpeg) {
  QTemporaryDir dir;
  const QString wav = dir.filePath(QStringLiteral("mono 'x'.wav"));
  ASSERT_TRUE(testsupport::MakeSine(wav, 3.5, {}, 22050, 1));
  TVideoFileInfo vfi;
  ProbeMediaFile(wav, testsupport::FFmpeg(), vfi);
  EXPECT_EQ(vfi.FileName, wav);
  EXPECT_EQ(vfi.FileSize, QFileInfo(wav).size());
  EXPECT_EQ(vfi.DurationStr, QStringLiteral("00:00:03.50"));
  EXPECT_DOUBLE_EQ(vfi.Duration, 3500);
  EXPECT_EQ(vfi.Seconds, 4u);  // 3.5 goes to the even 4
  EXPECT_EQ(vfi.Start, 0u);
  EXPECT_TRUE(vfi.StreamsStr[0].Str1.startsWith(QLatin1String("Stream #0:0: Audio: pcm_s16le")));
  EXPECT_EQ(vfi.NumberOfAudioStreams, 1);
  EXPECT_EQ(vfi.AudioStreams[0].CodecFF, QStringLiteral("pcm_s16le"));
  EXPECT_EQ(vfi.AudioStreams[0].Channels, 1);
  EXPECT_EQ(vfi.AudioStreams[0].BitsPerSample, 16);
  EXPECT_EQ(vfi.AudioStreams[0].Bitrate, 352);
}

TEST(Probe, MissingFileOrToolGivesNameAndSizeOnly) {
  QTemporaryDir dir;
  const QString wav = dir.filePath(QStringLiteral("a.wav"));
  ASSERT_TRUE(testsupport::WriteFile(wav, QByteArray(100, 'x')));
  TVideoFileInfo vfi;
  vfi.Seconds = 99;
  ProbeMediaFile(wav, dir.filePath(QStringLiteral("no-ffmpeg")), vfi);
  EXPECT_EQ(vfi.FileSize, 100u);
  EXPECT_EQ(vfi.Seconds, 99u);  // the caller clears the record first

  ClearVideoFileInfo(vfi);
  ProbeMediaFile(dir.filePath(QStringLiteral("none.ape")), testsupport::FFmpeg(), vfi);
  EXPECT_EQ(vfi.FileSize, 0u);
  EXPECT_EQ(vfi.FileName, dir.filePath(QStringLiteral("none.ape")));
  EXPECT_EQ(vfi.NumberOfAudioStreams, 0);
}

TEST(Probe, RealApeFixture) {
  const QString ape = testsupport::Fixture(QStringLiteral("ape/taglib_mac-399.ape"));
  if (ape.isEmpty()) GTEST_SKIP() << "fixture missing";
  TVideoFileInfo vfi;
  ProbeMediaFile(ape, testsupport::FFmpeg(), vfi);
  EXPECT_EQ(vfi.AudioStreams[0].CodecFF, QStringLiteral("ape"));
  EXPECT_GT(vfi.AudioStreams[0].Channels, 0);
}

TEST(Probe, CapturedConsoleOfARealApeProbe) {
  const QByteArray bytes = testsupport::ReadFile(
      testsupport::Fixture(QStringLiteral("ffmpeg-console/probe_mac-399.stderr")));
  if (bytes.isEmpty()) GTEST_SKIP() << "fixture missing";
  const TVideoFileInfo v = Parse(QString::fromUtf8(bytes).split(QLatin1Char('\n')));
  EXPECT_EQ(v.DurationStr, QStringLiteral("00:00:03.55"));
  EXPECT_EQ(v.Seconds, 4u);
  EXPECT_EQ(v.VideoStreams[0].Bitrate, 132);
  EXPECT_EQ(v.AudioStreams[0].Codec, QStringLiteral("ape (APE  / 0x20455041)"));
  EXPECT_EQ(v.AudioStreams[0].CodecFF, QStringLiteral("ape"));
  EXPECT_EQ(v.AudioStreams[0].Channels, 2);
  EXPECT_EQ(v.AudioStreams[0].BitsPerSample, 0);  // s16p
}
