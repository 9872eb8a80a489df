/*
 * Checks how cover pictures reach the ID3v2 tag of an MP3: telling the image format, mapping an
 * APE item key to a picture type, laying out the APIC frame, choosing an image in a folder, and
 * leaving out files that are too large or not regular. The plain tests call these functions
 * directly on small hand-made input. The tests on the CoverTransfer fixture go from an APE tag or
 * CUE texts to a finished MP3 and read it back with mutagen, so the writer is not checked by its
 * own reader. Pictures are compared by SHA-1, which keeps the expected lines short.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TagTestSupport.h"
#include "TestSupport.h"
#include "tags/APEv2Library.h"
#include "tags/CoverArt.h"
#include "tags/TagTransfer.h"

namespace {

const QString kParamsAudio = QStringLiteral("-vn -sn -c:a libmp3lame -q:a 2");

QString Sha1(const QByteArray &b) {
  return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha1).toHex());
}

// A real picture made by ffmpeg ("mjpeg" gives a JPEG, "png" a PNG).
QByteArray MakePicture(const QString &path, const char *color) {
  // The exit code is not looked at here; a failed run shows up in SetUp, where the magic bytes of
  // the returned data are asserted.
  testsupport::RunFFmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("color=%1:s=24x16").arg(QLatin1String(color)),
                          QStringLiteral("-frames:v"), QStringLiteral("1"), path});
  return testsupport::ReadFile(path);
}

// The frame ids of an MP3 as mutagen reads them, and its APIC lines.
QStringList Ids(const QStringList &frames) {
  QStringList ids;
  // The first entry is not a frame, so it is skipped. The id is what stands before the first '=':
  // "APIC=3|image/jpeg|..." gives "APIC".
  for (const QString &f : frames.mid(1)) ids << f.section(QLatin1Char('='), 0, 0);
  return ids;
}
QStringList Pictures(const QStringList &frames) {
  QStringList pics;
  // The five characters of "APIC=" are cut off, which leaves "type|MIME type|description|SHA-1" in
  // the order of the tag.
  for (const QString &f : frames)
    if (f.startsWith(QLatin1String("APIC="))) pics << f.mid(5);
  return pics;
}

}  // namespace

TEST(CoverArt, MimeTypeFromMagicBytes) {
  struct Case {
    QByteArray head;
    const char *mime;
  };
  // Lengths are given wherever the bytes contain a zero, because QByteArray would otherwise end at
  // the first one. RIFF alone does not make a WebP: the WAVE entry differs from it just in the
  // form name and falls back to "image/", as do a PNG signature cut to 4 of its 8 bytes and empty
  // data.
  const Case cases[] = {
      {QByteArray("\xFF\xD8\xFF\xE0", 4), "image/jpeg"},
      {QByteArray("\x89PNG\r\n\x1A\n\0\0", 10), "image/png"},
      {QByteArray("GIF89a"), "image/gif"},
      {QByteArray("BM\x36\0", 4), "image/bmp"},
      {QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16), "image/webp"},
      {QByteArray("RIFF\0\0\0\0WAVEfmt ", 16), "image/"},
      {QByteArray("II*\0", 4), "image/tiff"},
      {QByteArray("\x89PNG", 4), "image/"},  // cut short
      {QByteArray(), "image/"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(PictureMimeType(c.head), QLatin1String(c.mime)) << c.head.toHex().toStdString();
}

TEST(CoverArt, PictureTypeFromTheApeKey) {
  struct Case {
    const char *key;
    int type;
  };
  // Case does not matter in the key. A kind in brackets that is not known still counts as a cover,
  // with type 0, while a key without the bracketed part gives -1, meaning no cover at all.
  const Case cases[] = {
      {"Cover Art (Front)", 3},
      {"Cover Art (front)", 3},
      {"COVER ART (BACK)", 4},
      {"Cover Art (Other)", 0},
      {"Cover Art (Leaflet)", 5},
      {"Cover Art (Media)", 6},
      {"Cover Art (Artist)", 8},
      {"Cover Art (Publisher Logotype)", 20},
      {"Cover Art (Unknown kind)", 0},  // a cover all the same
      {"Cover Art", -1},
      {"Cover", -1},
      {"Artist", -1},
  };
  for (const Case &c : cases) EXPECT_EQ(ApeCoverPictureType(QLatin1String(c.key)), c.type) << c.key;
}

TEST(CoverArt, ApicFrameLayout) {
  TID3v2Tag tag;
  ASSERT_TRUE(tag.AddPicture(QStringLiteral("image/png"), 3, QStringLiteral("cover.png"), "DATA"));
  ASSERT_TRUE(tag.AddPicture(QStringLiteral("image/jpeg"), 4, QStringLiteral("Обложка"), "JP"));
  // The ñ would fit into Latin-1 but is refused in a MIME type. The refused call must add no
  // frame, hence the two frames asserted next.
  EXPECT_FALSE(tag.AddPicture(QStringLiteral("image/pñg"), 3, QString(), "x"));
  ASSERT_EQ(tag.Frames.size(), 2u);
  // 26 bytes: encoding 0, "image/png" (9), a zero, type 3, "cover.png" (9), a zero and "DATA" (4).
  // The literal is split after \x03 because the 'c' that follows would be read as another hex
  // digit.
  EXPECT_EQ(tag.Frames[0]->Stream, QByteArray("\0image/png\0\x03"
                                              "cover.png\0DATA",
                                              26));
  // A description outside Latin-1: UTF-16 with byte-order mark and a two-byte end.
  const QByteArray utf16 = tag.Frames[1]->Stream;
  EXPECT_TRUE(utf16.startsWith(QByteArray("\x01image/jpeg\0\x04\xFF\xFE\x1E\x04", 16)));
  // The last letter, U+0430, is stored low byte first as 30 04. The description ends with two zero
  // bytes, and the picture data follows directly.
  EXPECT_TRUE(utf16.endsWith(QByteArray("\x30\x04\0\0JP", 6)));
}

TEST(CoverArt, FolderCoverBesideTheSheet) {
  struct Case {
    QStringList files;
    const char *found;
  };
  // The name ranks before the extension: Folder.PNG wins over front.jpg, and COVER.JPG over
  // folder.jpg. With equal names, jpeg goes before png. Case is ignored in the search, but the
  // path comes back as spelled on disk. A GIF or an unlisted name is not taken, and in the fifth
  // case cover.jpg is a directory, so front.png is found instead.
  const Case cases[] = {
      {{QStringLiteral("front.jpg"), QStringLiteral("Folder.PNG")}, "Folder.PNG"},
      {{QStringLiteral("folder.jpg"), QStringLiteral("COVER.JPG")}, "COVER.JPG"},
      {{QStringLiteral("cover.png"), QStringLiteral("cover.jpeg")}, "cover.jpeg"},
      {{QStringLiteral("cover.gif"), QStringLiteral("back.jpg"), QStringLiteral("scan.png")}, ""},
      {{QStringLiteral("cover.jpg/inner.txt"), QStringLiteral("front.png")}, "front.png"},
      {{}, ""},
  };
  for (const Case &c : cases) {
    // A new folder for each case, so that files of an earlier case cannot be found.
    QTemporaryDir dir;
    for (const QString &f : c.files) ASSERT_TRUE(testsupport::WriteFile(dir.filePath(f), "x"));
    const QString found = FindFolderCover(dir.path());
    EXPECT_EQ(found, *c.found ? dir.filePath(QLatin1String(c.found)) : QString())
        << c.files.join(QLatin1Char(' ')).toStdString();
  }
}

// An image file is read only when it is a regular file, and never beyond the limit: a link
// to /dev/zero or to a named pipe is left out at once and named.
TEST(CoverArt, CoverFilesAreRegularFilesReadWithABound) {
  QTemporaryDir dir;
  const QString good = dir.filePath(QStringLiteral("good.jpg"));
  ASSERT_TRUE(testsupport::WriteFile(good, QByteArray("\xFF\xD8\xFF\xE0 jpeg", 9)));
  const QString zero = dir.filePath(QStringLiteral("zero.jpg"));
  // Reading /dev/zero never reaches an end, and opening a pipe that has no writer blocks. The file
  // type therefore has to be settled before any read, or this test would hang rather than fail.
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
  const QString pipe = dir.filePath(QStringLiteral("pipe"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  const QString pipeLink = dir.filePath(QStringLiteral("pipe.jpg"));
  ASSERT_TRUE(QFile::link(pipe, pipeLink));
  // A missing file also gives false but is not noted in the list; the note is for things that
  // exist and are not regular files. The links show that the target counts and not the link
  // itself.
  const struct {
    QString File;
    bool Read;
    bool NotedAsNoFile;
  } cases[] = {
      {good, true, false},
      {zero, false, true},
      {pipeLink, false, true},
      {pipe, false, true},
      {dir.filePath(QStringLiteral("missing.jpg")), false, false},
  };
  for (const auto &c : cases) {
    TCoverPicture picture;
    QList<TLeftOutCover> leftOut;
    EXPECT_EQ(ReadCoverFile(c.File, picture, &leftOut), c.Read) << c.File.toStdString();
    EXPECT_EQ(leftOut.size(), c.NotedAsNoFile ? 1 : 0) << c.File.toStdString();
    // EXPECT_EQ lets the test go on after a failure, so the emptiness check keeps leftOut[0] from
    // reaching past the end of the list.
    if (c.NotedAsNoFile && !leftOut.isEmpty()) {
      EXPECT_TRUE(leftOut[0].NotAFile);
      EXPECT_EQ(leftOut[0].Name, c.File);
    }
  }
}

// Gives each test its own folder with an untouched MP3 and two real pictures. The folder and its
// contents go away with the fixture object.
class CoverTransfer : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running, so the tests need no check of their
    // own.
    if (!testsupport::HaveMutagen()) GTEST_SKIP() << "/usr/bin/python3 has no mutagen";
    mp3 = dir.filePath(QStringLiteral("out.mp3"));
    ASSERT_TRUE(tagtest::MakeMp3(mp3));
    jpeg = MakePicture(dir.filePath(QStringLiteral("red.jpg")), "red");
    png = MakePicture(dir.filePath(QStringLiteral("blue.png")), "blue");
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8\xFF"));
    ASSERT_TRUE(png.startsWith("\x89PNG"));
  }
  QTemporaryDir dir;
  QString mp3;
  QByteArray jpeg, png;
};

// A real Monkey's Audio file whose APEv2 tag mutagen gave two covers: they follow the text
// frames as APIC frames of the right type with the same bytes.
TEST_F(CoverTransfer, ApeCoverItemsBecomePictures) {
  const QString real = testsupport::Fixture(QStringLiteral("ape/taglib_mac-399.ape"));
  if (real.isEmpty()) GTEST_SKIP() << "real APE fixtures missing";
  const QString ape = dir.filePath(QStringLiteral("covered.ape"));
  ASSERT_TRUE(QFile::copy(real, ape));
  // A copy takes over the permissions of its source, and mutagen must be able to write into it
  // even when the fixture is read-only.
  QFile::setPermissions(ape, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  ASSERT_TRUE(testsupport::WriteApeTagByMutagen(
      ape, {QStringLiteral("Artist"), QStringLiteral("Cover Artist")}));
  // A cover item holds a file name, one zero byte and then the image. Only the part after the zero
  // may end up in the APIC frame.
  ASSERT_TRUE(testsupport::WriteApeBinaryItemByMutagen(ape, QStringLiteral("Cover Art (Front)"),
                                                       "cover.jpg" + QByteArray(1, '\0') + jpeg));
  // The same file name again: the second picture gets its own description. (mutagen stores
  // the smaller item first; the front cover still leads.)
  ASSERT_TRUE(testsupport::WriteApeBinaryItemByMutagen(ape, QStringLiteral("Cover Art (Back)"),
                                                       "cover.jpg" + QByteArray(1, '\0') + png));
  QList<TLeftOutCover> leftOut;
  ASSERT_EQ(TagFromApe(ape, mp3, kParamsAudio, &leftOut), 0);
  EXPECT_TRUE(leftOut.isEmpty());

  const QStringList frames = testsupport::Id3FramesByMutagen(mp3);
  EXPECT_EQ(Ids(frames),
            (QStringList{QStringLiteral("TPE1"), QStringLiteral("TENC"), QStringLiteral("TSSE"),
                         QStringLiteral("APIC"), QStringLiteral("APIC")}));
  // ID3v2 wants a different description for each picture of a tag, so the second "cover.jpg"
  // becomes "cover.jpg (2)".
  EXPECT_EQ(Pictures(frames),
            (QStringList{QStringLiteral("3|image/jpeg|cover.jpg|") + Sha1(jpeg),
                         QStringLiteral("4|image/png|cover.jpg (2)|") + Sha1(png)}));
}

// Covers of another writer: names without an extension, lower-case kinds.
TEST_F(CoverTransfer, CoversOfARealTaggedFile) {
  const QString real = testsupport::Fixture(QStringLiteral("apetag/mediafile_image.ape"));
  if (real.isEmpty()) GTEST_SKIP() << "real APE fixtures missing";
  TAPEv2Tag ape;
  ASSERT_EQ(ape.LoadFromFile(real), 0);
  const QList<TCoverPicture> pics = ApeCoverPictures(ape, nullptr);
  ASSERT_EQ(pics.size(), 2);
  EXPECT_EQ(pics[0].PictureType, 3);
  EXPECT_EQ(pics[0].MimeType, QStringLiteral("image/png"));
  EXPECT_EQ(pics[0].Description, QStringLiteral("album cover"));
  EXPECT_EQ(pics[0].Data.size(), 155);  // the item less "album cover" and its zero byte
  EXPECT_EQ(pics[1].PictureType, 8);
  EXPECT_EQ(pics[1].MimeType, QStringLiteral("image/jpeg"));

  // The fixture is just read here; the tag goes into the MP3 copy in the temporary folder.
  ASSERT_EQ(TagFromApe(real, mp3, kParamsAudio), 0);
  const QStringList p = Pictures(testsupport::Id3FramesByMutagen(mp3));
  ASSERT_EQ(p.size(), 2);
  EXPECT_EQ(p[0], QStringLiteral("3|image/png|album cover|") + Sha1(pics[0].Data));
}

// A picture of more than 16 MiB is left out and named; one of exactly 16 MiB is carried.
TEST_F(CoverTransfer, PicturesOver16MiBAreLeftOut) {
  // The limit counts image bytes without the file name: 3 + (MaxCoverBytes - 2) is one byte too
  // many, while 8 + (MaxCoverBytes - 8) meets it exactly.
  const QByteArray big = QByteArray("\xFF\xD8\xFF", 3) + QByteArray(MaxCoverBytes - 2, 'j');
  const QByteArray fits = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(MaxCoverBytes - 8, 'p');
  const QString ape = dir.filePath(QStringLiteral("big.ape"));
  ASSERT_TRUE(testsupport::WriteFile(
      ape,
      QByteArray(4000, 'a') +
          tagtest::ApeTag({{"Title", "T"},
                           {"Cover Art (Front)", "big.jpg" + QByteArray(1, '\0') + big, 2},
                           {"Cover Art (Back)", "fits.png" + QByteArray(1, '\0') + fits, 2}})));
  QList<TLeftOutCover> leftOut;
  ASSERT_EQ(TagFromApe(ape, mp3, kParamsAudio, &leftOut), 0);
  // An APE cover is named by its item key, not by the "big.jpg" stored inside it. The back cover
  // keeps type 4 although the front one is missing.
  ASSERT_EQ(leftOut.size(), 1);
  EXPECT_EQ(leftOut[0].Name, QStringLiteral("Cover Art (Front)"));
  EXPECT_EQ(leftOut[0].Size, MaxCoverBytes + 1);
  const QStringList frames = testsupport::Id3FramesByMutagen(mp3);
  EXPECT_EQ(Ids(frames), (QStringList{QStringLiteral("TIT2"), QStringLiteral("TENC"),
                                      QStringLiteral("TSSE"), QStringLiteral("APIC")}));
  EXPECT_EQ(Pictures(frames), QStringList{QStringLiteral("4|image/png|fits.png|") + Sha1(fits)});

  // The same limit for an image beside a CUE sheet.
  const QString cover = dir.filePath(QStringLiteral("cover.jpg"));
  ASSERT_TRUE(testsupport::WriteFile(cover, big));
  // The list still holds the entry from the APE transfer; the count of one below has to come from
  // the CUE call alone.
  leftOut.clear();
  TCueTagTexts t;
  t.Title = QStringLiteral("One");
  // A cover that is left out does not make tagging fail: the result is still 0. Here the entry
  // carries the path of the file.
  ASSERT_EQ(TagFromCue(mp3, t, kParamsAudio, cover, &leftOut), 0);
  ASSERT_EQ(leftOut.size(), 1);
  EXPECT_EQ(leftOut[0].Name, cover);
  // The fits.png picture of the earlier transfer is gone too, so the new tag replaces the old one
  // instead of adding to it.
  EXPECT_TRUE(Pictures(testsupport::Id3FramesByMutagen(mp3)).isEmpty());
}

TEST_F(CoverTransfer, CueTrackTakesTheFolderCover) {
  const QString cover = dir.filePath(QStringLiteral("Folder.JPG"));
  ASSERT_TRUE(testsupport::WriteFile(cover, jpeg));
  TCueTagTexts t;
  t.Title = QStringLiteral("One");
  t.TrackNo = QStringLiteral("1");
  t.TrackCount = QStringLiteral("2");
  // The folder also holds red.jpg and blue.png from SetUp; neither name counts as a cover, so
  // Folder.JPG is taken.
  ASSERT_EQ(TagFromCue(mp3, t, kParamsAudio, FindFolderCover(dir.path())), 0);
  const QStringList frames = testsupport::Id3FramesByMutagen(mp3);
  EXPECT_EQ(Ids(frames).last(), QStringLiteral("APIC"));
  // TSSE stands directly before the picture, which shows that the cover comes after the text
  // frames and that there is just one.
  EXPECT_EQ(Ids(frames).indexOf(QStringLiteral("TSSE")), Ids(frames).size() - 2);
  EXPECT_EQ(Pictures(frames), QStringList{QStringLiteral("3|image/jpeg|Folder.JPG|") + Sha1(jpeg)});
}
