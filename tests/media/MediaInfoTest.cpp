#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "media/FFmpegProbe.h"
#include "media/MediaInfoDll.h"

namespace {

// Answers from a table: "kind/number/parameter" -> text; counts per kind.
class TTableSource : public TMediaInfoSource {
 public:
  QHash<QString, QString> values;
  QHash<int, int> counts;
  void Set(int kind, int number, const char *parameter, const QString &value) {
    values.insert(Key(kind, number, QLatin1String(parameter)), value);
  }
  QString Get(int kind, int number, const QString &parameter) override {
    return values.value(Key(kind, number, parameter));
  }
  int Count(int kind) override { return counts.value(kind); }

 private:
  static QString Key(int kind, int number, const QString &p) {
    return QStringLiteral("%1/%2/%3").arg(kind).arg(number).arg(p);
  }
};

// One audio stream with the given parameters (and a general stream).
TAudioStreamInfo MergeAudio(const QList<std::pair<const char *, QString>> &params,
                            TVideoFileInfo *out = nullptr) {
  TTableSource src;
  src.counts = {{mikGeneral, 1}, {mikAudio, 1}};
  for (const auto &p : params) src.Set(mikAudio, 0, p.first, p.second);
  TVideoFileInfo vfi;
  vfi.Duration = 1000;  // the probe found the duration
  MergeMediaInfo(src, vfi);
  if (out) *out = vfi;
  return vfi.AudioStreams[0];
}

}  // namespace

TEST(MediaInfoMerge, BitrateRules) {
  struct Case {
    const char *bitrate;
    const char *mode;
    int kbps;
  };
  const Case cases[] = {
      {"128000 / 320000", "VBR", 224},  // two modes: the mean
      {"127999", "CBR", 128},           // a constant rate is even
      {"127999", "VBR", 127},
      {"127999", "cbr", 128},  // the mode is compared in upper case
      {"320000", "CBR", 320},
      {"128000 / x", "", 0},  // both sides must be integers
      {"", "", 0},
      {"-5000", "", 0},
  };
  for (const Case &c : cases) {
    const TAudioStreamInfo a = MergeAudio(
        {{"BitRate", QLatin1String(c.bitrate)}, {"BitRate_Mode", QLatin1String(c.mode)}});
    EXPECT_EQ(a.Bitrate, c.kbps) << c.bitrate << " " << c.mode;
    EXPECT_EQ(a.BitrateMode, QLatin1String(c.mode));
  }
}

TEST(MediaInfoMerge, StreamSizeText) {
  struct Case {
    const char *text;
    const char *shown;
    int percent;
  };
  const Case cases[] = {
      {"25.3 MiB (100%)", "25.3 MB", 100},
      {"83.2 KiB (96%)", "83.2 KB", 96},
      {"1.20 GiB (7%)", "1.20 GB", 7},
      {"4.12 MiB", "4.12 MB", 0},  // no share given
      {"172 Bytes (100%)", "172 Bytes", 100},
      {"3 mib (x%)", "3 MB", 0},  // the unit is found without regard to case
      {"", "", 0},
  };
  for (const Case &c : cases) {
    const TAudioStreamInfo a = MergeAudio({{"StreamSize/String", QString::fromUtf8(c.text)}});
    EXPECT_EQ(a.StreamSizeStr, QString::fromUtf8(c.shown)) << c.text;
    EXPECT_EQ(a.StreamSizeInPercent, c.percent) << c.text;
  }
}

TEST(MediaInfoMerge, CodecText) {
  struct Case {
    const char *format, *version, *hint, *info, *codec;
  };
  const Case cases[] = {
      {"Monkey's Audio", "3.990", "", "", "Monkey's Audio - 3.990"},
      {"MPEG Audio", "Version 1", "MP3", "", "MPEG Audio - Version 1 (MP3)"},
      {"PCM", "", "1", "Microsoft PCM", "PCM (Microsoft PCM)"},  // a numeric hint is no name
      {"AAC", "", "", "AAC", "AAC"},  // the codec id only repeats the format
      {"FLAC", "", "", "", "FLAC"},
  };
  for (const Case &c : cases) {
    const TAudioStreamInfo a = MergeAudio({{"Format", QString::fromUtf8(c.format)},
                                           {"Format_Version", QString::fromUtf8(c.version)},
                                           {"CodecID/Hint", QString::fromUtf8(c.hint)},
                                           {"CodecID/Info", QString::fromUtf8(c.info)}});
    EXPECT_EQ(a.Codec, QString::fromUtf8(c.codec));
  }
}

TEST(MediaInfoMerge, FieldsKeepTheirValueUnlessTheTextFits) {
  TVideoFileInfo before;
  TTableSource src;
  src.counts = {{mikGeneral, 1}, {mikAudio, 1}};
  src.Set(mikAudio, 0, "SamplingRate", QStringLiteral("2734688001"));  // beyond 32 bits
  src.Set(mikAudio, 0, "Channel(s)", QStringLiteral("50688"));         // no 8-bit count
  src.Set(mikAudio, 0, "BitDepth", QStringLiteral("24 bits"));
  src.Set(mikAudio, 0, "SamplingCount", QStringLiteral("156555"));
  src.Set(mikAudio, 0, "Channel(s)/String", QStringLiteral("50 688 channels"));
  TVideoFileInfo vfi;
  vfi.AudioStreams[0].SamplingRate = 44100;
  vfi.AudioStreams[0].Channels = 2;  // from the stream line
  vfi.AudioStreams[0].BitsPerSample = 16;
  MergeMediaInfo(src, vfi);
  const TAudioStreamInfo &a = vfi.AudioStreams[0];
  EXPECT_EQ(a.SamplingRate, 44100);
  EXPECT_EQ(a.Channels, 2);
  EXPECT_EQ(a.BitsPerSample, 16);
  EXPECT_EQ(a.Frames, 156555u);
  EXPECT_EQ(a.ChannelsStr, QStringLiteral("50 688 channels"));

  // The original channel count wins over the count after down-mixing.
  const TAudioStreamInfo b = MergeAudio(
      {{"Channel(s)_Original", QStringLiteral("6")}, {"Channel(s)", QStringLiteral("2")}});
  EXPECT_EQ(b.Channels, 6);
}

TEST(MediaInfoMerge, CountsGeneralPartAndDurationFallback) {
  TTableSource src;
  src.counts = {{mikGeneral, 1}, {mikAudio, 2}};
  src.Set(mikGeneral, 0, "StreamCount", QStringLiteral("1"));
  src.Set(mikAudio, 0, "StreamCount", QStringLiteral("2"));
  src.Set(mikText, 0, "StreamCount", QStringLiteral("x"));
  src.Set(mikGeneral, 0, "Format", QStringLiteral("Matroska"));
  src.Set(mikGeneral, 0, "OverallBitRate", QStringLiteral("1411999"));
  src.Set(mikGeneral, 0, "Encoded_Library", QStringLiteral("Lavf59.27.100"));
  src.Set(mikAudio, 0, "Duration", QStringLiteral("3661042"));
  src.Set(mikAudio, 1, "Duration", QStringLiteral("1000"));
  TVideoFileInfo vfi;  // the probe found no duration
  MergeMediaInfo(src, vfi);
  EXPECT_EQ(vfi.NumberOfDataStreams, 2);  // the general stream is not counted
  EXPECT_EQ(vfi.NumberOfAudioStreams, 2);
  EXPECT_EQ(vfi.Format, QStringLiteral("Matroska"));
  EXPECT_EQ(vfi.OverallBitrate, 1411);
  EXPECT_EQ(vfi.EncodedApplication, QStringLiteral("Lavf59.27.100"));
  // The first stream with a duration gives it; the seconds stay as the probe left them.
  EXPECT_DOUBLE_EQ(vfi.Duration, 3661042);
  EXPECT_EQ(vfi.DurationStr, QStringLiteral("01:01:01.042"));
  EXPECT_EQ(vfi.Seconds, 0u);

  // One general and one audio stream: one data stream. A found duration is kept.
  TVideoFileInfo one;
  one.Duration = 5;
  one.DurationStr = QStringLiteral("00:00:00.01");
  TTableSource src1;
  src1.Set(mikGeneral, 0, "StreamCount", QStringLiteral("1"));
  src1.Set(mikAudio, 0, "StreamCount", QStringLiteral("1"));
  src1.Set(mikAudio, 0, "Duration", QStringLiteral("9000"));
  src1.counts = {{mikGeneral, 1}, {mikAudio, 1}};
  MergeMediaInfo(src1, one);
  EXPECT_EQ(one.NumberOfDataStreams, 1);
  EXPECT_DOUBLE_EQ(one.Duration, 5);
  EXPECT_EQ(one.DurationStr, QStringLiteral("00:00:00.01"));
}

TEST(MediaInfoMerge, AtMost48AudioStreams) {
  TTableSource src;
  src.counts = {{mikAudio, 50}};
  for (int i = 0; i < 50; ++i) src.Set(mikAudio, i, "Format", QStringLiteral("S%1").arg(i));
  TVideoFileInfo vfi;
  MergeMediaInfo(src, vfi);
  EXPECT_EQ(vfi.AudioStreams[47].Codec, QStringLiteral("S47"));
  for (const TAudioStreamInfo &a : vfi.AudioStreams) EXPECT_NE(a.Codec, QStringLiteral("S48"));
}

TEST(MediaInfoMerge, VideoStream) {
  TTableSource src;
  src.counts = {{mikVideo, 1}};
  src.Set(mikVideo, 0, "Format", QStringLiteral("AVC"));
  src.Set(mikVideo, 0, "CodecID", QStringLiteral("avc1"));
  src.Set(mikVideo, 0, "BitRate", QStringLiteral("2500000"));
  src.Set(mikVideo, 0, "Width", QStringLiteral("1920"));
  src.Set(mikVideo, 0, "Height", QStringLiteral("1080"));
  src.Set(mikVideo, 0, "FrameRate", QStringLiteral("25,000"));
  src.Set(mikVideo, 0, "DisplayAspectRatio/String", QStringLiteral("16:9"));
  src.Set(mikVideo, 0, "FrameCount", QStringLiteral("-1"));
  TVideoFileInfo vfi;
  vfi.Duration = 10000;
  MergeMediaInfo(src, vfi);
  const TVideoStreamInfo &v = vfi.VideoStreams[0];
  EXPECT_EQ(v.Codec, QStringLiteral("AVC (avc1)"));
  EXPECT_EQ(v.Bitrate, 2500);
  EXPECT_EQ(v.Width, 1920);
  EXPECT_DOUBLE_EQ(v.FPS, 25);
  EXPECT_EQ(v.Frames, 250u);  // a negative count: duration times frame rate
}

TEST(MediaInfoLibrary, FailuresLeaveTheRecordAlone) {
  TVideoFileInfo probe;
  probe.Format = QStringLiteral("from ffmpeg");
  probe.AudioStreams[0].Bitrate = 705;
  QTemporaryDir dir;
  const QString notALibrary = dir.filePath(QStringLiteral("libmediainfo.so"));
  ASSERT_TRUE(testsupport::WriteFile(notALibrary, "not a library"));
  const QString ape = testsupport::Fixture(QStringLiteral("ape/taglib_mac-399.ape"));
  const QString input = ape.isEmpty() ? notALibrary : ape;

  {  // no library at all
    TMediaInfoLibrary lib;
    EXPECT_FALSE(lib.Load(notALibrary, QString()));
    EXPECT_FALSE(
        lib.Load(dir.filePath(QStringLiteral("missing.so")), QStringLiteral("nolib.so.9")));
    TVideoFileInfo vfi = probe;
    ReadMediaInfo(input, lib, vfi);
    EXPECT_EQ(vfi.Format, probe.Format);
  }
  {  // a library without the entry points (zlib)
    TMediaInfoLibrary lib;
    ASSERT_TRUE(lib.Load(QString(), QStringLiteral("libz.so.1")));
    EXPECT_FALSE(lib.CanQuery());
    TVideoFileInfo vfi = probe;
    ReadMediaInfo(input, lib, vfi);
    EXPECT_EQ(vfi.Format, probe.Format);
    EXPECT_EQ(vfi.AudioStreams[0].Bitrate, 705);
  }
  {  // the real library, and a file it cannot open
    TMediaInfoLibrary lib;
    ASSERT_TRUE(lib.Load(notALibrary, QStringLiteral("libmediainfo.so.0")))
        << "Debian's libmediainfo0v5 is missing";
    EXPECT_TRUE(lib.CanQuery());
    EXPECT_TRUE(lib.Count_GetA && lib.GetA && lib.Inform && lib.Option);  // all twenty
    TVideoFileInfo vfi = probe;
    ReadMediaInfo(dir.filePath(QStringLiteral("gone.ape")), lib, vfi);
    EXPECT_EQ(vfi.Format, probe.Format);
    EXPECT_EQ(vfi.NumberOfDataStreams, 0);
  }
}

// The library opens files by their 8-bit name; a name outside ASCII must open also when
// the program was started in the C locale.
TEST(MediaInfoLibrary, NonAsciiNameInTheCLocale) {
  const QString child = qEnvironmentVariable("VELMORA_MEDIAINFO_CHILD");
  if (!child.isEmpty()) {
    // The child: started with LANG=C by the test below.
    TVideoFileInfo vfi;
    ReadMediaInfo(child, QString(), vfi);
    std::printf("FORMAT=%s\nRATE=%d\n", vfi.Format.toUtf8().constData(),
                vfi.AudioStreams[0].SamplingRate);
    return;
  }
  QTemporaryDir dir;
  const QString name = dir.filePath(QStringLiteral("Чайковский – Étude №1 音楽.mp3"));
  ASSERT_TRUE(testsupport::MakeSine(name, 0.5, {}, 22050, 1));
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char *v : {"LC_ALL", "LC_CTYPE", "LANGUAGE"}) env.remove(QLatin1String(v));
  env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
  env.insert(QStringLiteral("VELMORA_MEDIAINFO_CHILD"), name);
  p.setProcessEnvironment(env);
  p.start(QCoreApplication::applicationFilePath(),
          {QStringLiteral("--gtest_filter=MediaInfoLibrary.NonAsciiNameInTheCLocale")});
  ASSERT_TRUE(p.waitForFinished(60000));
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("FORMAT=MPEG Audio\n"))) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("RATE=22050\n"))) << out.toStdString();
}
