/*
 * Checks the ID3v2 writer byte for byte against hand-built tags and through mutagen, ffprobe and
 * ffmpeg, and the reader against our own, foreign and damaged tags. A tag object is filled frame
 * by frame and saved to a buffer through TagBytes or into a file. A file save overwrites the old
 * tag in place when the new one fits; otherwise it rewrites the file with 4096 bytes of padding.
 * The stream layout test proves the bytes by hand, and later tests rely on that when they use
 * TagBytes to build the expected file content. Where mutagen is absent, the checks that need it
 * are skipped.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>

#include "TagTestSupport.h"
#include "TestSupport.h"
#include "tags/ID3v2Library.h"

namespace {

// Writes the tag to memory with the given number of zero bytes behind the frames. A failed save is
// reported, but the test goes on with whatever was written.
QByteArray TagBytes(TID3v2Tag &tag, int padding) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  EXPECT_EQ(tag.SaveToStream(buf, padding), ID3v2Result::Success);
  return bytes;
}

// Size of the ID3v2 tag at the start of `bytes` (header included), 0 when none.
qint64 Id3Size(const QByteArray &bytes) {
  if (!bytes.startsWith("ID3") || bytes.size() < 10) return 0;
  // The size field holds 7 bits per byte and leaves out the 10-byte header: 00 00 20 22 is 32 *
  // 128 + 34 = 4130, so the tag takes 4140 bytes.
  return qint64(SyncSafeDecode(bytes.mid(6, 4), 4)) + 10;
}

QStringList FrameIds(const QJsonDocument &doc) {
  QStringList ids;
  for (const auto &f : doc[QStringLiteral("frames")].toArray())
    ids << f[QStringLiteral("id")].toString();
  return ids;
}

// Gives the first frame with this id, or an empty object when there is none.
QJsonObject Frame(const QJsonDocument &doc, const QString &id) {
  for (const auto &f : doc[QStringLiteral("frames")].toArray())
    if (f[QStringLiteral("id")].toString() == id) return f.toObject();
  return {};
}

// Several strings in one frame are joined with '|'. A missing frame and an empty text both give an
// empty string, so a check for empty text needs FrameIds to show that the frame is there.
QString Text(const QJsonDocument &doc, const QString &id) {
  QStringList parts;
  for (const auto &v : Frame(doc, id)[QStringLiteral("text")].toArray()) parts << v.toString();
  return parts.join(QLatin1Char('|'));
}

// Mixes Latin-1, Cyrillic and two characters above U+FFFF, so a writer that is limited to Latin-1
// or drops surrogate pairs cannot pass.
const QString kNonBmp = QStringLiteral("Zoë – Тест 𝄞😀");

}  // namespace

TEST(ID3v2Writer, Helpers) {
  struct TSync {
    std::uint32_t value;
    QByteArray bytes;
  };
  // Each byte carries 7 bits: 128 moves into the next byte as 01 00, and 0x0FFFFFFF is the largest
  // value that four bytes can hold.
  for (const TSync &c : {TSync{0, QByteArray(4, '\0')}, TSync{4130, QByteArray("\0\0\x20\x22", 4)},
                         TSync{0x0FFFFFFF, QByteArray("\x7F\x7F\x7F\x7F")},
                         TSync{128, QByteArray("\0\0\x01\0", 4)}}) {
    EXPECT_EQ(SyncSafeEncode(c.value, 4), c.bytes) << c.value;
    EXPECT_EQ(SyncSafeDecode(c.bytes, 4), c.value) << c.value;
  }
  // Top bits are ignored on decoding; a short array gives what it has.
  EXPECT_EQ(SyncSafeDecode(QByteArray("\xFF\x80\x80\x81"), 4), 0x0FE00001u);
  EXPECT_EQ(SyncSafeDecode(QByteArray("\x01"), 4), 1u);

  // Identifiers are cut to four characters or filled up with zeros. Those zeros make "AB" invalid
  // below, where just capital letters and digits pass.
  EXPECT_EQ(StrToFrameID(QStringLiteral("TIT2x")), (TFrameID{'T', 'I', 'T', '2'}));
  EXPECT_EQ(StrToFrameID(QStringLiteral("AB")), (TFrameID{'A', 'B', 0, 0}));
  EXPECT_EQ(StrToLanguageID(QStringLiteral("eng")), (TLanguageID{'e', 'n', 'g'}));
  for (const char *ok : {"TIT2", "COMM", "1234"})
    EXPECT_TRUE(IsValidFrameID(StrToFrameID(QLatin1String(ok)))) << ok;
  for (const char *bad : {"tit2", "TI T", "AB", "TIT-"})
    EXPECT_FALSE(IsValidFrameID(StrToFrameID(QLatin1String(bad)))) << bad;
}

TEST(ID3v2Writer, StreamLayoutIsVersion23WithUtf16Texts) {
  TID3v2Tag tag;
  ASSERT_TRUE(tag.SetUnicodeText(QStringLiteral("TIT2"), QString()));
  ASSERT_TRUE(tag.SetUnicodeText(QStringLiteral("TPE1"), QStringLiteral("ab")));
  // Header 10, TIT2 10 + 5, TPE1 10 + 9 and padding 4096 make 4140. An empty text still takes 5
  // bytes: the encoding, the byte-order mark and a two-byte end.
  EXPECT_EQ(tag.CalculateTagSize(4096), 4140);
  const QByteArray bytes = TagBytes(tag, 4096);
  // The size field says 4130, the total less the header, so it includes the padding. The frame
  // sizes 5 and 9 leave out the 10-byte frame headers. The TPE1 literal is split because the 'a'
  // after \xFE would be read as a hex digit.
  const QByteArray expected = QByteArray("ID3\x03\0\0\0\0\x20\x22", 10) +
                              QByteArray("TIT2\0\0\0\x05\0\0\x01\xFF\xFE\0\0", 15) +
                              QByteArray(
                                  "TPE1\0\0\0\x09\0\0\x01\xFF\xFE"
                                  "a\0b\0\0\0",
                                  19) +
                              QByteArray(4096, '\0');
  EXPECT_EQ(bytes, expected);

  // Setting an identifier again replaces the content and keeps the frame's place; a
  // character outside the BMP becomes a surrogate pair.
  tag.SetUnicodeText(QStringLiteral("TIT2"), QStringLiteral("𝄞"));
  ASSERT_EQ(tag.FrameCount, 2);
  // U+1D11E becomes the pair D834 DD1E, stored low byte first as 34 D8 1E DD.
  EXPECT_EQ(tag.Frames[0]->Stream, QByteArray("\x01\xFF\xFE\x34\xD8\x1E\xDD\0\0", 9));
  tag.SetUnicodeComment(QStringLiteral("COMM"), QStringLiteral("c"), QString(),
                        StrToLanguageID(QStringLiteral("eng")));
  // Encoding 1, the language, then the description and the text, each with its own mark and end.
  // The empty description thus takes 4 bytes: 1 + 3 + 4 + 6 = 14.
  EXPECT_EQ(tag.Frames[2]->Stream, QByteArray("\x01"
                                              "eng\xFF\xFE\0\0\xFF\xFE"
                                              "c\0\0\0",
                                              14));

  // Frames with an invalid identifier or no content are not written.
  tag.AddFrame(StrToFrameID(QStringLiteral("TALB")));
  tag.SetUnicodeText(QStringLiteral("ab"), QStringLiteral("x"));
  // 72 bytes: TALB has no content and "ab" is no valid identifier, so what remains is the header
  // and the TIT2, TPE1 and COMM frames.
  EXPECT_EQ(TagBytes(tag, 0).size(), 10 + (10 + 9) + (10 + 9) + (10 + 14));
}

// Cases where nothing may be written: the file stays byte for byte as it was.
TEST(ID3v2Writer, RefusedSavesLeaveTheFileUntouched) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a.mp3"));
  // The old tag spans 10 + 32 = 42 bytes. A tag with the title "x" needs 27 and would fit in
  // place, so a refusal that came too late would show as changed bytes.
  const QByteArray mp3 = QByteArray("ID3\x03\0\0\0\0\0\x20", 10) + QByteArray(32, '\0') +
                         QByteArray("\xFF\xFB\x90\x64 audio");
  struct TCase {
    const char *name;
    std::function<void(TID3v2Tag &)> fill;
    QByteArray content;
    int result;
  };
  // A tag without frames and a tag whose frames are all empty have separate results. The last case
  // has a valid tag, but the file starts with a RIFF/WAVE header, so the save gives up while
  // examining it.
  const std::vector<TCase> cases = {
      {"no frames", [](TID3v2Tag &) {}, mp3, ID3v2Result::NoFrames},
      {"only empty frames",
       [](TID3v2Tag &t) {
         t.AddFrame(StrToFrameID(QStringLiteral("TIT2")));
         t.AddFrame(StrToFrameID(QStringLiteral("TPE1")));
       },
       mp3, ID3v2Result::EmptyFrames},
      {"version 5",
       [](TID3v2Tag &t) {
         t.SetUnicodeText(QStringLiteral("TIT2"), QStringLiteral("x"));
         t.MajorVersion = 5;
       },
       mp3, ID3v2Result::BadVersion},
      {"a WAV file",
       [](TID3v2Tag &t) { t.SetUnicodeText(QStringLiteral("TIT2"), QStringLiteral("x")); },
       QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16), ID3v2Result::ExamineError},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(testsupport::WriteFile(path, c.content));
    TID3v2Tag tag;
    c.fill(tag);
    EXPECT_EQ(tag.SaveToFile(path), c.result);
    EXPECT_EQ(testsupport::ReadFile(path), c.content);
  }
  // Nor may a refused save leave another file in the folder.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.mp3")});
  // The lack of frames is reported for a path that does not exist as well, and no file is created
  // there. A tag with content would create it, as the rewrite test shows.
  EXPECT_EQ(TID3v2Tag().SaveToFile(dir.filePath(QStringLiteral("missing.mp3"))),
            ID3v2Result::NoFrames);
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.mp3"))));
}

TEST(ID3v2Writer, UnwritableFileOrFolderIsLeftAsItWas) {
  QTemporaryDir dir;
  const QString sub = dir.filePath(QStringLiteral("ro"));
  ASSERT_TRUE(QDir().mkpath(sub));
  const QString path = sub + QStringLiteral("/a.mp3");
  // There is no old tag to overwrite, so a save has to go through the rewrite. The second block
  // depends on this, since an in-place write needs no new file in the folder.
  const QByteArray content = QByteArray("\xFF\xFB\x90\x64") + QByteArray(500, 'x');
  ASSERT_TRUE(testsupport::WriteFile(path, content));
  TID3v2Tag tag;
  tag.SetUnicodeText(QStringLiteral("TIT2"), QStringLiteral("x"));

  {
    tagtest::TWriteProtect protect(path);
    // Permission bits do not stop a superuser, for example; the expected errors could not occur
    // then, so the test ends here.
    if (!protect.Works()) GTEST_SKIP() << "cannot take write access away here";
    EXPECT_EQ(tag.SaveToFile(path), ID3v2Result::CannotOpen);
    EXPECT_EQ(testsupport::ReadFile(path), content);
  }
  // The file is writable but its folder is not: the rewrite cannot make its new file.
  {
    // The first protection ended with its block, so the file can be opened again and the failure
    // comes from the folder: WriteError instead of CannotOpen.
    tagtest::TWriteProtect protect(sub);
    if (!protect.Works()) GTEST_SKIP() << "cannot take write access away here";
    EXPECT_EQ(tag.SaveToFile(path), ID3v2Result::WriteError);
  }
  EXPECT_EQ(testsupport::ReadFile(path), content);
  // Hidden files are listed too, so that a leftover temporary file with a leading dot would be
  // noticed.
  EXPECT_EQ(QDir(sub).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.mp3")});
}

// What follows the old tag is kept exactly, behind the new tag and 4096 bytes of padding.
TEST(ID3v2Writer, RewriteKeepsEverythingAfterTheOldTag) {
  QTemporaryDir dir;
  const QByteArray audio = QByteArray("\xFF\xFB\x90\x64") + QByteArray(300, '\x55');
  struct TCase {
    const char *name;
    QByteArray before;  // null: no file
    QByteArray kept;
  };
  // The size field claims 268435455 bytes in a file of 314. Such a header is not taken for a tag:
  // its bytes count as content and are kept behind the new tag.
  const QByteArray runaway = QByteArray("ID3\x03\0\0\x7F\x7F\x7F\x7F", 10) + audio;
  // The old 15-byte tag, header and "12345", is dropped because the new one needs 62 bytes before
  // padding. A file of just "ID3" and a version byte is too short for a header and is kept whole.
  const std::vector<TCase> cases = {
      {"no tag", audio, audio},
      {"smaller old tag", QByteArray("ID3\x04\0\0\0\0\0\x05", 10) + "12345" + audio, audio},
      {"old tag claiming more than the file holds", runaway, runaway},
      {"file shorter than a tag header", QByteArray("ID3\x03"), QByteArray("ID3\x03")},
      {"empty file", QByteArray(""), QByteArray()},
      {"missing file", QByteArray(), QByteArray()},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QLatin1String(c.name) + QStringLiteral(".mp3"));
    // QByteArray("") is empty but not null, so the empty file is created while the missing one is
    // not. In the last case the save itself has to make the file.
    if (!c.before.isNull()) {
      ASSERT_TRUE(testsupport::WriteFile(path, c.before));
    }
    TID3v2Tag tag;
    tag.SetUnicodeText(QStringLiteral("TIT2"), QStringLiteral("Title"));
    tag.SetUnicodeText(QStringLiteral("TPE1"), QStringLiteral("Artist"));
    ASSERT_EQ(tag.SaveToFile(path), ID3v2Result::Success);
    EXPECT_EQ(testsupport::ReadFile(path), TagBytes(tag, 4096) + c.kept);
  }
  // The replacement leaves no temporary file behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), int(cases.size()));
}

// A real MP3 from ffmpeg: rewritten (ffmpeg's tag is small), then tagged again in place.
// mutagen and ffprobe read what was written; the audio is untouched either way.
TEST(ID3v2Writer, IndependentReadersReadRewrittenAndInPlaceTags) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a.mp3"));
  ASSERT_TRUE(tagtest::MakeMp3(path));
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
  // Read back instead of reusing the value set above, because Qt can report flags for the current
  // user in addition. The rewrite puts a new file in place of the old one, so the permissions must
  // be carried over.
  const QFile::Permissions permissions = QFile::permissions(path);
  const QByteArray original = testsupport::ReadFile(path);
  // ffmpeg's own tag is cut off, so the comparisons below cover just what must survive. The size
  // check after it keeps them from passing on empty data.
  const QByteArray audio = original.mid(Id3Size(original));
  ASSERT_GT(audio.size(), 1000);

  TID3v2Tag tag;
  tag.SetUnicodeText(QStringLiteral("TPE1"), kNonBmp);
  tag.SetUnicodeText(QStringLiteral("TIT2"), QStringLiteral("Title"));
  // An empty text is still written as a frame; mutagen must list TCON below.
  tag.SetUnicodeText(QStringLiteral("TCON"), QString());
  tag.SetUnicodeComment(QStringLiteral("COMM"), QStringLiteral("A comment"), QString(),
                        StrToLanguageID(QStringLiteral("eng")));
  tag.SetUnicodeText(QStringLiteral("TSSE"), QStringLiteral("-vn -sn -c:a libmp3lame"));
  ASSERT_EQ(tag.SaveToFile(path), ID3v2Result::Success);

  const QByteArray rewritten = testsupport::ReadFile(path);
  // With padding 0 this is the header and the frames, which is where the 4096 zero bytes must
  // begin.
  const qint64 newTag = tag.CalculateTagSize(0);
  EXPECT_EQ(Id3Size(rewritten), newTag + 4096);
  EXPECT_EQ(rewritten.mid(newTag, 4096), QByteArray(4096, '\0'));
  EXPECT_EQ(rewritten.mid(newTag + 4096), audio);
  EXPECT_EQ(QFile::permissions(path), permissions);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("a.mp3")});

  if (tagtest::HaveMutagen()) {
    const QJsonDocument id3 = tagtest::MutagenReadId3(path);
    EXPECT_EQ(id3[QStringLiteral("version")].toArray(), (QJsonArray{2, 3, 0}));
    EXPECT_EQ(id3[QStringLiteral("size")].toInt(), newTag + 4096);
    EXPECT_EQ(FrameIds(id3),
              QStringList({QStringLiteral("TPE1"), QStringLiteral("TIT2"), QStringLiteral("TCON"),
                           QStringLiteral("COMM"), QStringLiteral("TSSE")}));
    EXPECT_EQ(Text(id3, QStringLiteral("TPE1")), kNonBmp);
    // Encoding 1 is UTF-16 with a byte-order mark, the form used for these texts in version 2.3.
    EXPECT_EQ(Frame(id3, QStringLiteral("TPE1"))[QStringLiteral("encoding")].toInt(), 1);
    EXPECT_EQ(Text(id3, QStringLiteral("TCON")), QString());
    const QJsonObject comm = Frame(id3, QStringLiteral("COMM"));
    EXPECT_EQ(comm[QStringLiteral("lang")].toString(), QStringLiteral("eng"));
    EXPECT_EQ(comm[QStringLiteral("desc")].toString(), QString());
    EXPECT_EQ(Text(id3, QStringLiteral("COMM")), QStringLiteral("A comment"));
  }
  const QJsonObject tags = tagtest::FFprobeTags(path)[QStringLiteral("format")]
                               .toObject()[QStringLiteral("tags")]
                               .toObject();
  EXPECT_EQ(tags[QStringLiteral("artist")].toString(), kNonBmp);
  EXPECT_EQ(tags[QStringLiteral("title")].toString(), QStringLiteral("Title"));
  EXPECT_EQ(tags[QStringLiteral("comment")].toString(), QStringLiteral("A comment"));

  // A second, smaller tag fits into the first one: written in place, file size kept, zero
  // padding up to the old tag's end.
  TID3v2Tag small;
  // This tag takes 47 bytes: 10 for the header, 10 for the frame header and 27 for the content.
  small.SetUnicodeText(QStringLiteral("TIT2"), QStringLiteral("Other title"));
  ASSERT_EQ(small.SaveToFile(path), ID3v2Result::Success);
  const QByteArray inPlace = testsupport::ReadFile(path);
  ASSERT_EQ(inPlace.size(), rewritten.size());
  // The padding is what remains of the old tag after those 47 bytes, so the expected tag ends
  // exactly where the old one did and the audio does not move.
  EXPECT_EQ(inPlace.left(Id3Size(rewritten)),
            TagBytes(small, int(Id3Size(rewritten) - small.CalculateTagSize(0))));
  EXPECT_EQ(inPlace.mid(Id3Size(rewritten)), audio);
  if (tagtest::HaveMutagen()) {
    const QJsonDocument id3 = tagtest::MutagenReadId3(path);
    // The frames of the first tag are gone: saving replaces the tag and does not merge into it.
    EXPECT_EQ(FrameIds(id3), QStringList{QStringLiteral("TIT2")});
    EXPECT_EQ(Text(id3, QStringLiteral("TIT2")), QStringLiteral("Other title"));
  }
  // Decodes the file and throws the output away; exit code 0 means ffmpeg got through the retagged
  // file.
  EXPECT_EQ(testsupport::RunFFmpeg({QStringLiteral("-i"), path, QStringLiteral("-f"),
                                    QStringLiteral("null"), QStringLiteral("-")}),
            0);
}

TEST(ID3v2Writer, Version24TagsAreReadable) {
  if (!tagtest::HaveMutagen()) GTEST_SKIP() << "/usr/bin/python3 has no mutagen";
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a.mp3"));
  ASSERT_TRUE(tagtest::MakeMp3(path));
  TID3v2Tag tag;
  tag.MajorVersion = 4;
  tag.SetUnicodeText(QStringLiteral("TIT2"), kNonBmp);
  ASSERT_EQ(tag.SaveToFile(path), ID3v2Result::Success);
  const QJsonDocument id3 = tagtest::MutagenReadId3(path);
  EXPECT_EQ(id3[QStringLiteral("version")].toArray(), (QJsonArray{2, 4, 0}));
  EXPECT_EQ(Text(id3, QStringLiteral("TIT2")), kNonBmp);
}

// The settings fingerprint of a run is read back from the tag without loading the pictures:
// our own tags in both versions and text encodings, one written by another program, and files
// without a usable tag.
TEST(ID3v2Reader, UserTextFramesAreFoundByDescription) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a.mp3"));
  ASSERT_TRUE(tagtest::MakeMp3(path));
  for (const int version : {3, 4}) {
    SCOPED_TRACE(version);
    TID3v2Tag tag;
    tag.MajorVersion = std::uint8_t(version);
    tag.SetUnicodeText(QStringLiteral("TIT2"), kNonBmp);
    // Frame sizes are plain numbers in version 2.3 and sync-safe in 2.4, and above 127 the two
    // differ. A reader that mixes them up would step wrongly over this large picture and miss the
    // user texts set after it.
    tag.AddPicture(QStringLiteral("image/jpeg"), 3, QString(), QByteArray(300000, '\x7f'));
    tag.SetUserText(QStringLiteral("OTHER"), kNonBmp);  // UTF-16
    tag.SetUserText(QStringLiteral("VELMORA_SETTINGS"), QStringLiteral("0123456789abcdef"));
    ASSERT_EQ(tag.SaveToFile(path), ID3v2Result::Success);
    QString text;
    EXPECT_TRUE(ReadID3v2UserText(path, QStringLiteral("VELMORA_SETTINGS"), text));
    EXPECT_EQ(text, QStringLiteral("0123456789abcdef"));
    // The same variable is used again, so a result must replace the earlier text and not be
    // appended to it.
    EXPECT_TRUE(ReadID3v2UserText(path, QStringLiteral("OTHER"), text));
    EXPECT_EQ(text, kNonBmp);
    // User text frames exist, but none has this description, so the id alone is not enough for a
    // match.
    EXPECT_FALSE(ReadID3v2UserText(path, QStringLiteral("MISSING"), text));
  }
  if (tagtest::HaveMutagen()) {
    // Another writer: UTF-8 texts (encoding 3) in a version 2.4 tag.
    ASSERT_FALSE(tagtest::RunPython(QStringLiteral("import sys\n"
                                                   "from mutagen.id3 import ID3, TXXX\n"
                                                   "t = ID3()\n"
                                                   "t.add(TXXX(encoding=3, desc='VELMORA_SETTINGS',"
                                                   " text=['from mutagen \\u00e9']))\n"
                                                   "t.save(sys.argv[1], v2_version=4)\n"),
                                    {path})
                     .isNull());
    // The text must arrive with its é intact, which fails if the UTF-8 bytes are read as Latin-1.
    QString text;
    EXPECT_TRUE(ReadID3v2UserText(path, QStringLiteral("VELMORA_SETTINGS"), text));
    EXPECT_EQ(text, QStringLiteral("from mutagen é"));
  }
  // In the second case the tag claims 16383 bytes while the file has 18. In the third the frame
  // claims 0x7F000000 bytes inside a tag of 20. Such sizes must end the search with false.
  const struct {
    const char *what;
    QByteArray bytes;
  } broken[] = {
      {"no tag", QByteArray(4096, '\xff')},
      {"a tag longer than the file",
       QByteArray("ID3\x03\x00\x00\x00\x00\x7f\x7fTXXX\x00\x00\x01\x00", 18)},
      {"a frame longer than the tag",
       QByteArray("ID3\x03\x00\x00\x00\x00\x00\x14TXXX\x7f\x00\x00\x00\x00\x00\x00VELMORA", 27)},
  };
  for (const auto &b : broken) {
    SCOPED_TRACE(b.what);
    ASSERT_TRUE(testsupport::WriteFile(path, b.bytes));
    QString text;
    EXPECT_FALSE(ReadID3v2UserText(path, QStringLiteral("VELMORA_SETTINGS"), text));
  }
}
