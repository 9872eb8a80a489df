#include <gtest/gtest.h>

#include "media/FileInfoReport.h"

TEST(FileInfoTexts, GeneralPart) {
  struct Case {
    int overall;
    const char *shown;
  };
  for (const Case &c :
       {Case{1411, "1 411 kb/s"}, Case{0, "0 kb/s"}, Case{1234567, "1 234 567 kb/s"}}) {
    TVideoFileInfo vfi;
    vfi.OverallBitrate = c.overall;
    EXPECT_EQ(GeneralInfoTexts(vfi).OverallBitrate, QLatin1String(c.shown));
  }
  TVideoFileInfo vfi;
  vfi.FileName = QStringLiteral("/music//disc/Album.ape");
  vfi.FileSize = 1536;
  vfi.Format = QStringLiteral("Matroska");
  vfi.FormatInfo = QStringLiteral("Matroska container");
  const TGeneralInfoTexts g = GeneralInfoTexts(vfi);
  EXPECT_EQ(g.FileName, QStringLiteral("Album.ape"));
  EXPECT_EQ(g.Directory, QStringLiteral("/music/disc"));
  EXPECT_EQ(g.FileSize, QStringLiteral("1.50 KB"));
  EXPECT_EQ(g.Format, QStringLiteral("Matroska (Matroska container)"));
  vfi.FormatInfo.clear();
  vfi.FileName = QStringLiteral("/x.ape");
  EXPECT_EQ(GeneralInfoTexts(vfi).Format, QStringLiteral("Matroska"));
  EXPECT_EQ(GeneralInfoTexts(vfi).Directory, QStringLiteral("/"));
}

TEST(FileInfoTexts, AudioStream) {
  TAudioStreamInfo a;
  TAudioStreamTexts t = AudioStreamTexts(a);
  // Zeros: no bit rate, rate, depth or size; channels and samples show their 0.
  EXPECT_EQ(t.Bitrate, QString());
  EXPECT_EQ(t.SamplingRate, QString());
  EXPECT_EQ(t.BitsPerSample, QString());
  EXPECT_EQ(t.StreamSize, QString());
  EXPECT_EQ(t.Channels, QStringLiteral("0"));
  EXPECT_EQ(t.Frames, QStringLiteral("~ 0"));
  EXPECT_EQ(t.StreamIndex, QStringLiteral("0"));

  a.Bitrate = 320;
  a.BitrateMode = QStringLiteral("CBR");
  a.SamplingRate = 44100;
  a.BitsPerSample = 16;
  a.Frames = 156555;
  a.StreamSizeStr = QStringLiteral("83.2 KB");
  a.StreamSizeInPercent = 96;
  a.StreamIndex = 1;
  t = AudioStreamTexts(a);
  EXPECT_EQ(t.Bitrate, QStringLiteral("320 kb/s  CBR"));
  a.BitrateMode.clear();  // lossless formats have no mode
  EXPECT_EQ(AudioStreamTexts(a).Bitrate, QStringLiteral("320 kb/s"));
  EXPECT_EQ(t.SamplingRate, QStringLiteral("44 100 Hz"));
  EXPECT_EQ(t.BitsPerSample, QStringLiteral("16"));
  EXPECT_EQ(t.Frames, QStringLiteral("~ 156 555"));
  EXPECT_EQ(t.StreamSize, QStringLiteral("83.2 KB (96%)"));

  a.StreamSizeStr = QStringLiteral("4.12 MB");  // the library gave no share
  a.StreamSizeInPercent = 0;
  EXPECT_EQ(AudioStreamTexts(a).StreamSize, QStringLiteral("4.12 MB"));
  a.StreamSizeStr = QStringLiteral("0");
  EXPECT_EQ(AudioStreamTexts(a).StreamSize, QString());
}

TEST(FileInfoTexts, StreamLineSplitsAtTheSecondColon) {
  struct Case {
    const char *line, *key, *value;
  };
  const Case cases[] = {
      {"Stream #0:0(eng): Audio: ape", "Stream #0:0(eng)", "Audio: ape"},
      {"Stream #0:1: Video: mjpeg (Baseline), yuvj420p, 15x15 (attached pic)", "Stream #0:1",
       "Video: mjpeg (Baseline), yuvj420p, 15x15 (attached pic)"},
      {"Stream #0.0", "", "Stream #0.0"},
      {"Stream #0:0", "", "Stream #0:0"},
  };
  for (const Case &c : cases) {
    const TStreamRow r = SplitStreamLine(QLatin1String(c.line));
    EXPECT_EQ(r.first, QLatin1String(c.key)) << c.line;
    EXPECT_EQ(r.second, QLatin1String(c.value)) << c.line;
  }
}

TEST(FileInfoReport, LayoutWithTwoAudioStreams) {
  TVideoFileInfo vfi;
  vfi.NumberOfAudioStreams = 2;
  vfi.AudioStreams[0].Codec = QStringLiteral("FLAC");
  vfi.AudioStreams[1].Codec = QStringLiteral("MPEG Audio");
  vfi.AudioStreams[1].Bitrate = 128;
  vfi.AudioStreams[1].BitrateMode = QStringLiteral("CBR");
  vfi.AudioStreams[1].StreamIndex = 1;

  TFileInfoReport r;
  r.Title = QStringLiteral("Velmora 1.0 - Video file information report");
  r.FileCaption = QStringLiteral("File:");
  r.Path = QStringLiteral("/m/two.mka");
  r.GeneralCaption = QStringLiteral("GENERAL INFO");
  r.General = {{QStringLiteral("File size:"), QStringLiteral("1.00 KB")},
               {QStringLiteral("Duration:"), QStringLiteral("00:00:01.00")}};
  r.AudioStreamCaption = QStringLiteral("AUDIO STREAM");
  for (int i = 0; i < 11; ++i) r.AudioLabels.append(QStringLiteral("L%1:").arg(i));
  r.AudioStreams = AllAudioStreamTexts(vfi);
  r.DataStreamsCaption = QStringLiteral("DATA STREAMS:");
  for (int i = 0; i < 10; ++i)
    r.Rows.append({QStringLiteral("Stream #0:%1").arg(i), QStringLiteral("Audio: flac")});

  const QStringList lines = FileInfoReportLines(r);
  const QString s(71, QLatin1Char('-'));
  const QStringList head = {r.Title,
                            QString(),
                            QStringLiteral("File: /m/two.mka"),
                            QString(),
                            s,
                            QStringLiteral("GENERAL INFO"),
                            QString(),
                            QStringLiteral("File size: 1.00 KB"),
                            QStringLiteral("Duration: 00:00:01.00"),
                            QString(),
                            s,
                            QStringLiteral("AUDIO STREAM 1"),
                            QStringLiteral("L0: FLAC")};
  EXPECT_EQ(lines.mid(0, head.size()), head);
  const qsizetype second = lines.indexOf(QStringLiteral("AUDIO STREAM 2"));
  ASSERT_GT(second, 0);
  EXPECT_EQ(lines.at(second - 1), s);
  EXPECT_EQ(lines.at(second + 1), QStringLiteral("L0: MPEG Audio"));
  EXPECT_EQ(lines.at(second + 3), QStringLiteral("L2: 128 kb/s  CBR"));
  EXPECT_EQ(lines.at(second + 11), QStringLiteral("L10: 1"));
  EXPECT_EQ(lines.at(second + 12), QString());
  EXPECT_EQ(lines.at(second + 13), s);
  EXPECT_EQ(lines.at(second + 14), QStringLiteral("DATA STREAMS:"));
  EXPECT_EQ(lines.at(second + 15), QStringLiteral("   1: Stream #0:0 - Audio: flac"));
  EXPECT_EQ(lines.last(), QStringLiteral("  10: Stream #0:9 - Audio: flac"));
  EXPECT_EQ(lines.size(), second + 25);
  EXPECT_FALSE(lines.contains(QStringLiteral("AUDIO STREAM 3")));

  // No audio stream and no table: the report ends after the general part.
  r.AudioStreams.clear();
  r.Rows.clear();
  EXPECT_EQ(FileInfoReportLines(r).last(), QStringLiteral("Duration: 00:00:01.00"));
}
