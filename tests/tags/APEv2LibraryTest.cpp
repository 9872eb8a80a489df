/*
 * Feeds the APEv2 reader with tags built byte by byte, tags written by mutagen and real fixture
 * files, and compares the result code, the items kept and their text. In-memory cases join Audio
 * with ApeTag, go through LoadBytes into a TLoaded, and are checked with Names or
 * ReadFrameByNameAsText. The file cases call LoadFromFile, which also sets the tag's FileName. A
 * failing load can still leave items behind, so the tests check the code and the item list
 * separately.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include "TagTestSupport.h"
#include "TestSupport.h"
#include "tags/APEv2Library.h"

using tagtest::ApeTag;
using tagtest::TRawItem;

namespace {

// Some audio-like bytes for a tag to follow.
QByteArray Audio(int n = 1000) {
  // Neighbouring bytes differ by 7 modulo 256 (3, 10, 17 and so on), so no run of them can spell
  // APETAGEX or TAG and be taken for the mark of a tag.
  QByteArray a(n, '\0');
  for (int i = 0; i < n; ++i) a[i] = char(i * 7 + 3);
  return a;
}

struct TLoaded {
  int result = -1;
  TAPEv2Tag tag;
};

// Reads the tag of `bytes` through a buffer and checks that the position is kept.
void LoadBytes(const QByteArray &bytes, TLoaded &out) {
  // QBuffer works on a non-const QByteArray that it does not own, so a local copy is made which
  // outlives the buffer.
  QByteArray data = bytes;
  QBuffer buf(&data);
  buf.open(QIODevice::ReadOnly);
  // Starts away from 0, so that a reader which simply rewinds is caught. Input shorter than 5
  // bytes starts at its end, and empty input at 0.
  buf.seek(qMin<qint64>(5, data.size()));
  const qint64 before = buf.pos();
  out.result = out.tag.LoadFromStream(buf);
  EXPECT_EQ(buf.pos(), before);
}

QStringList Names(const TAPEv2Tag &tag) {
  QStringList n;
  for (const auto &f : tag.Frames) n << f->Name;
  return n;
}

const TRawItem kArtist{"Artist", "Some Artist"};
const TRawItem kTitle{"Title", "Some Title"};
// Bits 1 and 2 of an item's flags hold its type: 0 is UTF-8 text, 1 binary, 2 a locator, 3
// reserved. Shifted into place, the last three become 2, 4 and 6.
constexpr std::uint32_t kBinary = 1u << 1;
constexpr std::uint32_t kLocator = 2u << 1;
constexpr std::uint32_t kReserved = 3u << 1;

}  // namespace

// Runs eight combinations. The two -1 arguments leave the item count and the tag size as ApeTag
// works them out; the damaged tags further down put false numbers there.
TEST(APEv2Reader, FindsTagAtEndAndBeforeId3v1InBothVersions) {
  for (const std::uint32_t version : {2000u, 1000u}) {
    for (const bool id3v1 : {false, true}) {
      for (const bool header : {false, true}) {
        SCOPED_TRACE(testing::Message() << version << " id3v1=" << id3v1 << " hdr=" << header);
        QByteArray file = Audio() + ApeTag({kArtist, kTitle}, -1, -1, version, 0, header);
        // An ID3v1 tag takes the last 128 bytes, so the APE footer no longer ends the file and
        // must be looked for in front of it.
        if (id3v1) file += tagtest::Id3v1();
        TLoaded l;
        LoadBytes(file, l);
        EXPECT_EQ(l.result, APEv2Result::Success);
        EXPECT_TRUE(l.tag.Loaded);
        EXPECT_EQ(l.tag.Version, version);
        EXPECT_EQ(Names(l.tag), (QStringList{QStringLiteral("Artist"), QStringLiteral("Title")}));
        EXPECT_EQ(l.tag.ReadFrameByNameAsText(QStringLiteral("title")),
                  QStringLiteral("Some Title"));
      }
    }
  }
}

TEST(APEv2Reader, LooksUpKeysWithoutCaseAndTakesTheFirst) {
  // The last character lies outside the basic plane: four bytes in UTF-8, a surrogate pair in
  // QString. It shows that long sequences are decoded too.
  const QByteArray utf8Value = QStringLiteral("Tëst – Тест 𝄞").toUtf8();
  TLoaded l;
  LoadBytes(Audio() + ApeTag({{"Artist", utf8Value},
                              {"ARTIST", "second"},
                              {"Cover Art (Front)", QByteArray("c.jpg\0\xFF\xD8", 7), kBinary},
                              {"Comment", ""},
                              {"Genre", QByteArray("Rock\0Pop", 8)}}),
            l);
  // Stops here on failure, because Frames[2] below would otherwise index items that may not exist.
  ASSERT_EQ(l.result, APEv2Result::Success);
  for (const char *key : {"Artist", "ARTIST", "artist", "aRtIsT"})
    EXPECT_EQ(l.tag.ReadFrameByNameAsText(QLatin1String(key)), QStringLiteral("Tëst – Тест 𝄞"));
  // Binary item, empty value, missing item: all empty text.
  EXPECT_EQ(l.tag.Frames[2]->Format, TAPEv2FrameFormat::ffBinary);
  // Seven is the length given for the value above, so the zero byte inside it did not end it.
  // Index 2 holds the cover because both Artist items stay in Frames; only the lookup by name
  // prefers the first.
  EXPECT_EQ(l.tag.Frames[2]->Stream.size(), 7);
  EXPECT_TRUE(l.tag.ReadFrameByNameAsText(QStringLiteral("cover art (front)")).isEmpty());
  EXPECT_TRUE(l.tag.ReadFrameByNameAsText(QStringLiteral("Comment")).isEmpty());
  EXPECT_TRUE(l.tag.ReadFrameByNameAsText(QStringLiteral("Album")).isEmpty());
  // A multi-value item keeps the zero character between its values.
  EXPECT_EQ(l.tag.ReadFrameByNameAsText(QStringLiteral("Genre")),
            QString(QStringLiteral("Rock") + QChar(0) + QStringLiteral("Pop")));
}

// Damaged and unusual tags: the result code, the items kept, and no read outside the data
// (the suite also runs under the sanitizers through the fuzz target).
TEST(APEv2Reader, DamagedTagsEndWithACodeAndKeepEarlierItems) {
  const QByteArray audio = Audio();
  const std::uint32_t hugeCount = 0x7FFFFFFF;
  struct TCase {
    const char *name;
    QByteArray file;
    int result;
    QStringList items;
  };
  const QStringList artist{QStringLiteral("Artist")};
  // After the items, ApeTag takes the item count, tag size, version and tag flags. The count
  // 0xFFFFF4E8 is -2840 as a signed number and gives success without items. Offset 8 + 7 + 11 = 26
  // is where the second item starts: 8 bytes of size and flags, Artist with its zero byte, and 11
  // bytes of value. Its size becomes 40 instead of 10, so the value would run from byte 40 to 80,
  // past the 50 bytes of items but still inside the 82 bytes of items and footer.
  const std::vector<TCase> cases = {
      {"no footer", audio, APEv2Result::NoTag, {}},
      {"empty file", QByteArray(), APEv2Result::NoTag, {}},
      {"shorter than a footer", QByteArray("APETAGEX"), APEv2Result::NoTag, {}},
      {"ID3v1 in a file too short for a footer before it",
       tagtest::Id3v1(),
       APEv2Result::NoTag,
       {}},
      {"tag before ID3v1 looked for at the end only", ApeTag({kArtist}) + tagtest::Id3v1(),
       APEv2Result::Success, artist},
      {"version 1999", audio + ApeTag({kArtist}, -1, -1, 1999), APEv2Result::BadVersion, {}},
      {"flag bit 29 (this is the header)",
       audio + ApeTag({kArtist}, -1, -1, 2000, 1u << 29),
       APEv2Result::Invalid,
       {}},
      {"flag bit 30 (no footer)",
       audio + ApeTag({kArtist}, -1, -1, 2000, 1u << 30),
       APEv2Result::Invalid,
       {}},
      {"read-only and has-header bits accepted",
       audio + ApeTag({kArtist}, -1, -1, 2000, 1u | 1u << 31), APEv2Result::Success, artist},
      {"zero items", audio + ApeTag({}), APEv2Result::Success, {}},
      {"negative item count", audio + ApeTag({kArtist}, 0xFFFFF4E8), APEv2Result::Success, {}},
      {"size reaching before the file", ApeTag({kArtist}, -1, 100000), APEv2Result::Invalid, {}},
      {"size smaller than the footer", audio + ApeTag({kArtist}, -1, 8), APEv2Result::Invalid, {}},
      {"huge item count",
       audio + ApeTag({kArtist, kTitle}, hugeCount),
       APEv2Result::Invalid,
       {QStringLiteral("Artist"), QStringLiteral("Title")}},
      {"one item fewer than announced", audio + ApeTag({kArtist}, 2), APEv2Result::Invalid, artist},
      {"key without its zero byte", audio + ApeTag({kArtist, {"Title", "", 0, true}}),
       APEv2Result::Invalid, artist},
      {"value size larger than the tag",
       audio + ApeTag({kArtist}).replace(0, 4, tagtest::LE32(0x00FFFFFF)),
       APEv2Result::Invalid,
       {}},
      {"value running into the footer",
       audio + ApeTag({kArtist, kTitle}).replace(8 + 7 + 11, 4, tagtest::LE32(40)),
       APEv2Result::Invalid, artist},
      {"locator passed over, reserved type tolerated",
       audio + ApeTag({{"Related", "http://x", kLocator}, {"Odd", "v", kReserved}, kArtist}),
       APEv2Result::Success, artist},
      {"unknown item flag bits tolerated", audio + ApeTag({{"Artist", "a", 1u << 8}}),
       APEv2Result::Success, artist},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    TLoaded l;
    LoadBytes(c.file, l);
    EXPECT_EQ(l.result, c.result);
    EXPECT_EQ(Names(l.tag), c.items);
  }
}

TEST(APEv2Reader, LoadFromFileSetsFileNameOnlyWhenRead) {
  QTemporaryDir dir;
  const QString good = dir.filePath(QStringLiteral("good.ape"));
  const QString badVersion = dir.filePath(QStringLiteral("v3.ape"));
  const QString none = dir.filePath(QStringLiteral("none.ape"));
  ASSERT_TRUE(testsupport::WriteFile(good, Audio() + ApeTag({kArtist})));
  ASSERT_TRUE(testsupport::WriteFile(badVersion, Audio() + ApeTag({kArtist}, -1, -1, 3000)));
  ASSERT_TRUE(testsupport::WriteFile(none, Audio()));

  // One object takes all the loads in turn, so the checks also show that nothing of the previous
  // file is left.
  TAPEv2Tag tag;
  EXPECT_EQ(tag.LoadFromFile(good), APEv2Result::Success);
  EXPECT_EQ(tag.FileName, good);
  EXPECT_EQ(tag.LoadFromFile(badVersion), APEv2Result::BadVersion);
  // An unsupported version still records the file name although no items are kept, while a file
  // without a tag clears it.
  EXPECT_EQ(tag.FileName, badVersion);
  EXPECT_TRUE(tag.Frames.empty());
  EXPECT_EQ(tag.LoadFromFile(none), APEv2Result::NoTag);
  EXPECT_TRUE(tag.FileName.isEmpty());
  EXPECT_EQ(tag.LoadFromFile(dir.filePath(QStringLiteral("missing.ape"))), APEv2Result::CannotOpen);
  EXPECT_EQ(tag.LoadFromFile(dir.path()), APEv2Result::CannotOpen);
  EXPECT_FALSE(tag.Loaded);
}

TEST(APEv2Reader, ReadsTagsWrittenByMutagen) {
  if (!tagtest::HaveMutagen()) GTEST_SKIP() << "/usr/bin/python3 has no mutagen";
  QTemporaryDir dir;
  const QString plain = dir.filePath(QStringLiteral("plain.ape"));
  const QString withV1 = dir.filePath(QStringLiteral("v1.ape"));
  // The hex value is cover.jpg, a zero byte and the four bytes ff d8 ff e0, 14 bytes in all, which
  // must come back unchanged below.
  const QByteArray items(R"JSON([
      {"key": "Artist", "value": "Ärtist 𝄞 Тест"},
      {"key": "Genre", "values": ["Rock", "Pop", "Электроника"]},
      {"key": "Cover Art (Front)", "hex": "636f7665722e6a706700ffd8ffe0"},
      {"key": "Track", "value": "3/12"}])JSON");
  for (const QString &path : {plain, withV1}) {
    ASSERT_TRUE(testsupport::WriteFile(path, Audio()));
    ASSERT_TRUE(tagtest::MutagenWriteApe(path, items));
  }
  QFile f(withV1);
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write(tagtest::Id3v1());
  // Closing flushes the buffered bytes; without it the load below could still see the file without
  // them.
  f.close();

  for (const QString &path : {plain, withV1}) {
    SCOPED_TRACE(path.toStdString());
    TAPEv2Tag tag;
    ASSERT_EQ(tag.LoadFromFile(path), APEv2Result::Success);
    EXPECT_EQ(tag.Frames.size(), 4u);
    EXPECT_EQ(tag.ReadFrameByNameAsText(QStringLiteral("ARTIST")), QStringLiteral("Ärtist 𝄞 Тест"));
    EXPECT_EQ(
        tag.ReadFrameByNameAsText(QStringLiteral("genre")),
        QStringList({QStringLiteral("Rock"), QStringLiteral("Pop"), QStringLiteral("Электроника")})
            .join(QChar(0)));
    EXPECT_EQ(tag.ReadFrameByNameAsText(QStringLiteral("Track")), QStringLiteral("3/12"));
    EXPECT_TRUE(tag.ReadFrameByNameAsText(QStringLiteral("Cover Art (Front)")).isEmpty());
    // Finds the cover by name, so the order in which the items were written does not matter.
    for (const auto &fr : tag.Frames) {
      if (fr->Name == QStringLiteral("Cover Art (Front)")) {
        EXPECT_EQ(fr->Stream, QByteArray::fromHex("636f7665722e6a706700ffd8ffe0"));
      }
    }
  }
}

// Real files made by other software.
TEST(APEv2Reader, ReadsRealFiles) {
  struct TCase {
    const char *file;
    int result;
    size_t items;
    const char *key;
    // An empty value stands for a binary item or a missing one, since ReadFrameByNameAsText
    // returns empty text for both.
    QString value;
  };
  const std::vector<TCase> cases = {
      {"apetag/own_basic-fields.ape", 0, 7, "album", QStringLiteral("Tëst Albüm – Тест")},
      {"apetag/own_cover-front.ape", 0, 3, "Cover Art (Front)", QString()},
      {"apetag/own_multi-value.ape", 0, 3, "Artist",
       QStringLiteral("First Artist") + QChar(0) + QStringLiteral("Second Artist")},
      {"apetag/own_apev2-then-id3v1.ape", 0, 7, "Title", QStringLiteral("APE Title")},
      // Version 1000, values in GB18030 (not UTF-8) and ending in a zero byte, which ends
      // the text.
      {"apetag/atl_GB18030_tags.ape", 0, 7, "Year", QStringLiteral("1989")},
      {"apetag/mediafile_image.ape", 0, 2, "Cover Art (front)", QString()},
      {"apetag/mediafile_unparseable.ape", 0, 1, "DATE", QStringLiteral("Oct 3, 1995")},
      {"apetag/music-metadata_apev2-no-header.sv7.mpc", 0, 13, "Track", QStringLiteral("9")},
      // Header and footer announce 18 items, 17 are there.
      {"apetag/mutagen_145-invalid-item-count.apev2", 7, 17, "Artist",
       QStringLiteral("Pink Floyd")},
      {"apetag/taglib_ape-id3v1.mp3", 0, 1, "TITLE", QStringLiteral("Title")},
      {"apetag/music-metadata_APEv2+Lyrics3v2.mp3", 1, 0, "Title", QString()},
      {"ape/mediafile_oldape.ape", 0, 19, "Track", QStringLiteral("2")},
      {"ape/mediafile_empty.ape", 0, 0, "Title", QString()},
      {"ape/taglib_mac-399.ape", 1, 0, "Title", QString()},
      // Reserved tag flag bits set (and an item count of 4294964456): rejected.
      {"ape/taglib_longloop.ape", 7, 0, "Title", QString()},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = testsupport::Fixture(QLatin1String(c.file));
    // The first missing fixture skips the rest of the test, so the files after it in the table are
    // not checked either.
    if (path.isEmpty()) GTEST_SKIP() << "fixture missing: " << c.file;
    TAPEv2Tag tag;
    EXPECT_EQ(tag.LoadFromFile(path), c.result);
    EXPECT_EQ(tag.Frames.size(), c.items);
    EXPECT_EQ(tag.ReadFrameByNameAsText(QLatin1String(c.key)), c.value);
  }
}
