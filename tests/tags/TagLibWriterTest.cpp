#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "TagTestSupport.h"
#include "TestSupport.h"
#include "tags/ReplayGain.h"
#include "tags/TagFields.h"
#include "tags/TagLibWriter.h"
#include "tags/TagTransfer.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"

namespace {

struct TFormat {
  TTagFormat format;
  const char *name;
  const char *ext;
  QStringList encoder;
  int rate;
};

const TFormat kFormats[] = {
    {TTagFormat::Flac, "FLAC", "flac", {QStringLiteral("-c:a"), QStringLiteral("flac")}, 44100},
    {TTagFormat::OggOpus,
     "Opus",
     "opus",
     {QStringLiteral("-c:a"), QStringLiteral("libopus"), QStringLiteral("-b:a"),
      QStringLiteral("64k")},
     48000},
    {TTagFormat::Mp4,
     "MP4",
     "m4a",
     {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("96k")},
     44100},
};

QString Sha1(const QByteArray &b) {
  return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha1).toHex());
}

// An output file as the conversion makes it (ffmpeg writes its own small tag into it).
QString MakeOutput(const QTemporaryDir &dir, const TFormat &f,
                   const QString &base = QStringLiteral("out")) {
  const QString path = dir.filePath(base + QLatin1Char('.') + QLatin1String(f.ext));
  EXPECT_TRUE(testsupport::MakeSine(path, 1.0, f.encoder, f.rate)) << f.name;
  return path;
}

// The decoded audio's checksum: tagging must leave every sample as it was.
QString AudioMd5(const QString &path) {
  QString out;
  testsupport::RunFFmpeg({QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0:a"),
                          QStringLiteral("-f"), QStringLiteral("md5"), QStringLiteral("-")},
                         &out);
  const qsizetype at = out.indexOf(QLatin1String("MD5="));
  return at < 0 ? QString() : out.mid(at).trimmed();
}

// A checking tool (flac, metaflac, opusinfo, ffprobe) ends with exit code 0.
void ExpectToolAccepts(const QString &program, const QStringList &args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  ASSERT_TRUE(p.waitForStarted()) << program.toStdString() << " is missing";
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_TRUE(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
      << program.toStdString() << ": " << p.readAll().toStdString();
}

// The format's own tools accept the file: flac decodes it and checks its MD5 and metaflac
// lists its blocks; opusinfo checks the Ogg Opus stream; ffprobe reads the MP4 atoms.
void ExpectAcceptedByTools(const TFormat &f, const QString &path) {
  switch (f.format) {
    case TTagFormat::Flac:
      ExpectToolAccepts(QStringLiteral("flac"), {QStringLiteral("-t"), QStringLiteral("-s"), path});
      ExpectToolAccepts(QStringLiteral("metaflac"), {QStringLiteral("--list"), path});
      break;
    case TTagFormat::OggOpus:
      ExpectToolAccepts(QStringLiteral("opusinfo"), {path});
      break;
    default:
      ExpectToolAccepts(QStringLiteral("ffprobe"),
                        {QStringLiteral("-v"), QStringLiteral("error"), path});
      break;
  }
}

QStringList Strings(const QJsonValue &v) {
  QStringList out;
  for (const auto &x : v.toArray()) out << x.toString();
  return out;
}

// Field name -> values, as mutagen reads them.
QMap<QString, QStringList> Fields(const QJsonDocument &doc) {
  QMap<QString, QStringList> out;
  const QJsonObject o = doc[QStringLiteral("fields")].toObject();
  for (auto it = o.begin(); it != o.end(); ++it) out.insert(it.key(), Strings(it.value()));
  return out;
}

// "type|mime|description|sha1" per picture.
QStringList Pictures(const QJsonDocument &doc) {
  QStringList out;
  for (const auto &p : doc[QStringLiteral("pictures")].toArray())
    out << QStringLiteral("%1|%2|%3|%4")
               .arg(p[QStringLiteral("type")].toInt())
               .arg(p[QStringLiteral("mime")].toString(), p[QStringLiteral("desc")].toString(),
                    p[QStringLiteral("sha1")].toString());
  return out;
}

// Real small pictures made by ffmpeg: opusinfo checks that a picture is the image its MIME
// type names.
QByteArray Picture(const char *name) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QLatin1String(name));
  testsupport::RunFFmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("testsrc=s=32x24"), QStringLiteral("-frames:v"),
                          QStringLiteral("1"), path});
  return testsupport::ReadFile(path);
}
const QByteArray &Jpeg() {
  static const QByteArray bytes = Picture("p.jpg");
  return bytes;
}
const QByteArray &Png() {
  static const QByteArray bytes = Picture("p.png");
  return bytes;
}

TTagFields FullFields() {
  TTagFields f;
  f.Artist = {QStringLiteral("First Artist"), QStringLiteral("Second Artist")};
  f.AlbumArtist = {QStringLiteral("Album Artist")};
  f.Album = {QStringLiteral("Tëst Albüm – Тест")};
  f.Title = {QStringLiteral("Title 𝄞")};
  f.Genre = {QStringLiteral("Rock")};
  f.Date = {QStringLiteral("2004")};
  f.Comment = {QStringLiteral("A comment")};
  f.Lyricist = {QStringLiteral("Writer")};
  f.TrackNumber = QStringLiteral("3");
  f.TrackTotal = QStringLiteral("12");
  f.DiscNumber = QStringLiteral("1");
  f.DiscTotal = QStringLiteral("2");
  f.EncodedBy = EncodedByText();
  f.EncoderSettings = QStringLiteral("-vn -sn -c:a flac");
  TCoverPicture front;
  front.MimeType = QStringLiteral("image/jpeg");
  front.Description = QStringLiteral("front.jpg");
  front.Data = Jpeg();
  TCoverPicture back;
  back.PictureType = 4;
  back.MimeType = QStringLiteral("image/png");
  back.Description = QStringLiteral("back.png");
  back.Data = Png();
  f.Pictures = {front, back};
  return f;
}

TReplayGainValues Gains() {
  TReplayGainValues g;
  g.Track = TLoudnessValue{-24.52, 0.988553};
  g.Album = TLoudnessValue{-20.0, 1.02};
  return g;
}

// What mutagen must read back from FullFields() and Gains(), per format.
QMap<QString, QStringList> ExpectedFields(TTagFormat format) {
  const QString itunes = QStringLiteral("----:com.apple.iTunes:");
  auto L = [](const QString &s) { return QStringList{s}; };
  if (format == TTagFormat::Mp4)
    return {
        {QStringLiteral("©ART"), {QStringLiteral("First Artist"), QStringLiteral("Second Artist")}},
        {QStringLiteral("aART"), L(QStringLiteral("Album Artist"))},
        {QStringLiteral("©alb"), L(QStringLiteral("Tëst Albüm – Тест"))},
        {QStringLiteral("©nam"), L(QStringLiteral("Title 𝄞"))},
        {QStringLiteral("©gen"), L(QStringLiteral("Rock"))},
        {QStringLiteral("©day"), L(QStringLiteral("2004"))},
        {QStringLiteral("trkn"), L(QStringLiteral("3/12"))},
        {QStringLiteral("disk"), L(QStringLiteral("1/2"))},
        {QStringLiteral("©cmt"), L(QStringLiteral("A comment"))},
        {itunes + QStringLiteral("LYRICIST"), L(QStringLiteral("Writer"))},
        {QStringLiteral("©too"), L(EncodedByText())},
        {itunes + QStringLiteral("ENCODERSETTINGS"), L(QStringLiteral("-vn -sn -c:a flac"))},
        {itunes + QStringLiteral("REPLAYGAIN_TRACK_GAIN"), L(QStringLiteral("6.52 dB"))},
        {itunes + QStringLiteral("REPLAYGAIN_TRACK_PEAK"), L(QStringLiteral("0.988553"))},
        {itunes + QStringLiteral("REPLAYGAIN_ALBUM_GAIN"), L(QStringLiteral("2.00 dB"))},
        {itunes + QStringLiteral("REPLAYGAIN_ALBUM_PEAK"), L(QStringLiteral("1.020000"))}};
  QMap<QString, QStringList> v{
      {QStringLiteral("ARTIST"), {QStringLiteral("First Artist"), QStringLiteral("Second Artist")}},
      {QStringLiteral("ALBUMARTIST"), L(QStringLiteral("Album Artist"))},
      {QStringLiteral("ALBUM"), L(QStringLiteral("Tëst Albüm – Тест"))},
      {QStringLiteral("TITLE"), L(QStringLiteral("Title 𝄞"))},
      {QStringLiteral("GENRE"), L(QStringLiteral("Rock"))},
      {QStringLiteral("DATE"), L(QStringLiteral("2004"))},
      {QStringLiteral("TRACKNUMBER"), L(QStringLiteral("3"))},
      {QStringLiteral("TRACKTOTAL"), L(QStringLiteral("12"))},
      {QStringLiteral("DISCNUMBER"), L(QStringLiteral("1"))},
      {QStringLiteral("DISCTOTAL"), L(QStringLiteral("2"))},
      {QStringLiteral("COMMENT"), L(QStringLiteral("A comment"))},
      {QStringLiteral("LYRICIST"), L(QStringLiteral("Writer"))},
      {QStringLiteral("ENCODEDBY"), L(EncodedByText())},
      {QStringLiteral("ENCODERSETTINGS"), L(QStringLiteral("-vn -sn -c:a flac"))}};
  if (format == TTagFormat::OggOpus) {
    // RFC 7845: Q7.8 to -23 LUFS; no peaks, no REPLAYGAIN_* fields.
    v.insert(QStringLiteral("R128_TRACK_GAIN"), L(QStringLiteral("389")));
    v.insert(QStringLiteral("R128_ALBUM_GAIN"), L(QStringLiteral("-768")));
  } else {
    v.insert(QStringLiteral("REPLAYGAIN_TRACK_GAIN"), L(QStringLiteral("6.52 dB")));
    v.insert(QStringLiteral("REPLAYGAIN_TRACK_PEAK"), L(QStringLiteral("0.988553")));
    v.insert(QStringLiteral("REPLAYGAIN_ALBUM_GAIN"), L(QStringLiteral("2.00 dB")));
    v.insert(QStringLiteral("REPLAYGAIN_ALBUM_PEAK"), L(QStringLiteral("1.020000")));
  }
  return v;
}

class TagLibWriter : public testing::Test {
 protected:
  void SetUp() override {
    if (!tagtest::HaveMutagen()) GTEST_SKIP() << "/usr/bin/python3 has no mutagen";
    ASSERT_TRUE(Jpeg().startsWith("\xFF\xD8\xFF") && Png().startsWith("\x89PNG"));
  }
  QTemporaryDir dir;
};

}  // namespace

// Every field, both pictures with their bytes and types, and the gains read back with
// mutagen; nothing of the tag ffmpeg wrote is left; the audio is untouched and the format's
// own tools accept the file.
TEST_F(TagLibWriter, EveryFieldAndPictureReadsBack) {
  for (const TFormat &f : kFormats) {
    SCOPED_TRACE(f.name);
    const QString path = MakeOutput(dir, f, QStringLiteral("Zoë – 𝄞"));
    const QString audio = AudioMd5(path);
    ASSERT_FALSE(audio.isEmpty());
    QString error;
    QList<TLeftOutCover> leftOut;
    ASSERT_TRUE(WriteTagLibTag(f.format, path, FullFields(), Gains(), &error, &leftOut))
        << error.toStdString();
    EXPECT_TRUE(leftOut.isEmpty());

    const QJsonDocument doc = tagtest::MutagenReadTags(path);
    EXPECT_EQ(Fields(doc), ExpectedFields(f.format));
    const QString pictureType = f.format == TTagFormat::Mp4 ? QStringLiteral("-1|") : QString();
    const QString frontDesc = f.format == TTagFormat::Mp4 ? QString() : QStringLiteral("front.jpg");
    const QString backDesc = f.format == TTagFormat::Mp4 ? QString() : QStringLiteral("back.png");
    EXPECT_EQ(Pictures(doc),
              (QStringList{
                  (pictureType.isEmpty() ? QStringLiteral("3|") : pictureType) +
                      QStringLiteral("image/jpeg|") + frontDesc + QLatin1Char('|') + Sha1(Jpeg()),
                  (pictureType.isEmpty() ? QStringLiteral("4|") : pictureType) +
                      QStringLiteral("image/png|") + backDesc + QLatin1Char('|') + Sha1(Png())}));
    EXPECT_EQ(AudioMd5(path), audio);
    ExpectAcceptedByTools(f, path);
    EXPECT_EQ(QDir(dir.path())
                  .entryList(QDir::Files | QDir::Hidden)
                  .filter(QStringLiteral(".velmora-tag-")),
              QStringList());
  }
}

// A second write replaces the whole tag: the album's gains written later do not keep fields
// or pictures of the first write that the second does not have.
TEST_F(TagLibWriter, SecondWriteReplacesTheWholeTag) {
  for (const TFormat &f : kFormats) {
    SCOPED_TRACE(f.name);
    const QString path = MakeOutput(dir, f);
    ASSERT_TRUE(WriteTagLibTag(f.format, path, FullFields(), Gains()));
    TTagFields only;
    only.Title = {QStringLiteral("New")};
    TReplayGainValues album;
    album.Album = TLoudnessValue{-18.0, 0.5};
    ASSERT_TRUE(WriteTagLibTag(f.format, path, only, album));
    const QJsonDocument doc = tagtest::MutagenReadTags(path);
    const QString title =
        f.format == TTagFormat::Mp4 ? QStringLiteral("©nam") : QStringLiteral("TITLE");
    QMap<QString, QStringList> expected{{title, {QStringLiteral("New")}}};
    if (f.format == TTagFormat::OggOpus) {
      expected.insert(QStringLiteral("R128_ALBUM_GAIN"), {QStringLiteral("-1280")});
    } else {
      const QString prefix =
          f.format == TTagFormat::Mp4 ? QStringLiteral("----:com.apple.iTunes:") : QString();
      expected.insert(prefix + QStringLiteral("REPLAYGAIN_ALBUM_GAIN"),
                      {QStringLiteral("0.00 dB")});
      expected.insert(prefix + QStringLiteral("REPLAYGAIN_ALBUM_PEAK"),
                      {QStringLiteral("0.500000")});
    }
    EXPECT_EQ(Fields(doc), expected);
    EXPECT_TRUE(Pictures(doc).isEmpty());
    ExpectAcceptedByTools(f, path);
  }
}

// A FLAC metadata block holds at most 16 MiB - 1 bytes: a picture below the 16 MiB limit of
// the covers but too large for its block is left out (and noted), not written with a length
// that runs into the block type.
TEST_F(TagLibWriter, FlacPictureTooLargeForItsBlockIsLeftOut) {
  const TFormat &flac = kFormats[0];
  const QString path = MakeOutput(dir, flac);
  TTagFields f;
  f.Title = {QStringLiteral("Big")};
  TCoverPicture big;
  big.MimeType = QStringLiteral("image/jpeg");
  big.Description = QStringLiteral("big.jpg");
  big.Data = QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(int(MaxCoverBytes) - 4 - 16, 'b');
  TCoverPicture small = FullFields().Pictures[1];
  f.Pictures = {big, small};
  QList<TLeftOutCover> leftOut;
  QString error;
  ASSERT_TRUE(WriteTagLibTag(flac.format, path, f, {}, &error, &leftOut)) << error.toStdString();
  ASSERT_EQ(leftOut.size(), 1);
  EXPECT_EQ(leftOut[0].Name, QStringLiteral("big.jpg"));
  EXPECT_EQ(leftOut[0].Size, big.Data.size());
  EXPECT_EQ(Pictures(tagtest::MutagenReadTags(path)),
            QStringList{QStringLiteral("4|image/png|back.png|") + Sha1(Png())});
  ExpectAcceptedByTools(flac, path);
}

// Whatever keeps the tag from being written, the file stays byte for byte as it was, no copy
// is left beside it, and the error names the cause.
TEST_F(TagLibWriter, FailuresLeaveTheFileAsItWas) {
  const auto &M = CurrentAppStrings().Main;
  const QString sub = dir.filePath(QStringLiteral("folder"));
  ASSERT_TRUE(QDir().mkpath(sub));
  for (const TFormat &f : kFormats) {
    SCOPED_TRACE(f.name);
    const QString path = QDir(sub).filePath(QStringLiteral("out.") + QLatin1String(f.ext));
    ASSERT_TRUE(testsupport::MakeSine(path, 0.5, f.encoder, f.rate));
    const QByteArray before = testsupport::ReadFile(path);
    const QStringList listing =
        QDir(sub).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    auto expectUnchanged = [&] {
      EXPECT_EQ(testsupport::ReadFile(path), before);
      EXPECT_EQ(QDir(sub).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                listing);
    };
    QString error;

    {  // the folder is read-only: no copy can be made beside the file
      tagtest::TWriteProtect protect(sub);
      if (protect.Works()) {
        EXPECT_FALSE(WriteTagLibTag(f.format, path, FullFields(), Gains(), &error));
        EXPECT_TRUE(error.startsWith(M.TagNoTemporaryFile.section(QStringLiteral("%s"), 0, 0)) &&
                    error.contains(sub))
            << error.toStdString();
        expectUnchanged();
      }
    }
    {  // the file is read-only: it is not replaced behind its back
      tagtest::TWriteProtect protect(path);
      if (protect.Works()) {
        EXPECT_FALSE(WriteTagLibTag(f.format, path, FullFields(), Gains(), &error));
        EXPECT_TRUE(error.startsWith(M.TagFileNotWritable.section(QStringLiteral("%s"), 0, 0)))
            << error.toStdString();
        expectUnchanged();
      }
    }
    // Another format's file under this name, and a file that is no audio at all.
    const TTagFormat other = f.format == TTagFormat::Mp4 ? TTagFormat::Flac : TTagFormat::Mp4;
    EXPECT_FALSE(WriteTagLibTag(other, path, FullFields(), Gains(), &error));
    EXPECT_FALSE(error.isEmpty());
    expectUnchanged();
  }
  const QString text = QDir(sub).filePath(QStringLiteral("notes.flac"));
  ASSERT_TRUE(testsupport::WriteFile(text, "not audio\n"));
  QString error;
  for (const TFormat &f : kFormats) {
    EXPECT_FALSE(WriteTagLibTag(f.format, text, FullFields(), Gains(), &error)) << f.name;
    EXPECT_EQ(error, FormatLangStr(M.TagFileNotReadable,
                                   f.format == TTagFormat::Flac      ? QStringLiteral("FLAC")
                                   : f.format == TTagFormat::OggOpus ? QStringLiteral("Ogg Opus")
                                                                     : QStringLiteral("MP4")));
  }
  EXPECT_EQ(testsupport::ReadFile(text), QByteArray("not audio\n"));
  EXPECT_FALSE(WriteTagLibTag(TTagFormat::Flac, QDir(sub).filePath(QStringLiteral("missing.flac")),
                              FullFields(), Gains(), &error));
  EXPECT_EQ(error, M.TagFileMissing);
  EXPECT_FALSE(WriteTagLibTag(TTagFormat::Id3v2, text, FullFields(), Gains(), &error));
  EXPECT_FALSE(QFile::exists(QDir(sub).filePath(QStringLiteral("missing.flac"))));
}

// The same sources the MP3 path reads: a real APE file's items (multi-value included) and a
// CUE track's texts with the cover beside the sheet, through TagOutputFile.
TEST_F(TagLibWriter, TagOutputFileFromApeAndCueSources) {
  const QString multi = testsupport::Fixture(QStringLiteral("apetag/own_multi-value.ape"));
  const QString cover = dir.filePath(QStringLiteral("cover.jpg"));
  ASSERT_TRUE(testsupport::WriteFile(cover, Jpeg()));
  TTagSource cue;
  cue.Kind = TTagSource::TKind::Cue;
  cue.Cue.Performer = QStringLiteral("Performer");
  cue.Cue.Title = QStringLiteral("Track");
  cue.Cue.TrackNo = QStringLiteral("7");
  cue.Cue.TrackCount = QStringLiteral("12");
  cue.Cue.AlbumArtist = QStringLiteral("Band");
  cue.CoverFile = cover;
  for (const TFormat &f : kFormats) {
    SCOPED_TRACE(f.name);
    const bool mp4 = f.format == TTagFormat::Mp4;
    const QString path = MakeOutput(dir, f);
    TTagOutcome outcome;
    ASSERT_TRUE(
        TagOutputFile(f.format, cue, path, QStringLiteral("-c:a x"), {}, nullptr, {}, &outcome))
        << outcome.Error.toStdString();
    QJsonDocument doc = tagtest::MutagenReadTags(path);
    QMap<QString, QStringList> got = Fields(doc);
    EXPECT_EQ(got.value(mp4 ? QStringLiteral("©ART") : QStringLiteral("ARTIST")),
              QStringList{QStringLiteral("Performer")});
    EXPECT_EQ(got.value(mp4 ? QStringLiteral("aART") : QStringLiteral("ALBUMARTIST")),
              QStringList{QStringLiteral("Band")});
    if (mp4)
      EXPECT_EQ(got.value(QStringLiteral("trkn")), QStringList{QStringLiteral("7/12")});
    else
      EXPECT_EQ(got.value(QStringLiteral("TRACKTOTAL")), QStringList{QStringLiteral("12")});
    EXPECT_FALSE(got.contains(mp4 ? QStringLiteral("©gen") : QStringLiteral("GENRE")));
    ASSERT_EQ(Pictures(doc).size(), 1);
    EXPECT_TRUE(Pictures(doc)[0].endsWith(Sha1(Jpeg())));

    if (multi.isEmpty()) continue;
    TTagSource ape;
    ape.ApeFile = multi;
    ASSERT_TRUE(
        TagOutputFile(f.format, ape, path, QStringLiteral("-c:a x"), {}, nullptr, {}, &outcome))
        << outcome.Error.toStdString();
    doc = tagtest::MutagenReadTags(path);
    got = Fields(doc);
    EXPECT_EQ(got.value(mp4 ? QStringLiteral("©ART") : QStringLiteral("ARTIST")),
              (QStringList{QStringLiteral("First Artist"), QStringLiteral("Second Artist")}));
    EXPECT_TRUE(Pictures(doc).isEmpty());
    ExpectAcceptedByTools(f, path);
  }
}
