#include <gtest/gtest.h>

#include <QStringEncoder>
#include <QTemporaryDir>

#include "TestSupport.h"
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
