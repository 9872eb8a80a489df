#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "TestSupport.h"
#include "cue/CuePage.h"

using namespace testsupport;

namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

TCueOutNameInfo Row(const char *no, const char *title, const char *artist) {
  TCueOutNameInfo i;
  i.No = S(no);
  i.Title = S(title);
  i.Artist = S(artist);
  i.Tracks = QStringLiteral("12");
  i.Album = QStringLiteral("Album");
  i.AlbumArtist = QStringLiteral("Band");
  i.Genre = QStringLiteral("Rock");
  i.Year = QStringLiteral("1999");
  i.Comment = QStringLiteral("EAC");
  i.AudioFile = QStringLiteral("/music/Band/image.ape");
  return i;
}

}  // namespace

TEST(CueOutFileName, MasksAndValues) {
  const struct {
    TCueOutNameInfo Info;
    const char *Mask;
    const char *Dir;
    const char *Want;
  } cases[] = {
      {Row("3", "Beta", "Alpha"), "<NO>. <ARTIST> - <TITLE>", "/out", "/out/03. Alpha - Beta.mp3"},
      {Row("3", "Beta", "Alpha"), "<no>. <title>", "/out", "/out/03. Beta.mp3"},
      {Row("3", "Beta", "Alpha"), "  ", "/out", "/out/03. Beta.mp3"},
      {Row("3", "Beta", "Alpha"), "", "/out/", "/out/03. Beta.mp3"},
      {Row("12", "T", "A"), "<NO>", "/out", "/out/12.mp3"},
      {Row("123", "T", "A"), "<NO>", "/out", "/out/123.mp3"},
      {Row("7", "T", "A"), "<NO>", "/out", "/out/07.mp3"},
      {Row("1", "AC/DC: \"Live\"", "A"), "<TITLE>", "/out", "/out/AC_DC_ 'Live'.mp3"},
      {Row("1", "a\\b*c?d", "A"), "<TITLE>", "/out", "/out/a_b_c_d.mp3"},
      {Row("1", "T", "A"), "<ALBUM_ARTIST> - <ALBUM> (<YEAR>, <GENRE>, <COMMENT>) <NO>-<TRACKS>",
       "/out", "/out/Band - Album (1999, Rock, EAC) 01-12.mp3"},
      // Unknown tokens stay (their brackets cannot stand in a name); values are never
      // expanded again.
      {Row("1", "<ARTIST> and <NO>", "Who"), "<TITLE> <FOO>", "/out",
       "/out/_ARTIST_ and _NO_ _FOO_.mp3"},
      // No folder: the folder of the track's audio file.
      {Row("2", "T", "A"), "<NO>. <TITLE>", "", "/music/Band/02. T.mp3"},
      {Row("2", "T", "A"), "<NO>. <TITLE>", "/", "/02. T.mp3"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(GetCueOutFileName(c.Info, S(c.Mask), QStringLiteral(".mp3"), S(c.Dir)), S(c.Want))
        << c.Mask;

  TCueOutNameInfo rootFile = Row("1", "T", "A");
  rootFile.AudioFile = QStringLiteral("/image.ape");
  EXPECT_EQ(GetCueOutFileName(rootFile, QString(), QStringLiteral(".wav"), QString()),
            QStringLiteral("/01. T.wav"));
}

TEST(CueFileMasks, FileBuiltInsAndShippedList) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("cue_file_mask.txt"));
  ASSERT_TRUE(WriteFile(path,
                        "\xEF\xBB\xBF; comment\r\n\r\n  <NO> - <TITLE>  \r\n   ; indented "
                        "comment\r\n\t\r\n(<NO>) <ARTIST>\r\n"));
  EXPECT_EQ(LoadCueFileMasks(path),
            (QStringList{QStringLiteral("<NO> - <TITLE>"), QStringLiteral("(<NO>) <ARTIST>")}));

  const QStringList builtIn = LoadCueFileMasks(dir.filePath(QStringLiteral("missing.txt")));
  EXPECT_EQ(builtIn, DefaultCueFileMasks());
  ASSERT_EQ(builtIn.size(), 6);
  EXPECT_EQ(builtIn.first(), QStringLiteral("<NO>. <TITLE>"));
  EXPECT_EQ(builtIn.last(), QStringLiteral("(<NO>) <ARTIST> - <ALBUM> - <TITLE>"));

  const QStringList shipped =
      LoadCueFileMasks(QStringLiteral(VELMORA_SOURCE_DIR "/resources/data/cue_file_mask.txt"));
  ASSERT_GT(shipped.size(), 1);
  EXPECT_EQ(shipped.first(), QStringLiteral("<NO>. <TITLE>"));
  for (const QString &m : shipped) EXPECT_FALSE(m.startsWith(QLatin1Char(';')));
}

TEST(CueAudioLine, CodecNamesReadAsPeopleNameThem) {
  const struct {
    const char *codec, *shown;
  } cases[] = {
      // ffmpeg's stream text with its codec tag
      {"pcm_s16le ([1][0][0][0] / 0x0001)", "PCM signed 16-bit little-endian"},
      {"pcm_s24be", "PCM signed 24-bit big-endian"},
      {"pcm_u8 ([1][0][0][0] / 0x0001)", "PCM unsigned 8-bit"},
      {"pcm_f32le", "PCM 32-bit floating point little-endian"},
      {"mp3 (mp3float)", "MP3 (MPEG audio layer 3)"},
      {"flac", "FLAC (Free Lossless Audio Codec)"},
      {"ape", "Monkey's Audio"},
      // an id the table does not know loses only the tag
      {"adpcm_ms ([2][0][0][0] / 0x0002)", "adpcm_ms"},
      // MediaInfo's names stay
      {"PCM", "PCM"},
      {"FLAC", "FLAC"},
      {"MPEG Audio - Version 1 (Layer 3)", "MPEG Audio - Version 1 (Layer 3)"},
      {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(CodecDisplayName(QString::fromUtf8(c.codec)).toStdString(), c.shown) << c.codec;
}
