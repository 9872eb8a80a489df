#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "TestSupport.h"
#include "util/IniFile.h"

class IniFileTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  QString path = tmp.path() + QStringLiteral("/Velmora.ini");
};

TEST_F(IniFileTest, ReadsValuesOfAnyCaseTrimmedAndUnquoted) {
  testsupport::WriteFile(path,
                         "; comment\r\n[Main]\r\n Left = 12 \r\nName=\"  quoted  \"\r\nHex=0x1F\r\n"
                         "Dollar=$1F\r\nBad=12abc\r\nOn=5\r\nOff=0\r\n[Other]\r\nLeft=99\r\n");
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("MAIN"), QStringLiteral("left"), -1), 12);
  EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("NAME"), QString()),
            QStringLiteral("  quoted  "));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Main"), QStringLiteral("Hex"), -1), 31);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Main"), QStringLiteral("Dollar"), -1), -1);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Main"), QStringLiteral("Bad"), -1), -1);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Main"), QStringLiteral("Missing"), 7), 7);
  EXPECT_TRUE(ini.ReadBool(QStringLiteral("Main"), QStringLiteral("On"), false));
  EXPECT_FALSE(ini.ReadBool(QStringLiteral("Main"), QStringLiteral("Off"), true));
  EXPECT_TRUE(ini.ReadBool(QStringLiteral("Main"), QStringLiteral("Bad"), true));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Other"), QStringLiteral("Left"), -1), 99);
  EXPECT_EQ(ini.ReadSection(QStringLiteral("main")).size(), 7);
  EXPECT_TRUE(ini.SectionExists(QStringLiteral("OTHER")));
}

TEST_F(IniFileTest, WritingAKeyLeavesEveryOtherLineByteForByte) {
  const QByteArray original =
      "; written by hand\n[MAIN]\nffmpeg = /opt/my "
      "ffmpeg\nLeft=1\n\n[progress]\r\nWidth=300\r\n[Custom]\nX=\xE9\n";
  testsupport::WriteFile(path, original);
  TIniFile ini(path);
  ASSERT_TRUE(ini.WriteInteger(QStringLiteral("Main"), QStringLiteral("LEFT"), 25));
  ASSERT_TRUE(ini.WriteBool(QStringLiteral("Main"), QStringLiteral("Maximized"), true));
  ASSERT_TRUE(ini.WriteInteger(QStringLiteral("PROGRESS"), QStringLiteral("Height"), 200));
  ASSERT_TRUE(
      ini.WriteString(QStringLiteral("New"), QStringLiteral("Key"), QStringLiteral("välue")));
  EXPECT_EQ(
      testsupport::ReadFile(path),
      QByteArray("; written by hand\n[MAIN]\nffmpeg = /opt/my ffmpeg\nLEFT=25\nMaximized=1\r\n\n"
                 "[progress]\r\nWidth=300\r\nHeight=200\r\n[Custom]\nX=\xE9\n[New]\r\nKey="
                 "v\xC3\xA4lue\r\n"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("ffmpeg"), QString()),
            QStringLiteral("/opt/my ffmpeg"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("new"), QStringLiteral("key"), QString()),
            QStringLiteral("välue"));
}

TEST_F(IniFileTest, MissingFileIsCreatedOnFirstWrite) {
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString(QStringLiteral("MAIN"), QStringLiteral("x"), QStringLiteral("d")),
            QStringLiteral("d"));
  ASSERT_TRUE(ini.WriteString(QStringLiteral("MAIN"), QStringLiteral("OutDir"),
                              QStringLiteral("/tmp/out")));
  ASSERT_TRUE(ini.WriteBool(QStringLiteral("MAIN"), QStringLiteral("OutIn"), false));
  EXPECT_EQ(testsupport::ReadFile(path), QByteArray("[MAIN]\r\nOutDir=/tmp/out\r\nOutIn=0\r\n"));
  EXPECT_FALSE(TIniFile(tmp.path() + QStringLiteral("/no/dir/x.ini"))
                   .WriteString(QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c")));
}

TEST_F(IniFileTest, Utf16FilesStayUtf16) {
  QByteArray bytes("\xFF\xFE");
  const QString text = QStringLiteral("[MAIN]\r\nName=Żółw\r\n");
  bytes += QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
  testsupport::WriteFile(path, bytes);
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("name"), QString()),
            QStringLiteral("Żółw"));
  ASSERT_TRUE(ini.WriteInteger(QStringLiteral("MAIN"), QStringLiteral("Left"), 3));
  const QByteArray out = testsupport::ReadFile(path);
  ASSERT_TRUE(out.startsWith("\xFF\xFE"));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("MAIN"), QStringLiteral("Left"), -1), 3);
  EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("name"), QString()),
            QStringLiteral("Żółw"));
}
