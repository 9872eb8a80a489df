/*
 * Checks three lookups against literal tables: the FFmpeg audio arguments, the format descriptors
 * and the ReplayGain texts. The argument test changes fresh default controls, then passes them to
 * GetEncodingParams with a TEncodingParams that carries the source's sample format in and the
 * arguments out. The expected arguments are whole strings, so a missing, extra or reordered one
 * fails the case.
 */
#include <gtest/gtest.h>

#include <functional>

#include "conversion/EncodingParams.h"
#include "conversion/OutputFormats.h"
#include "settings/Profiles.h"

namespace {

TEncoderControls Defaults() { return DefaultEncoderControls(PreparedEncoderControls()); }

}  // namespace

// The arguments of every format: only its own settings, its codec's rate rule, and the
// sample format a FLAC output needs to keep the source's bit depth.
TEST(OutputFormats, AudioArgumentsOfEachFormat) {
  struct TCase {
    const char *name;
    std::function<void(TEncoderControls &)> set;
    const char *sourceFormat;
    const char *args;
    // True only where a rate that was asked for had to be replaced: 44100 for Opus becomes 48000.
    // Opus with no rate set by the case also gets -ar 48000, but that is not reported as mended.
    bool mended;
  };
  const TCase cases[] = {
      {"FLAC default, 16-bit source", [](TEncoderControls &c) { c.OutputFormat = enc::ofFLAC; },
       "s16p", "-vn -sn -c:a flac -compression_level 5 -sample_fmt s16", false},
      {"FLAC level 8, 24-bit source, volume",
       [](TEncoderControls &c) {
         c.OutputFormat = enc::ofFLAC;
         c.FlacCompression = 8;
         // FFmpeg's -vol takes 256 as unchanged loudness, so 50 percent gives 256 * 50 / 100 =
         // 128.
         c.AudioVolume = 50;
       },
       "s32 (24 bit)", "-vn -sn -c:a flac -compression_level 8 -sample_fmt s32 -vol 128", false},
      {"FLAC level out of range, unknown source",
       [](TEncoderControls &c) {
         c.OutputFormat = enc::ofFLAC;
         // Level 12 is held to 8. With an empty source format there is no depth to keep, so
         // -sample_fmt is left out.
         c.FlacCompression = 12;
       },
       "", "-vn -sn -c:a flac -compression_level 8", false},
      {"FLAC ignores the LAME settings",
       [](TEncoderControls &c) {
         c.OutputFormat = enc::ofFLAC;
         // Neither CBR nor 128 may show up in the arguments. The 8-bit planar source goes to s16,
         // which holds all its bits.
         c.BitrateMode = enc::bmiCBR;
         c.AudioBitrate = QStringLiteral("128");
       },
       "u8p", "-vn -sn -c:a flac -compression_level 5 -sample_fmt s16", false},
      {"Opus default", [](TEncoderControls &c) { c.OutputFormat = enc::ofOpus; }, "s16p",
       "-vn -sn -c:a libopus -b:a 160k -vbr on -ar 48000", false},
      {"Opus 96k mono, 48000 asked",
       [](TEncoderControls &c) {
         c.OutputFormat = enc::ofOpus;
         c.OpusBitrate = 96;
         c.AudioSampling = QStringLiteral("48000");
         // The channel count comes from the number that starts the text: "1 - Mono" gives -ac 1.
         c.AudioChannels = QStringLiteral("1 - Mono");
       },
       "fltp", "-vn -sn -c:a libopus -b:a 96k -vbr on -ar 48000 -ac 1", false},
      {"Opus at 44.1 kHz is mended",
       [](TEncoderControls &c) {
         c.OutputFormat = enc::ofOpus;
         c.AudioSampling = QStringLiteral("44100");
       },
       "s16p", "-vn -sn -c:a libopus -b:a 160k -vbr on -ar 48000", true},
      {"Opus bit rate held to 512",
       [](TEncoderControls &c) {
         c.OutputFormat = enc::ofOpus;
         c.OpusBitrate = 900;
       },
       "", "-vn -sn -c:a libopus -b:a 512k -vbr on -ar 48000", false},
      {"AAC 256 at 44.1 kHz",
       [](TEncoderControls &c) {
         c.OutputFormat = enc::ofAAC;
         c.AacBitrate = 256;
         // The same 44100 that Opus has to replace passes unchanged for AAC.
         c.AudioSampling = QStringLiteral("44100");
       },
       "s16p", "-vn -sn -c:a aac -b:a 256k -ar 44100", false},
  };
  for (const TCase &t : cases) {
    TEncoderControls c = Defaults();
    t.set(c);
    TEncodingParams ep;
    ep.fIn = QStringLiteral("/m/a.ape");
    ep.fOut = QStringLiteral("/m/a.out");
    ep.SourceSampleFormat = QString::fromLatin1(t.sourceFormat);
    GetEncodingParams(c, ep);
    EXPECT_EQ(ep.ParamsAudio, QString::fromLatin1(t.args)) << t.name;
    // The text and the list are separate results, so both are held to the same literal.
    EXPECT_EQ(ep.ArgsAudio.join(QLatin1Char(' ')), QString::fromLatin1(t.args)) << t.name;
    EXPECT_EQ(ep.RateMended, t.mended) << t.name;
  }
}

// Extensions, tag families and preview pipes of the formats; the first two keep their
// numbers.
TEST(OutputFormats, Descriptors) {
  // These lists are in the order of the format numbers: position 2, for example, is FLAC in all
  // three.
  const QStringList names = {QStringLiteral("MP3"), QStringLiteral("WAV"), QStringLiteral("FLAC"),
                             QStringLiteral("Opus"), QStringLiteral("AAC")};
  const QStringList exts = {QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("flac"),
                            QStringLiteral("opus"), QStringLiteral("m4a")};
  const TTagFormat tags[] = {TTagFormat::Id3v2, TTagFormat::None, TTagFormat::Flac,
                             TTagFormat::OggOpus, TTagFormat::Mp4};
  // An assertion, because the loop below indexes five entries.
  ASSERT_EQ(OutputFormats().size(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(OutputFormatAt(i).Name, names.at(i));
    EXPECT_EQ(OutputFormatAt(i).Extension, exts.at(i));
    EXPECT_EQ(OutputFormatAt(i).Tags, tags[i]);
  }
  // The pipe format can differ from the file's container: AAC is saved as m4a, but MP4 normally
  // needs a seekable output, which a pipe is not.
  EXPECT_EQ(OutputFormatAt(enc::ofAAC).PipeFormat, QStringLiteral("adts"));
  EXPECT_EQ(OutputFormatAt(enc::ofOpus).PipeFormat, QStringLiteral("ogg"));
  EXPECT_TRUE(OutputFormatAt(enc::ofFLAC).Lossless);
  EXPECT_FALSE(OutputFormatAt(enc::ofAAC).Lossless);
  // A number outside the table falls back to the first format instead of failing.
  EXPECT_EQ(OutputFormatAt(99).Name, QStringLiteral("MP3"));
}

TEST(OutputFormats, ReplayGainTexts) {
  // Case and surrounding blanks are ignored, and a name or its number is accepted: " Album " and
  // "2" both give 2. Other text, the empty one included, gives -1, which keeps it apart from a
  // valid OFF (0).
  const struct {
    const char *text;
    int value;
  } cases[] = {{"OFF", 0}, {"track", 1}, {" Album ", 2}, {"2", 2},
               {"0", 0},   {"yes", -1},  {"", -1},       {"3", -1}};
  for (const auto &c : cases)
    EXPECT_EQ(ReplayGainFromText(QString::fromLatin1(c.text)), c.value) << c.text;
  EXPECT_EQ(ReplayGainKeyText(2), QStringLiteral("ALBUM"));
  EXPECT_EQ(ReplayGainKeyText(0), QStringLiteral("OFF"));
}
