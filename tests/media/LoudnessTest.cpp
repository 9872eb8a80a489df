#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>

#include <ebur128.h>

#include "TestSupport.h"
#include "media/LoudnessMeter.h"
#include "media/ProcessLoudnessReader.h"
#include "media/WavLoudnessStream.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"

namespace {

using TPeak = TLoudnessMeter::TPeak;

QByteArray LE16(quint16 v) {
  QByteArray b(2, '\0');
  qToLittleEndian(v, b.data());
  return b;
}
QByteArray LE32(quint32 v) {
  QByteArray b(4, '\0');
  qToLittleEndian(v, b.data());
  return b;
}

// A float WAV stream as ffmpeg writes it to a pipe: unknown sizes, an extensible "fmt "
// chunk, a LIST chunk, then the samples. `format` 3 is float, 1 integer PCM.
QByteArray WavHeader(int channels, int rate, quint16 format = 3, quint16 bits = 32,
                     quint32 dataSize = 0xFFFFFFFFu) {
  const quint16 align = quint16(channels * bits / 8);
  QByteArray fmt = LE16(0xFFFE) + LE16(quint16(channels)) + LE32(quint32(rate)) +
                   LE32(quint32(rate) * align) + LE16(align) + LE16(bits) + LE16(22) + LE16(bits) +
                   LE32(channels == 2 ? 3 : 4) + LE16(format) +
                   QByteArray("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  return QByteArray("RIFF") + LE32(0xFFFFFFFFu) + "WAVE" + "fmt " + LE32(quint32(fmt.size())) +
         fmt + "LIST" + LE32(5) + "INFOx" + '\0' + "data" + LE32(dataSize);
}

QByteArray Floats(const std::vector<float> &samples) {
  QByteArray b(qsizetype(samples.size() * 4), '\0');
  for (std::size_t i = 0; i < samples.size(); ++i) {
    quint32 v;
    std::memcpy(&v, &samples[i], 4);
    qToLittleEndian(v, b.data() + 4 * i);
  }
  return b;
}

// `seconds` of a stereo sine at `amplitude` in both channels.
std::vector<float> Sine(double amplitude, double hz, int rate, double seconds) {
  std::vector<float> s;
  for (int i = 0; i < int(rate * seconds); ++i) {
    const float v = float(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate));
    s.push_back(v);
    s.push_back(v);
  }
  return s;
}

// What ffmpeg's own EBU R128 meter (the ebur128 filter) says at the end of its input:
// integrated loudness, true peak and sample peak (three decimals).
struct TFFmpegMeter {
  double I = NAN, TruePeak = NAN, SamplePeak = NAN;
};
TFFmpegMeter FFmpegMeter(const QStringList &inputs) {
  QStringList args;
  QString chain;
  for (int i = 0; i < inputs.size(); ++i) {
    args << QStringLiteral("-i") << inputs[i];
    chain += QStringLiteral("[%1:a]").arg(i);
  }
  chain += QStringLiteral(
               "concat=n=%1:v=0:a=1,ebur128=peak=true+sample:metadata=1,"
               "ametadata=mode=print:file=-")
               .arg(inputs.size());
  args << QStringLiteral("-filter_complex") << chain << QStringLiteral("-f")
       << QStringLiteral("null") << QStringLiteral("-");
  QString out;
  EXPECT_EQ(testsupport::RunFFmpeg(args, &out), 0);
  TFFmpegMeter m;
  auto last = [&out](const char *key) {
    const auto all =
        QRegularExpression(QStringLiteral("lavfi\\.r128\\.%1=(\\S+)").arg(QLatin1String(key)))
            .globalMatch(out);
    double v = NAN;
    for (auto it = all; it.hasNext();) v = it.next().captured(1).toDouble();
    return v;
  };
  m.I = last("I");
  m.TruePeak = last("true_peak");
  m.SamplePeak = last("sample_peak");
  return m;
}

// Runs ffmpeg with an encoded output and the measuring output, as a conversion would.
struct TRun {
  int exitCode = -1;
  bool streamOk = false;
  QString error;
  QByteArray stderrText;
  std::unique_ptr<TLoudnessMeter> meter;
};
TRun ConvertAndMeasure(const QStringList &args, TPeak peak = TPeak::True) {
  QProcess p;
  TProcessLoudnessReader reader(p, peak);
  p.start(testsupport::FFmpeg(), QStringList{QStringLiteral("-hide_banner"),
                                             QStringLiteral("-nostdin"), QStringLiteral("-y")} +
                                     args);
  TRun r;
  if (!p.waitForFinished(120000)) return r;
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.streamOk = reader.Finish();
  r.error = reader.Stream().Error();
  r.stderrText = p.readAllStandardError();
  r.meter = reader.Stream().TakeMeter();
  return r;
}

// A stereo sine file made by ffmpeg's expression source, as FLAC.
QString MakeSineFile(const QTemporaryDir &dir, const QString &name, double amplitude, double hz,
                     double seconds, int rate = 48000, const QString &phase = QStringLiteral("0")) {
  const QString path = dir.filePath(name);
  const QString wave = QStringLiteral("%1*sin(2*PI*%2*t+%3)").arg(amplitude).arg(hz).arg(phase);
  EXPECT_EQ(testsupport::RunFFmpeg(
                {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("aevalsrc=%1|%1:s=%2:d=%3").arg(wave).arg(rate).arg(seconds),
                 QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-sample_fmt"),
                 QStringLiteral("s32"), path}),
            0);
  return path;
}

}  // namespace

// The header may arrive in any pieces: a stream fed one byte at a time, or in odd-sized
// pieces, measures exactly what it measures in one piece.
TEST(WavLoudnessStream, PiecesOfAnySizeMeasureTheSame) {
  const QByteArray stream =
      WavHeader(2, 8000) + Floats(Sine(0.5, 440, 8000, 0.6)) + Floats(Sine(0.25, 440, 8000, 0.6));
  TWavLoudnessStream whole(TPeak::Sample);
  ASSERT_TRUE(whole.Feed(stream));
  ASSERT_TRUE(whole.Finish());
  ASSERT_TRUE(whole.Meter());
  EXPECT_EQ(whole.Meter()->Frames(), 9600);
  EXPECT_NEAR(whole.Meter()->Peak(), 0.5, 1e-6);
  const double lufs = whole.Meter()->Loudness().value_or(NAN);
  for (const qsizetype piece : {1, 3, 7, 4096}) {
    TWavLoudnessStream s(TPeak::Sample);
    for (qsizetype at = 0; at < stream.size(); at += piece)
      ASSERT_TRUE(s.Feed(stream.mid(at, piece))) << piece;
    ASSERT_TRUE(s.Finish()) << piece;
    EXPECT_EQ(s.Meter()->Frames(), 9600) << piece;
    EXPECT_DOUBLE_EQ(s.Meter()->Loudness().value_or(NAN), lufs) << piece;
    EXPECT_EQ(s.Meter()->Peak(), whole.Meter()->Peak()) << piece;
  }
}

// The integer streams ffmpeg writes for integer encoders measure like floats of the same
// values.
TEST(WavLoudnessStream, IntegerSamplesMeasureLikeFloats) {
  const std::vector<float> sine = Sine(0.5, 997, 8000, 1.0);
  QByteArray s16, s32;
  for (const float v : sine) {
    s16 += LE16(quint16(qint16(std::lround(v * 32768.0))));
    s32 += LE32(quint32(qint32(std::lround(double(v) * 2147483648.0))));
  }
  TWavLoudnessStream f(TPeak::Sample), i16(TPeak::Sample), i32(TPeak::Sample);
  ASSERT_TRUE(f.Feed(WavHeader(2, 8000) + Floats(sine)) && f.Finish());
  ASSERT_TRUE(i16.Feed(WavHeader(2, 8000, 1, 16) + s16) && i16.Finish())
      << i16.Error().toStdString();
  ASSERT_TRUE(i32.Feed(WavHeader(2, 8000, 1, 32) + s32) && i32.Finish())
      << i32.Error().toStdString();
  for (const TWavLoudnessStream *s : {&i16, &i32}) {
    EXPECT_EQ(s->Meter()->Frames(), 8000);
    EXPECT_NEAR(*s->Meter()->Loudness(), *f.Meter()->Loudness(), 0.001);
    EXPECT_NEAR(s->Meter()->Peak(), f.Meter()->Peak(), 1.0 / 32768);
  }
}

TEST(WavLoudnessStream, UnusableStreamsSayWhy) {
  const auto &M = CurrentAppStrings().Main;
  const QByteArray frame = Floats({0.1f, 0.1f});
  struct Case {
    const char *name;
    QByteArray bytes;
    QString error;  // after Feed and Finish
  };
  const Case cases[] = {
      {"not RIFF", QByteArray("ID3\x03") + QByteArray(60, 'x'), M.PcmStreamNotWav},
      {"24-bit integers", WavHeader(2, 44100, 1, 24) + QByteArray(12, '\0'),
       M.PcmStreamSampleFormat},
      {"64-bit floats", WavHeader(2, 44100, 3, 64) + QByteArray(16, '\0'), M.PcmStreamSampleFormat},
      {"no fmt chunk", QByteArray("RIFF") + LE32(0) + "WAVE" + "data" + LE32(0xFFFFFFFFu) + frame,
       M.PcmStreamNotWav},
      {"ends in the header", WavHeader(2, 44100).left(30), M.PcmStreamCut},
      {"ends inside a frame", WavHeader(2, 44100) + frame + frame.left(5), M.PcmStreamCut},
      {"no stream at all", QByteArray(), M.PcmStreamCut},
      {"bounded data cut short", WavHeader(2, 44100, 3, 32, 80) + frame, M.PcmStreamCut},
      {"a rate libebur128 refuses", WavHeader(2, 8) + frame,
       FormatLangStr(M.PcmStreamCannotMeasure, QStringLiteral("2"), QStringLiteral("8"))},
  };
  for (const Case &c : cases) {
    TWavLoudnessStream s;
    s.Feed(c.bytes);
    EXPECT_FALSE(s.Finish()) << c.name;
    EXPECT_TRUE(s.Failed()) << c.name;
    EXPECT_EQ(s.Error(), c.error) << c.name;
    // Later bytes are taken and ignored.
    EXPECT_FALSE(s.Feed(frame)) << c.name;
  }
  // A data chunk with its real size ends there; what follows it is not audio.
  TWavLoudnessStream bounded(TPeak::Sample);
  EXPECT_TRUE(bounded.Feed(WavHeader(2, 44100, 3, 32, 8) + frame + QByteArray("junk\xFF\xFF\xFF")));
  EXPECT_TRUE(bounded.Finish());
  EXPECT_EQ(bounded.Meter()->Frames(), 1);
  EXPECT_NEAR(bounded.Meter()->Peak(), 0.1, 1e-7);
}

// A sine of known level, measured while ffmpeg converts it: the loudness agrees with
// ffmpeg's ebur128 meter and with the level (a 997 Hz sine at 0.5 in both channels is
// 20 log10(0.5) = -6.02 LUFS), the peaks with ffmpeg's.
TEST(Loudness, SineOfKnownLevelAgreesWithFFmpegsMeter) {
  QTemporaryDir dir;
  const QString src = MakeSineFile(dir, QStringLiteral("sine.flac"), 0.5, 997, 5.0);
  const TFFmpegMeter ref = FFmpegMeter({src});
  for (const TPeak peak : {TPeak::True, TPeak::Sample}) {
    TRun r = ConvertAndMeasure(
        QStringList{QStringLiteral("-i"), src, QStringLiteral("-c:a"), QStringLiteral("flac"),
                    dir.filePath(QStringLiteral("out.flac"))} +
            TProcessLoudnessReader::OutputArgs(),
        peak);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText.toStdString();
    ASSERT_TRUE(r.streamOk) << r.error.toStdString();
    EXPECT_EQ(r.meter->Frames(), 5 * 48000);
    EXPECT_NEAR(r.meter->Loudness().value_or(NAN), ref.I, 0.1);
    EXPECT_NEAR(r.meter->Loudness().value_or(NAN), 20 * std::log10(0.5), 0.1);
    EXPECT_NEAR(r.meter->Peak(), peak == TPeak::True ? ref.TruePeak : ref.SamplePeak, 0.001);
  }
}

// True peak is the peak between the samples: a quarter-rate sine sampled at 45 degrees of
// its phase has samples of 0.707 of its height. libebur128 finds the height within 1.5 %
// (ffmpeg's own true-peak meter says 0.857 for 0.8 here, so the sine's height is the
// reference); the sample peak is ffmpeg's exactly.
TEST(Loudness, TruePeakLiesBetweenTheSamples) {
  QTemporaryDir dir;
  const QString src = MakeSineFile(dir, QStringLiteral("sine.flac"), 0.8, 12000, 3.0, 48000,
                                   QStringLiteral("PI/4"));
  const TFFmpegMeter ref = FFmpegMeter({src});
  std::map<TPeak, double> peaks;
  for (const TPeak peak : {TPeak::True, TPeak::Sample}) {
    TRun r = ConvertAndMeasure(QStringList{QStringLiteral("-i"), src, QStringLiteral("-f"),
                                           QStringLiteral("null"), QStringLiteral("-")} +
                                   TProcessLoudnessReader::OutputArgs(),
                               peak);
    ASSERT_TRUE(r.streamOk) << r.error.toStdString();
    EXPECT_NEAR(r.meter->Loudness().value_or(NAN), ref.I, 0.1);
    peaks[peak] = r.meter->Peak();
  }
  EXPECT_NEAR(peaks[TPeak::Sample], ref.SamplePeak, 0.001);
  EXPECT_NEAR(peaks[TPeak::Sample], 0.8 * std::sqrt(0.5), 0.001);
  EXPECT_NEAR(peaks[TPeak::True], 0.8, 0.8 * 0.015);
}

// Two tracks at different levels form an album: its loudness is that of a meter over both
// tracks' audio (ffmpeg's, over the joined files), not the average of the two figures.
TEST(Loudness, AlbumCombinesTheTracksExactly) {
  QTemporaryDir dir;
  // 6 dB apart, both above the relative gate; measured at their own rates (48 and 44.1 kHz).
  const QString quiet = MakeSineFile(dir, QStringLiteral("1.flac"), 0.2, 440, 6.0);
  const QString loud = MakeSineFile(dir, QStringLiteral("2.flac"), 0.4, 1000, 6.0, 44100);
  std::vector<std::unique_ptr<TLoudnessMeter>> tracks;
  for (const QString &src : {quiet, loud}) {
    TRun r = ConvertAndMeasure(QStringList{QStringLiteral("-i"), src, QStringLiteral("-c:a"),
                                           QStringLiteral("libmp3lame"),
                                           dir.filePath(QStringLiteral("out.mp3"))} +
                               TProcessLoudnessReader::OutputArgs());
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_TRUE(r.streamOk) << r.error.toStdString();
    EXPECT_NEAR(r.meter->Loudness().value_or(NAN), FFmpegMeter({src}).I, 0.1);
    tracks.push_back(std::move(r.meter));
  }
  const auto album = TLoudnessMeter::CombinedLoudness({tracks[0].get(), tracks[1].get()});
  ASSERT_TRUE(album);
  const TFFmpegMeter ref = FFmpegMeter({quiet, loud});
  EXPECT_NEAR(*album, ref.I, 0.1);
  const double average = (*tracks[0]->Loudness() + *tracks[1]->Loudness()) / 2;
  EXPECT_GT(std::abs(average - ref.I), 0.5);
  EXPECT_NEAR(std::max(tracks[0]->Peak(), tracks[1]->Peak()), ref.TruePeak, 0.001);

  // Silence and audio shorter than one 400 ms block have no loudness; they do not spoil an
  // album they belong to.
  TLoudnessMeter silence(2, 48000);
  const std::vector<float> zeros(2 * 48000, 0.0f);
  ASSERT_TRUE(silence.AddFrames(zeros.data(), 48000));
  EXPECT_FALSE(silence.Loudness());
  EXPECT_EQ(silence.Peak(), 0.0);
  TLoudnessMeter shortClip(2, 48000);
  const std::vector<float> clip = Sine(0.5, 997, 48000, 0.3);
  ASSERT_TRUE(shortClip.AddFrames(clip.data(), qint64(clip.size() / 2)));
  EXPECT_FALSE(shortClip.Loudness());
  EXPECT_NEAR(*TLoudnessMeter::CombinedLoudness({tracks[0].get(), tracks[1].get(), &silence}),
              *album, 0.01);
  EXPECT_FALSE(TLoudnessMeter::CombinedLoudness({}));
  EXPECT_FALSE(TLoudnessMeter(0, 48000).IsValid());
}

// The album's value is that of one meter fed every track in turn, also where the blocks that
// span the joint of two tracks decide it: a quiet track below the relative gate of a loud
// one, short tracks, a length that is no whole number of 100 ms steps, fed in pieces of any
// size. (Past such a length the tracks' own blocks lie off the joined meter's by a fraction
// of a step, and a track may have one block more or less: 0.02 dB on tracks of 3 s and 5 s,
// a hundredth of that on these.)
TEST(Loudness, AlbumHasTheBlocksAcrossTheJointsOfItsTracks) {
  const struct {
    const char *what;
    double loudSeconds, quietSeconds, quietAmplitude;
  } cases[] = {{"15 dB apart", 6.0, 4.0, 0.09},
               {"4 dB apart", 23.37, 15.21, 0.32},
               {"a short quiet end", 5.0, 0.45, 0.05}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<float> loud = Sine(0.5, 997, 44100, c.loudSeconds);
    const std::vector<float> quiet = Sine(c.quietAmplitude, 440, 44100, c.quietSeconds);
    TLoudnessMeter a(2, 44100), b(2, 44100), whole(2, 44100);
    for (std::size_t at = 0; at < loud.size(); at += 2 * 4000) {
      const qint64 frames = qint64(std::min<std::size_t>(2 * 4000, loud.size() - at) / 2);
      ASSERT_TRUE(a.AddFrames(loud.data() + at, frames));
    }
    ASSERT_TRUE(b.AddFrames(quiet.data(), qint64(quiet.size() / 2)));
    ASSERT_TRUE(whole.AddFrames(loud.data(), qint64(loud.size() / 2)));
    ASSERT_TRUE(whole.AddFrames(quiet.data(), qint64(quiet.size() / 2)));
    const auto album = TLoudnessMeter::CombinedLoudness({&a, &b});
    ASSERT_TRUE(album && whole.Loudness());
    EXPECT_NEAR(*album, *whole.Loudness(), 0.01);
  }
}

// One ffmpeg run encodes each output format and sends the same samples to its standard
// output, while its progress still comes on standard error. What is measured during the run
// is what a meter reads from the finished output, also when the output is mixed down to
// mono (which ffmpeg scales differently for integer and float encoders) from sources that
// decode to 16-bit, 32-bit and float samples.
TEST(Loudness, EveryOutputFormatIsMeasuredWhileItIsEncoded) {
  QTemporaryDir dir;
  const QString flac = MakeSineFile(dir, QStringLiteral("src.flac"), 0.3, 440, 3.0, 44100);
  struct Source {
    const char *name, *format;  // the probe's sample format
    QStringList encoder;
  };
  const Source sources[] = {
      {"s16.flac", "s16", {QStringLiteral("-sample_fmt"), QStringLiteral("s16")}},
      {"s32.flac", "s32", {QStringLiteral("-sample_fmt"), QStringLiteral("s32")}},
      {"flt.mp3",
       "fltp",
       {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-q:a"),
        QStringLiteral("0")}},
  };
  struct Format {
    const char *ext;
    const char *codec;   // the argument builder's AudioCodec
    const char *probed;  // what ffprobe names
    QStringList encoder;
    QStringList sampleOptions;  // repeated for the measuring output
    int rate;
  };
  const Format formats[] = {
      {"mp3",
       "libmp3lame",
       "mp3",
       {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-q:a"),
        QStringLiteral("2")},
       {},
       44100},
      {"wav", "", "pcm_s16le", {}, {}, 44100},
      {"flac",
       "flac",
       "flac",
       {QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-compression_level"),
        QStringLiteral("5")},
       {},
       44100},
      {"opus",
       "libopus",
       "opus",
       {QStringLiteral("-c:a"), QStringLiteral("libopus"), QStringLiteral("-b:a"),
        QStringLiteral("160k"), QStringLiteral("-vbr"), QStringLiteral("on")},
       {QStringLiteral("-ar"), QStringLiteral("48000")},
       48000},
      {"m4a",
       "aac",
       "aac",
       {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
        QStringLiteral("192k")},
       {QStringLiteral("-t"), QStringLiteral("2.5")},
       44100},
  };
  for (const Source &src : sources) {
    const QString in = dir.filePath(QLatin1String(src.name));
    ASSERT_EQ(testsupport::RunFFmpeg(QStringList{QStringLiteral("-i"), flac} + src.encoder +
                                     QStringList{in}),
              0);
    for (const Format &f : formats) {
      SCOPED_TRACE(std::string(src.name) + " to " + f.ext);
      const QString out = dir.filePath(QStringLiteral("out.") + QLatin1String(f.ext));
      const QStringList sample =
          f.sampleOptions + QStringList{QStringLiteral("-ac"), QStringLiteral("1")};
      const QString pcm =
          TProcessLoudnessReader::PcmCodec(QLatin1String(f.codec), QLatin1String(src.format));
      TRun r = ConvertAndMeasure(
          QStringList{QStringLiteral("-i"), in, QStringLiteral("-vn"), QStringLiteral("-sn")} +
          f.encoder + sample + QStringList{out} + TProcessLoudnessReader::OutputArgs(sample, pcm));
      ASSERT_EQ(r.exitCode, 0) << r.stderrText.toStdString();
      ASSERT_TRUE(r.streamOk) << r.error.toStdString();
      EXPECT_TRUE(r.stderrText.contains("time=")) << "progress stays on standard error";
      EXPECT_EQ(r.meter->SampleRate(), f.rate);
      EXPECT_EQ(r.meter->Channels(), 1);
      EXPECT_NEAR(r.meter->Loudness().value_or(NAN), FFmpegMeter({out}).I, 0.1);
      const double seconds = double(r.meter->Frames()) / r.meter->SampleRate();
      EXPECT_NEAR(seconds, f.sampleOptions.contains(QStringLiteral("-t")) ? 2.5 : 3.0, 0.03);
      QProcess p;
      p.start(QStringLiteral("ffprobe"),
              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
               QStringLiteral("stream=codec_name,sample_rate,channels"), QStringLiteral("-of"),
               QStringLiteral("csv=p=0"), out});
      ASSERT_TRUE(p.waitForFinished(60000));
      EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                QStringLiteral("%1,%2,1").arg(QLatin1String(f.probed)).arg(f.rate));
    }
  }
}

// The true peak comes from an oversampler of Velmora's own, which must find what libebur128's
// true-peak mode finds: on noise, a quarter-rate sine at 45 degrees (its peaks lie between
// the samples), a loud stretch followed by a quiet one with a single click (the quiet blocks
// are left out, the click's block is not), at the 4x, 2x and 1x rates, from floats and
// integers fed in pieces of odd sizes.
TEST(Loudness, TruePeakFindsWhatLibebur128Finds) {
  struct TSignal {
    const char *name;
    std::vector<float> samples;  // stereo
  };
  std::vector<TSignal> signals;
  {
    std::vector<float> noise;
    quint32 seed = 12345;
    for (int i = 0; i < 2 * 30000; ++i) {
      seed = seed * 1664525u + 1013904223u;
      noise.push_back(0.9f * (float(seed >> 8) / float(1 << 24) * 2 - 1));
    }
    signals.push_back({"noise", noise});
  }
  {
    std::vector<float> s;
    for (int i = 0; i < 20000; ++i) {
      const float v = float(0.8 * std::sin(std::numbers::pi / 2 * i + std::numbers::pi / 4));
      s.push_back(v);
      s.push_back(-v);
    }
    signals.push_back({"quarter-rate sine", s});
  }
  {
    std::vector<float> s = Sine(0.5, 997, 44100, 0.5);
    const std::vector<float> quiet = Sine(0.01, 440, 44100, 1.0);
    s.insert(s.end(), quiet.begin(), quiet.end());
    // A click of three samples whose true peak lies above its samples, in the right channel.
    const std::size_t at = s.size() - 2 * 7001;
    s[at + 1] = 0.6f;
    s[at + 3] = 0.6f;
    s[at + 5] = -0.2f;
    signals.push_back({"click after a quiet stretch", s});
  }
  for (const TSignal &sig : signals) {
    for (const int rate : {44100, 96000, 192000}) {
      for (const bool integers : {false, true}) {
        SCOPED_TRACE(std::string(sig.name) + " " + std::to_string(rate) +
                     (integers ? " int" : " float"));
        std::vector<qint16> shorts;
        for (const float v : sig.samples)
          shorts.push_back(qint16(std::lround(std::clamp(v, -1.0f, 0.99997f) * 32768)));
        ebur128_state *ref = ebur128_init(2, unsigned(rate), EBUR128_MODE_TRUE_PEAK);
        ASSERT_NE(ref, nullptr);
        TLoudnessMeter meter(2, rate, TPeak::True);
        const std::size_t frames = sig.samples.size() / 2;
        const std::size_t pieces[] = {1, 7, 1000, 4097, 333};
        for (std::size_t done = 0, p = 0; done < frames; ++p) {
          const std::size_t n = std::min(pieces[p % 5], frames - done);
          if (integers) {
            ebur128_add_frames_short(ref, shorts.data() + 2 * done, n);
            ASSERT_TRUE(meter.AddFrames(shorts.data() + 2 * done, qint64(n)));
          } else {
            ebur128_add_frames_float(ref, sig.samples.data() + 2 * done, n);
            ASSERT_TRUE(meter.AddFrames(sig.samples.data() + 2 * done, qint64(n)));
          }
          done += n;
        }
        double expected = 0;
        for (unsigned c = 0; c < 2; ++c) {
          double v = 0;
          ebur128_true_peak(ref, c, &v);
          expected = std::max(expected, v);
        }
        ebur128_destroy(&ref);
        EXPECT_NEAR(meter.Peak(), expected, 1e-6);
        if (rate < 192000 && std::string(sig.name) != "noise")
          EXPECT_GT(
              meter.Peak(), 1.05 * [&] {
                TLoudnessMeter sample(2, rate, TPeak::Sample);
                if (integers)
                  sample.AddFrames(shorts.data(), qint64(frames));
                else
                  sample.AddFrames(sig.samples.data(), qint64(frames));
                return sample.Peak();
              }());
      }
    }
  }
}
