// What an audio file says of its own audio: a WAV file's data chunk, a FLAC file's
// STREAMINFO, an MP3 file's LAME header. Each is checked against ffmpeg decoding the file.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "cue/CUEFiles.h"
#include "cue/RipChecksums.h"
#include "media/AudioFileFacts.h"
#include "media/PcmChecksumJob.h"

using namespace testsupport;

namespace {

// The file decoded by ffmpeg to 16-bit PCM at its own rate and channel count.
QByteArray DecodedPcm(const QString &file, const QString &dir) {
  const QString raw = dir + QStringLiteral("/decoded.raw");
  QFile::remove(raw);
  EXPECT_EQ(RunFFmpeg({QStringLiteral("-i"), file, QStringLiteral("-f"), QStringLiteral("s16le"),
                       QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), raw}),
            0);
  return ReadFile(raw);
}

// Stereo noise of `samples` samples at `rate`.
QString Noise(const QString &path, qint64 samples, int rate = 44100, int channels = 2,
              const QStringList &extra = {}) {
  EXPECT_EQ(
      RunFFmpeg(QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                            QStringLiteral("anoisesrc=d=5:c=pink:a=0.4:r=%1").arg(rate),
                            QStringLiteral("-ac"), QString::number(channels), QStringLiteral("-af"),
                            QStringLiteral("atrim=end_sample=%1").arg(samples)} +
                extra + QStringList{path}),
      0);
  return path;
}

}  // namespace

// A WAV file's data chunk gives its length and the CRC of its samples, with the chunks ffmpeg
// writes before it (LIST) stepped over; a header never finished counts to the end of the file.
TEST(AudioFileFacts, WavDataChunk) {
  QTemporaryDir tmp;
  const QString wav = Noise(tmp.filePath(QStringLiteral("a.wav")), 44100 + 17);
  ASSERT_EQ(AudioFileKindOf(ReadAudioFileHead(wav)), TAudioFileKind::Wav);
  TWavFacts f;
  ASSERT_TRUE(ReadWavFacts(wav, f));
  const QByteArray pcm = DecodedPcm(wav, tmp.path());
  EXPECT_TRUE(f.Pcm);
  EXPECT_EQ(f.Channels, 2);
  EXPECT_EQ(f.SampleRate, 44100);
  EXPECT_EQ(f.Bits, 16);
  EXPECT_EQ(f.Samples, 44100 + 17);
  EXPECT_EQ(f.Crc, Crc32(0, pcm.constData(), pcm.size()));

  // The size field says more than the file holds.
  QByteArray bytes = ReadFile(wav);
  bytes.chop(400);
  const QString cut = tmp.filePath(QStringLiteral("cut.wav"));
  ASSERT_TRUE(WriteFile(cut, bytes));
  ASSERT_TRUE(ReadWavFacts(cut, f));
  EXPECT_EQ(f.Samples, 44100 + 17 - 100);
  EXPECT_EQ(f.Crc, Crc32(0, pcm.constData(), pcm.size() - 400));

  QString why;
  WriteFile(tmp.filePath(QStringLiteral("text.wav")), "RIFF\x10\0\0\0WAVEjunk");
  EXPECT_FALSE(ReadWavFacts(tmp.filePath(QStringLiteral("text.wav")), f, &why));
  EXPECT_FALSE(why.isEmpty());
  EXPECT_FALSE(ReadWavFacts(tmp.filePath(QStringLiteral("missing.wav")), f, &why));
}

// A FLAC file keeps its sample count and the MD5 of its samples; the MD5 of a stretch of an
// image (one decode, several stretches) is the one a FLAC file cut from it keeps.
TEST(AudioFileFacts, FlacStreamInfoAndTheImageMd5) {
  QTemporaryDir tmp;
  const qint64 frames = 3 * 75 + 11;
  const QString image = Noise(tmp.filePath(QStringLiteral("image.wav")), frames * 588);
  const struct {
    qint64 from, to;  // CD frames; -1: to the end
  } cuts[] = {{0, 100}, {100, -1}};
  QList<TPcmRange> ranges;
  QList<TFlacFacts> facts;
  for (const auto &c : cuts) {
    TPcmRange r{c.from * 588, c.to < 0 ? -1 : c.to * 588, {}, true};
    ranges.append(r);
    const QString flac = tmp.filePath(QStringLiteral("%1.flac").arg(c.from));
    // Cut as a split cuts: to the microsecond of the frame.
    QStringList args{QStringLiteral("-ss"), FramesToTimeStrUs(c.from), QStringLiteral("-i"), image};
    if (c.to >= 0) args << QStringLiteral("-t") << FramesToTimeStrUs(c.to - c.from);
    ASSERT_EQ(RunFFmpeg(args << flac), 0);
    ASSERT_EQ(AudioFileKindOf(ReadAudioFileHead(flac)), TAudioFileKind::Flac);
    TFlacFacts f;
    ASSERT_TRUE(ReadFlacFacts(ReadAudioFileHead(flac), f));
    EXPECT_EQ(f.SampleRate, 44100);
    EXPECT_EQ(f.Channels, 2);
    EXPECT_EQ(f.Bits, 16);
    EXPECT_TRUE(f.Md5Set());
    EXPECT_EQ(f.Md5,
              QCryptographicHash::hash(DecodedPcm(flac, tmp.path()), QCryptographicHash::Md5));
    facts.append(f);
  }
  TPcmChecksumJob job(FFmpeg());
  QSignalSpy done(&job, &TPcmChecksumJob::finished);
  ASSERT_TRUE(job.Start(image, ranges));
  ASSERT_TRUE(done.wait(60000));
  ASSERT_TRUE(job.Result().Ok());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(job.Result().Ranges.at(i).Samples, facts.at(i).Samples) << i;
    EXPECT_EQ(job.Result().Ranges.at(i).Md5, facts.at(i).Md5) << i;
  }
  EXPECT_FALSE(ReadFlacFacts("fLaC\x80", facts[0]));
}

// The length an MP3 file's LAME header gives (frames x samples per frame - delay - padding)
// is the length ffmpeg decodes it to, at every kind of frame: MPEG-1 stereo and mono, MPEG-2
// (576 samples a frame), resampled, constant bit rate (an "Info" header), each behind the
// ID3v2 tag ffmpeg writes. A file without the header has no known length.
TEST(AudioFileFacts, Mp3LengthFromTheLameHeader) {
  QTemporaryDir tmp;
  const struct {
    const char *what;
    qint64 samples;
    int rate, channels;
    QStringList extra;
    int outputRate;
  } cases[] = {
      {"stereo", 3 * 44100 + 1234, 44100, 2, {}, 44100},
      {"one CD frame", 588, 44100, 2, {}, 44100},
      {"mono", 44100 + 5, 44100, 1, {}, 44100},
      {"MPEG-2", 22050 + 99, 22050, 2, {}, 22050},
      {"resampled", 44100 + 777, 44100, 2, {QStringLiteral("-ar"), QStringLiteral("48000")}, 48000},
      {"constant bit rate",
       30000,
       44100,
       2,
       {QStringLiteral("-b:a"), QStringLiteral("320k")},
       44100},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const QString mp3 =
        Noise(tmp.filePath(QStringLiteral("%1.mp3").arg(++n)), c.samples, c.rate, c.channels,
              QStringList{QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                          QStringLiteral("-q:a"), QStringLiteral("2")} +
                  c.extra);
    const QByteArray head = ReadAudioFileHead(mp3);
    ASSERT_EQ(AudioFileKindOf(head), TAudioFileKind::Mp3);
    TMp3Facts f;
    ASSERT_TRUE(ReadMp3Facts(head, f));
    EXPECT_EQ(f.SampleRate, c.outputRate);
    EXPECT_EQ(f.Channels, c.channels);
    const qint64 decoded = DecodedPcm(mp3, tmp.path()).size() / (2 * c.channels);
    EXPECT_EQ(f.Samples(), decoded);
  }
  const QString bare = Noise(tmp.filePath(QStringLiteral("bare.mp3")), 44100, 44100, 2,
                             {QStringLiteral("-write_xing"), QStringLiteral("0")});
  TMp3Facts f;
  EXPECT_FALSE(ReadMp3Facts(ReadAudioFileHead(bare), f));
  EXPECT_EQ(AudioFileKindOf("neither"), TAudioFileKind::Unknown);
}
