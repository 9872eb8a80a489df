/*
 * Checks the size, path, text, number, time and file helpers against exact literals, mostly at the
 * edges where their rules change. The plain helpers are called directly and share no state. The
 * file tests build real files through a fixture that gives each test its own temporary folder.
 * ASSERT stops a test where later lines depend on the result, while EXPECT lets the remaining
 * checks run.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "cue/CueUtils.h"
#include "ui/FormatLangStr.h"
#include "util/KW_FileSystem.h"
#include "util/KW_Strings.h"

TEST(FormatSize, UnitsAndTwoDecimals) {
  const struct {
    qint64 bytes;
    const char *text;
  } cases[] = {{0, " 0 bytes"},      {7, " 7 bytes"},      {10, "10 bytes"},
               {1023, "1023 bytes"}, {1024, "1.00 KB"},    {1536, "1.50 KB"},
               {1048576, "1.00 MB"}, {1268777, "1.21 MB"}, {1610612736, "1.50 GB"}};
  // Values below 10 bytes are padded to two characters, and units step at 1024. 1268777 / 1048576
  // is just over 1.21. The streamed byte count names the failing case.
  for (const auto &c : cases) EXPECT_EQ(FormatSize(c.bytes), QLatin1String(c.text)) << c.bytes;
}

TEST(NormalizeDir, DropsOneTrailingDelimiterAndDot) {
  EXPECT_EQ(NormalizeDir(QStringLiteral("/music/")), QStringLiteral("/music"));
  EXPECT_EQ(NormalizeDir(QStringLiteral("/music/.")), QStringLiteral("/music"));
  EXPECT_EQ(NormalizeDir(QStringLiteral("/music")), QStringLiteral("/music"));
  // The root keeps its slash, as dropping it would leave an empty path. "/." loses only its dot.
  EXPECT_EQ(NormalizeDir(QStringLiteral("/")), QStringLiteral("/"));
  EXPECT_EQ(NormalizeDir(QStringLiteral("/.")), QStringLiteral("/"));
  EXPECT_EQ(NormalizeDir(QString()), QString());
}

TEST(SplitToList, MiddlePiecesKeptEvenWhenEmptyLastOnlyWhenNot) {
  QStringList l;
  // The blank between the first two separators is trimmed to an empty item and kept; the empty
  // piece after the last one is dropped.
  SplitToList(QStringLiteral("a; ;b;"), l, QLatin1Char(';'));
  EXPECT_EQ(l, (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
  // The list starts filled to show that results are appended, not put in place of what is there.
  QStringList m{QStringLiteral("x")};
  SplitToList(QStringLiteral(" c "), m, QLatin1Char(';'));
  EXPECT_EQ(m, (QStringList{QStringLiteral("x"), QStringLiteral("c")}));
}

TEST(Numbers, IntFloatAndAnySeparator) {
  // Decimal input must fit a signed 32-bit int, yet hex is accepted up to 0XFFFFFFFF.
  for (const char *t : {"0", "-5", "+12", "2147483647", "-2147483648", "$FF", "0x1f", "0XFFFFFFFF"})
    EXPECT_TRUE(IsInt(QLatin1String(t))) << t;
  for (const char *t : {"", "-", "1.5", "2147483648", "12a", "0x", "$G1", " 1"})
    EXPECT_FALSE(IsInt(QLatin1String(t))) << t;
  EXPECT_EQ(StrToIntDef(QStringLiteral("0x10"), 7), 16);
  EXPECT_EQ(StrToIntDef(QStringLiteral("abc"), 7), 7);
  EXPECT_TRUE(IsFloat(QStringLiteral("2.5")));
  EXPECT_FALSE(IsFloat(QStringLiteral("2,5x")));
  EXPECT_DOUBLE_EQ(StrToFloatAnySep(QStringLiteral("2,5"), -1), 2.5);
  EXPECT_DOUBLE_EQ(StrToFloatAnySep(QStringLiteral("2.5"), -1), 2.5);
  // With both separators present the text is not one number, so the default comes back.
  EXPECT_DOUBLE_EQ(StrToFloatAnySep(QStringLiteral("1,234.5"), -1), -1);
  EXPECT_DOUBLE_EQ(StrToFloatAnySep(QStringLiteral(""), -1), -1);
}

TEST(Numbers, RoundHalfToEven) {
  // Ties go to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2. 32.715 is no tie
  // and rounds normally.
  EXPECT_EQ(RoundHalfEven(0.5), 0);
  EXPECT_EQ(RoundHalfEven(1.5), 2);
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(32.715), 33);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
}

TEST(Texts, PadLeftAndThousandSeparators) {
  EXPECT_EQ(PadLeft(QStringLiteral("7"), 3, QLatin1Char('0')), QStringLiteral("007"));
  EXPECT_EQ(PadLeft(QStringLiteral("1234"), 3, QLatin1Char('0')), QStringLiteral("1234"));
  EXPECT_EQ(InsertThousandSeparators(123456, QLatin1Char(' ')), QStringLiteral("123 456"));
  EXPECT_EQ(InsertThousandSeparators(1234567, QLatin1Char(' ')), QStringLiteral("1 234 567"));
  EXPECT_EQ(InsertThousandSeparators(12, QLatin1Char(' ')), QStringLiteral("12"));
}

TEST(FormatLangStr, EscapesAndTwoPlaceholders) {
  EXPECT_EQ(FormatLangStr(QStringLiteral("Start from %s"), QStringLiteral("50%")),
            QStringLiteral("Start from 50%"));
  // Only two values are given, so the third placeholder stays as text.
  EXPECT_EQ(FormatLangStr(QStringLiteral("%s-%s-%s"), QStringLiteral("a"), QStringLiteral("b")),
            QStringLiteral("a-b-%s"));
  // The input holds a backslash and a letter, not control characters; \n becomes CR LF. A
  // placeholder without a value becomes empty.
  EXPECT_EQ(FormatLangStr(QStringLiteral("a\\nb\\tc %s")), QStringLiteral("a\r\nb\tc "));
  // A placeholder inside an inserted text (a file name) is never replaced.
  EXPECT_EQ(FormatLangStr(QStringLiteral("%s and %s"), QStringLiteral("x%s"), QStringLiteral("y")),
            QStringLiteral("x%s and y"));
}

TEST(CueTimes, ConversionsOfTheCueUnit) {
  EXPECT_EQ(FixFileName(QStringLiteral("a\"b?c*d:e/f\\g<h>i|j"), QStringLiteral("_")),
            QStringLiteral("a'b_c_d_e_f_g_h_i|j"));
  // The second argument is the minimum width of the seconds: 83456 ms is 83 s and 456 ms, padded
  // to 0083.
  EXPECT_EQ(MsToSecStr(83456, 4), QStringLiteral("0083.456"));
  EXPECT_EQ(MsToSecStr(83456, 0), QStringLiteral("83.456"));
  EXPECT_EQ(MsToSecStr(5, 0), QStringLiteral("0.005"));
  EXPECT_EQ(MsToTimeStr(-1), QStringLiteral("00:00:00.000"));
  EXPECT_EQ(MsToTimeStr(3723004), QStringLiteral("01:02:03.004"));
  // 360000000 / 3600000 is 100 hours: no wrap at 24, no cut to two digits.
  EXPECT_EQ(MsToTimeStr(360000000), QStringLiteral("100:00:00.000"));
  // 3 * 60 + 25 = 205, with the fraction kept as written. A missing or unreadable fraction gives
  // .000, but a missing or unreadable hour gives a bare 0.
  EXPECT_EQ(TimeStrToSecStr(QStringLiteral("00:03:25.43")), QStringLiteral("205.43"));
  EXPECT_EQ(TimeStrToSecStr(QStringLiteral("1:02:03")), QStringLiteral("3723.000"));
  EXPECT_EQ(TimeStrToSecStr(QStringLiteral("1:02:03.x")), QStringLiteral("3723.000"));
  EXPECT_EQ(TimeStrToSecStr(QStringLiteral("02:03")), QStringLiteral("0"));
  EXPECT_EQ(TimeStrToSecStr(QStringLiteral("a:02:03")), QStringLiteral("0"));
  EXPECT_EQ(SecToTimeStr(0), QString());
  EXPECT_EQ(SecToTimeStr(3725), QStringLiteral("01:02:05"));
  EXPECT_EQ(SecondsToMs(3), 3000);
}

class FilesTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  QString Path(const QString &rel) { return tmp.path() + QLatin1Char('/') + rel; }
};

TEST_F(FilesTest, FindFilesByDepthInFolderOrder) {
  for (const char *f : {"top.ape", "Top2.APE", "skip.mp3", "b/one.ape", "a/two.ape",
                        "a/deep/three.ape", "a/deep/deeper/four.ape"})
    ASSERT_TRUE(testsupport::WriteFile(Path(QLatin1String(f)), "x"));
  // Paths are made relative so the expected texts don't depend on where the temporary folder lies.
  auto names = [&](int depth) {
    QStringList r;
    FindFiles(QStringLiteral("*.ape"), tmp.path() + QLatin1Char('/'), r, nullptr, depth);
    for (QString &s : r) s = QDir(tmp.path()).relativeFilePath(s);
    return r;
  };
  QStringList d0 = names(0);
  // Sorted before comparing, so order within one folder is not tested. The sort is case-sensitive,
  // which puts Top2 before top.
  d0.sort();
  EXPECT_EQ(d0, (QStringList{QStringLiteral("Top2.APE"), QStringLiteral("top.ape")}));
  const QStringList d1 = names(1);
  // Must stop here on a wrong count, since at(2) and at(3) need four entries.
  ASSERT_EQ(d1.size(), 4);
  // The root folder comes first, then the subfolders in name order.
  EXPECT_EQ(d1.at(2), QStringLiteral("a/two.ape"));
  EXPECT_EQ(d1.at(3), QStringLiteral("b/one.ape"));
  EXPECT_EQ(names(20).size(), 6);

  QStringList all;
  FindFiles(QStringLiteral("*.*"), tmp.path(), all, nullptr, 0);
  EXPECT_EQ(all.size(), 3);

  // A callback that says stop ends the search at once.
  QStringList none;
  FindFiles(
      QStringLiteral("*.ape"), tmp.path(), none, [] { return false; }, 20);
  EXPECT_TRUE(none.isEmpty());
}

TEST_F(FilesTest, SizeExistenceAndForcedDelete) {
  ASSERT_TRUE(testsupport::WriteFile(Path(QStringLiteral("f.bin")), QByteArray(1500, 'x')));
  EXPECT_EQ(FileSizeOf(Path(QStringLiteral("f.bin"))), 1500);
  // A missing file also reports 0, so the size alone can't tell it from an empty one.
  EXPECT_EQ(FileSizeOf(Path(QStringLiteral("missing"))), 0);
  EXPECT_TRUE(DirExists(tmp.path()));
  EXPECT_FALSE(DirExists(Path(QStringLiteral("f.bin"))));
  EXPECT_FALSE(DirExists(QString()));

  const QString ro = Path(QStringLiteral("ro.txt"));
  ASSERT_TRUE(testsupport::WriteFile(ro, "x"));
  // On Windows a read-only file refuses a plain delete; on Unix the folder's permissions decide.
  QFile::setPermissions(ro, QFile::ReadOwner);
  ForceDeleteFile(ro);
  EXPECT_FALSE(QFile::exists(ro));
  ForceDeleteFile(Path(QStringLiteral("never-there")));  // no error reaches the caller
  EXPECT_TRUE(GetTempDir().endsWith(QLatin1Char('/')));
}
