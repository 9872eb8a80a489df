#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "TagTestSupport.h"
#include "TestSupport.h"
#include "tags/TagTransfer.h"

namespace {

const QString kParamsAudio = QStringLiteral("-vn -sn -c:a libmp3lame -b:a 192k");

struct TFrameText {
  QString id;
  QStringList text;
};

// Frames in file order with their texts, as mutagen reads them.
std::vector<TFrameText> ReadFrames(const QString &mp3) {
  std::vector<TFrameText> out;
  const QJsonDocument doc = tagtest::MutagenReadId3(mp3);
  for (const auto &f : doc[QStringLiteral("frames")].toArray()) {
    TFrameText ft{f[QStringLiteral("id")].toString(), {}};
    for (const auto &t : f[QStringLiteral("text")].toArray()) ft.text << t.toString();
    out.push_back(ft);
  }
  return out;
}

void ExpectFrames(const QString &mp3, const std::vector<TFrameText> &expected) {
  const std::vector<TFrameText> got = ReadFrames(mp3);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].id, expected[i].id) << i;
    EXPECT_EQ(got[i].text, expected[i].text) << got[i].id.toStdString();
  }
}

QStringList L(const QString &s) { return {s}; }

class TagTransfer : public testing::Test {
 protected:
  void SetUp() override {
    if (!tagtest::HaveMutagen()) GTEST_SKIP() << "/usr/bin/python3 has no mutagen";
    mp3 = dir.filePath(QStringLiteral("out.mp3"));
    ASSERT_TRUE(tagtest::MakeMp3(mp3));
    const QByteArray bytes = testsupport::ReadFile(mp3);
    audio = bytes.mid(qint64(SyncSafeDecode(bytes.mid(6, 4), 4)) + 10);
  }
  // The audio ffmpeg wrote follows the new tag unchanged.
  void ExpectAudioKept() {
    const QByteArray bytes = testsupport::ReadFile(mp3);
    EXPECT_TRUE(bytes.endsWith(audio));
    EXPECT_EQ(bytes.size(), qint64(SyncSafeDecode(bytes.mid(6, 4), 4)) + 10 + audio.size());
  }

  QTemporaryDir dir;
  QString mp3;
  QByteArray audio;
};

}  // namespace

TEST_F(TagTransfer, ApeItemsBecomeFramesInOrderOnlyWhenNotEmpty) {
  // Artist, Album, Title, Year and Track; no Genre, no Comment; keys in any case.
  const QString ape = dir.filePath(QStringLiteral("in.ape"));
  ASSERT_TRUE(testsupport::WriteFile(ape, QByteArray(400, 'a')));
  ASSERT_TRUE(tagtest::MutagenWriteApe(ape, R"JSON([
      {"key": "TITLE", "value": "Title 𝄞"}, {"key": "artist", "value": "Artist"},
      {"key": "Album", "value": "Album"}, {"key": "Year", "value": "1999"},
      {"key": "Track", "value": "3/12"}, {"key": "Genre", "hex": "526f636b"},
      {"key": "Composer", "value": "not carried over"}])JSON"));
  ASSERT_EQ(TagFromApe(ape, mp3, kParamsAudio), 0);
  ExpectFrames(mp3,
               {{QStringLiteral("TPE1"), L(QStringLiteral("Artist"))},
                {QStringLiteral("TALB"), L(QStringLiteral("Album"))},
                {QStringLiteral("TIT2"), L(QStringLiteral("Title 𝄞"))},
                {QStringLiteral("TYER"), L(QStringLiteral("1999"))},
                {QStringLiteral("TRCK"), L(QStringLiteral("3/12"))},
                {QStringLiteral("TENC"), L(QStringLiteral("Velmora 1.0 - https://velmora.app"))},
                {QStringLiteral("TSSE"), L(kParamsAudio)}});
  ExpectAudioKept();
}

TEST_F(TagTransfer, SourceWithoutApeTagGivesOnlyTheFixedFrames) {
  for (const QString &source : {testsupport::Fixture(QStringLiteral("ape/taglib_mac-399.ape")),
                                dir.filePath(QStringLiteral("missing.ape"))}) {
    ASSERT_EQ(TagFromApe(source, mp3, kParamsAudio), 0);
    ExpectFrames(mp3, {{QStringLiteral("TENC"), L(EncodedByText())},
                       {QStringLiteral("TSSE"), L(kParamsAudio)}});
  }
  ExpectAudioKept();
}

TEST_F(TagTransfer, RealApeFilesWithEveryItem) {
  const QString basic = testsupport::Fixture(QStringLiteral("apetag/own_basic-fields.ape"));
  const QString multi = testsupport::Fixture(QStringLiteral("apetag/own_multi-value.ape"));
  if (basic.isEmpty() || multi.isEmpty()) GTEST_SKIP() << "fixtures missing";

  ASSERT_EQ(TagFromApe(basic, mp3, kParamsAudio), 0);
  ExpectFrames(mp3,
               {{QStringLiteral("TPE1"), L(QStringLiteral("Test Artist"))},
                {QStringLiteral("TALB"), L(QStringLiteral("Tëst Albüm – Тест"))},
                {QStringLiteral("TIT2"), L(QStringLiteral("Track Title"))},
                {QStringLiteral("TCON"), L(QStringLiteral("Rock"))},
                {QStringLiteral("TYER"), L(QStringLiteral("2004"))},
                {QStringLiteral("TRCK"), L(QStringLiteral("3/12"))},
                {QStringLiteral("COMM"), L(QStringLiteral("APEv2 fixture written by mutagen"))},
                {QStringLiteral("TENC"), L(EncodedByText())},
                {QStringLiteral("TSSE"), L(kParamsAudio)}});
  const QJsonObject tags = tagtest::FFprobeTags(mp3)[QStringLiteral("format")]
                               .toObject()[QStringLiteral("tags")]
                               .toObject();
  EXPECT_EQ(tags[QStringLiteral("album")].toString(), QStringLiteral("Tëst Albüm – Тест"));
  EXPECT_EQ(tags[QStringLiteral("encoded_by")].toString(), EncodedByText());

  // Values separated by zero bytes stay so inside the frame; mutagen shows them as a list.
  ASSERT_EQ(TagFromApe(multi, mp3, kParamsAudio), 0);
  const std::vector<TFrameText> frames = ReadFrames(mp3);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0].id, QStringLiteral("TPE1"));
  EXPECT_EQ(frames[0].text,
            QStringList({QStringLiteral("First Artist"), QStringLiteral("Second Artist")}));
  ExpectAudioKept();
}

// Taggers of other systems write their own code page and a C string's zero: the zeros at
// the end are left out, and texts that are not UTF-8 are read in the code page detected over
// the whole tag; UTF-8 items stay as they are.
TEST_F(TagTransfer, TextsInOtherCodePagesAndTrailingZeros) {
  const QString ape = dir.filePath(QStringLiteral("cp1251.ape"));
  const QString artist = QStringLiteral("Кино"), title = QStringLiteral("Группа крови"),
                album = QStringLiteral("Звезда по имени Солнце");
  ASSERT_TRUE(testsupport::WriteFile(
      ape, QByteArray(400, 'a') +
               tagtest::ApeTag({{"Artist", testsupport::EncodeText(artist, "CP1251") + '\0'},
                                {"Title", testsupport::EncodeText(title, "CP1251")},
                                {"Album", testsupport::EncodeText(album, "CP1251") + '\0'},
                                {"Genre", QByteArray("Rock\0\0", 6)},
                                {"Comment", QStringLiteral("Вход UTF-8").toUtf8()}})));
  QByteArray codePage;
  ASSERT_EQ(TagFromApe(ape, mp3, kParamsAudio, nullptr, {}, QString(), nullptr, &codePage), 0);
  EXPECT_EQ(codePage, QByteArray("WINDOWS-1251"));
  ExpectFrames(mp3, {{QStringLiteral("TPE1"), L(artist)},
                     {QStringLiteral("TALB"), L(album)},
                     {QStringLiteral("TIT2"), L(title)},
                     {QStringLiteral("TCON"), L(QStringLiteral("Rock"))},
                     {QStringLiteral("COMM"), L(QStringLiteral("Вход UTF-8"))},
                     {QStringLiteral("TENC"), L(EncodedByText())},
                     {QStringLiteral("TSSE"), L(kParamsAudio)}});

  // A real file of a Chinese tagger: GB18030 texts, each with its zero.
  const QString gb = testsupport::Fixture(QStringLiteral("apetag/atl_GB18030_tags.ape"));
  if (gb.isEmpty()) GTEST_SKIP() << "fixtures missing";
  ASSERT_EQ(TagFromApe(gb, mp3, kParamsAudio, nullptr, {}, QString(), nullptr, &codePage), 0);
  EXPECT_FALSE(codePage.isEmpty());
  ExpectFrames(mp3, {{QStringLiteral("TPE1"), L(QStringLiteral("小虎队"))},
                     {QStringLiteral("TALB"), L(QStringLiteral("男孩不哭"))},
                     {QStringLiteral("TIT2"), L(QStringLiteral("03嘿!你写日记吗?"))},
                     {QStringLiteral("TCON"), L(QStringLiteral("Pop"))},
                     {QStringLiteral("TYER"), L(QStringLiteral("1989"))},
                     {QStringLiteral("TRCK"), L(QStringLiteral("3"))},
                     {QStringLiteral("COMM"), L(QStringLiteral("Exact Audio Copy"))},
                     {QStringLiteral("TENC"), L(EncodedByText())},
                     {QStringLiteral("TSSE"), L(kParamsAudio)}});
  ExpectAudioKept();
}

TEST_F(TagTransfer, CueRowGetsEveryFrameEvenWhenEmpty) {
  TCueTagTexts t;
  t.Performer = QStringLiteral("Performer");
  t.Album = QStringLiteral("Disc 😀");
  t.Title = QStringLiteral("Track");
  t.Year = QStringLiteral("2011");
  t.TrackNo = QStringLiteral("7");  // the caption as edited by the user
  t.TrackCount = QStringLiteral("12");
  t.Songwriter = QStringLiteral("Writer");
  ASSERT_EQ(TagFromCue(mp3, t, kParamsAudio), 0);
  ExpectFrames(mp3, {{QStringLiteral("TPE1"), L(QStringLiteral("Performer"))},
                     {QStringLiteral("TALB"), L(QStringLiteral("Disc 😀"))},
                     {QStringLiteral("TIT2"), L(QStringLiteral("Track"))},
                     {QStringLiteral("TCON"), L(QString())},
                     {QStringLiteral("TYER"), L(QStringLiteral("2011"))},
                     {QStringLiteral("TRCK"), L(QStringLiteral("7/12"))},
                     {QStringLiteral("COMM"), L(QString())},
                     {QStringLiteral("TEXT"), L(QStringLiteral("Writer"))},
                     {QStringLiteral("TENC"), L(EncodedByText())},
                     {QStringLiteral("TSSE"), L(kParamsAudio)}});
  const QJsonDocument id3 = tagtest::MutagenReadId3(mp3);
  for (const auto &f : id3[QStringLiteral("frames")].toArray()) {
    if (f[QStringLiteral("id")].toString() != QStringLiteral("COMM")) continue;
    EXPECT_EQ(f[QStringLiteral("lang")].toString(), QStringLiteral("eng"));
    EXPECT_EQ(f[QStringLiteral("desc")].toString(), QString());
  }
  ExpectAudioKept();
}
