#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "platform/Platform.h"
#include "util/TextFiles.h"

TEST(TextFiles, ByteOrderMarksDecide) {
  const QString text = QStringLiteral("Título ♫ 𝄞");
  QStringEncoder le(QStringEncoder::Utf16LE), be(QStringEncoder::Utf16BE);
  EXPECT_EQ(DecodeText(QByteArray("\xEF\xBB\xBF") + text.toUtf8()), text);
  EXPECT_EQ(DecodeText(QByteArray("\xFF\xFE") + QByteArray(le.encode(text))), text);
  EXPECT_EQ(DecodeText(QByteArray("\xFE\xFF") + QByteArray(be.encode(text))), text);
  EXPECT_EQ(DecodeText(text.toUtf8()), text);
}

TEST(TextFiles, LegacyCodePagesWithoutMark) {
  // Windows-1252: "Café Müller – Ärger" is not valid UTF-8.
  const QByteArray cp1252("PERFORMER \"Caf\xE9 M\xFCller\"\r\nTITLE \"\xC4rger \x96 Live\"\r\n");
  const QString t = DecodeText(cp1252);
  EXPECT_TRUE(t.contains(QStringLiteral("Café Müller"))) << t.toStdString();
  EXPECT_TRUE(t.contains(QStringLiteral("Ärger – Live"))) << t.toStdString();

  // Windows-1251: "Кино - Группа крови" repeated so a detector has something to go on.
  const QByteArray cp1251 = QByteArray(
                                "PERFORMER \"\xCA\xE8\xED\xEE\"\r\nTITLE "
                                "\"\xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8\"\r\n")
                                .repeated(3);
  EXPECT_TRUE(DecodeText(cp1251).contains(QStringLiteral("Группа крови")));
}

TEST(TextFiles, LinesEndAtCrLfOrCrLf) {
  EXPECT_EQ(SplitLines(QStringLiteral("a\rb\nc\r\nd")),
            (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                         QStringLiteral("d")}));
  EXPECT_EQ(SplitLines(QStringLiteral("a\r\n\r\nb\n")),
            (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
  EXPECT_TRUE(SplitLines(QString()).isEmpty());
}

TEST(TextFiles, WritesUtf8WithoutMarkAndCrLf) {
  QTemporaryDir tmp;
  const QString path = tmp.path() + QStringLiteral("/out.txt");
  ASSERT_TRUE(WriteTextLines(path, {QStringLiteral("één"), QString(), QStringLiteral("x")}));
  EXPECT_EQ(testsupport::ReadFile(path), QByteArray("\xC3\xA9\xC3\xA9n\r\n\r\nx\r\n"));
  QStringList back;
  ASSERT_TRUE(ReadTextLines(path, back));
  EXPECT_EQ(back, (QStringList{QStringLiteral("één"), QString(), QStringLiteral("x")}));
  EXPECT_FALSE(WriteTextLines(tmp.path() + QStringLiteral("/no/such/dir/f.txt"), {}));
}

namespace {

// A short sheet as a ripper writes it, in UTF-8.
QString Sheet(const char *performer, const char *title, const char *track) {
  return QStringLiteral(
             "PERFORMER \"%1\"\r\nTITLE \"%2\"\r\nFILE \"disc.wav\" WAVE\r\n"
             "  TRACK 01 AUDIO\r\n    TITLE \"%3\"\r\n    INDEX 01 00:00:00\r\n")
      .arg(QString::fromUtf8(performer), QString::fromUtf8(title), QString::fromUtf8(track));
}

}  // namespace

// Windows reads the five bytes Windows-1252 leaves undefined as the control characters of the
// same value and everything else as Windows-1252; one such byte must not turn the whole
// sheet into Latin-1 (curly quotes, dashes, the euro sign, š and ž lost).
TEST(TextFiles, Windows1252WithAnUndefinedByte) {
  // The bytes each sheet is tried with: those for which the detector keeps to Windows-1252 or
  // to a code page that leaves the byte undefined as well. (For the others it picks a code
  // page that defines the byte, Windows-1250 or -1257; the "Text encoding" box of the CUE
  // page is the user's way out there.)
  const struct {
    QString Sheet;
    QByteArray Bytes;
  } cases[] = {
      {Sheet("Die Ärzte", "Geräusch – „Live“ 5 €", "Ženo"), "\x81\x8D\x8F\x90\x9D"},
      {Sheet("Mötley Crüe", "Šhout – “Live” 5 €", "Dr. Feelgood"), "\x81\x8D\x8F\x90\x9D"},
      {Sheet("Guns N’ Roses", "“Live” – 1992", "Don’t Cry"), "\x81\x90"},
      {Sheet("Édith Piaf", "Chansons – 10 €", "L’hymne à l’amour"), "\x81\x90"},
  };
  for (const auto &c : cases) {
    const QString &sheet = c.Sheet;
    const QByteArray bytes = testsupport::EncodeText(sheet, "CP1252");
    ASSERT_FALSE(bytes.isEmpty()) << sheet.toStdString();
    for (const char undefined : c.Bytes) {
      // The byte lands right after the opening quote of the disc title.
      const qsizetype at = bytes.indexOf("TITLE \"") + 7;
      QByteArray damaged = bytes;
      damaged.insert(at, undefined);
      QString want = sheet;
      want.insert(sheet.indexOf(QStringLiteral("TITLE \"")) + 7,
                  QChar(char16_t(static_cast<unsigned char>(undefined))));
      QByteArray used;
      const QString got = DecodeText(damaged, &used);
      EXPECT_EQ(got.toStdString(), want.toStdString())
          << "byte " << int(static_cast<unsigned char>(undefined)) << " read as " << used.data();
    }
  }
  // The table itself: every byte 0x80-0x9F of the code page, the undefined ones included.
  QByteArray high;
  for (int b = 0x80; b <= 0x9F; ++b) high.append(char(b));
  EXPECT_EQ(DecodeWindows1252(high),
            QString::fromUtf8("€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ"));
  EXPECT_EQ(DecodeWindows1252("caf\xE9 \xFF"), QString::fromUtf8("café ÿ"));
}

// Short Central European sheets the detector takes for the DOS or the Mac code page of the
// region: Windows programs wrote them in Windows-1250.
TEST(TextFiles, CentralEuropeanGuessesReadAsWindows1250) {
  const struct {
    QString Text;
    const char *Guess;  // what libuchardet 0.0.7 says of the bytes
  } cases[] = {
      {Sheet("Budka Suflera", "Jolka", "Łza"), "IBM852"},
      {Sheet("Tublatanka", "Pravda víťazí", "Ľúbim"), "IBM852"},
      {Sheet("Kult", "Łza", "ćma"), "MAC-CENTRALEUROPE"},
  };
  for (const auto &c : cases) {
    const QByteArray bytes = testsupport::EncodeText(c.Text, "CP1250");
    ASSERT_FALSE(bytes.isEmpty());
    QByteArray used;
    EXPECT_EQ(DecodeText(bytes, &used).toStdString(), c.Text.toStdString())
        << "detector said " << platform::DetectCodePage(bytes).data() << ", expected " << c.Guess;
    EXPECT_EQ(used, QByteArray("WINDOWS-1250"));
  }
}

// A code page the user chose wins over detection; a byte-order mark still decides, and bytes
// the chosen code page does not define show as U+FFFD instead of losing the text.
TEST(TextFiles, ChosenCodePage) {
  const QString russian = Sheet("ДДТ", "Я", "Всё");
  const QByteArray cp1251 = testsupport::EncodeText(russian, "CP1251");
  ASSERT_FALSE(cp1251.isEmpty());
  EXPECT_NE(DecodeText(cp1251), russian);  // too short for the detector
  EXPECT_EQ(DecodeTextAs(cp1251, "WINDOWS-1251"), russian);
  EXPECT_EQ(DecodeTextAs(cp1251, QByteArray()), DecodeText(cp1251));
  EXPECT_EQ(DecodeTextAs(QByteArray("\xEF\xBB\xBF") + russian.toUtf8(), "WINDOWS-1251"), russian);
  EXPECT_EQ(DecodeTextAs(russian.toUtf8(), "UTF-8"), russian);
  EXPECT_EQ(DecodeTextAs("a\x98z", "WINDOWS-1251"), QString::fromUtf8("a\uFFFDz"));
  EXPECT_EQ(DecodeTextAs("\x81 \x93x\x94", "WINDOWS-1252"), QString::fromUtf8("\u0081 “x”"));
  const QByteArray sjis = testsupport::EncodeText(QString::fromUtf8("宇多田ヒカル"), "CP932");
  EXPECT_EQ(DecodeTextAs(sjis, "CP932"), QString::fromUtf8("宇多田ヒカル"));
  // A Shift-JIS lead byte cut off at the end of the file.
  EXPECT_EQ(DecodeTextAs(sjis + "\x83", "CP932"), QString::fromUtf8("宇多田ヒカル\uFFFD"));
}

// Text files Velmora reads for itself (language files, the mask list) are read only when
// they are regular files of a sane size; a named pipe is not even opened.
TEST(TextFiles, OnlyRegularFilesOfASaneSizeAreRead) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("pipe.ini"));
  testsupport::TWatchedFifo watched(fifo);
  ASSERT_TRUE(watched.Ok());
  const QString zero = dir.filePath(QStringLiteral("zero.ini"));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
  const QString text = dir.filePath(QStringLiteral("text.ini"));
  ASSERT_TRUE(testsupport::WriteFile(text, "[INFO]\r\nx=1\r\n"));
  QString read;
  EXPECT_FALSE(ReadTextFile(fifo, read));
  EXPECT_FALSE(ReadTextFile(zero, read));
  EXPECT_FALSE(ReadTextFile(text, read, 5));
  ASSERT_TRUE(ReadTextFile(text, read));
  EXPECT_EQ(read, QStringLiteral("[INFO]\r\nx=1\r\n"));
  EXPECT_FALSE(watched.WasOpened());
}
