/*
 * Checks TIniFile against real files: how values are looked up and converted, how a write edits
 * the file in place, and which files are refused. The tests put exact bytes on disk without going
 * through the class, then compare its answers, or the raw bytes after a write, with what is
 * expected. The fixture only names the ini file and does not create it, so a test that writes
 * nothing first starts with a missing file. The last test also changes the file behind an open
 * object to tell a cached answer from a fresh one.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "util/IniFile.h"

class IniFileTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  // Built from tmp, so it must stay declared after it: members are initialised in the order of
  // declaration.
  QString path = tmp.path() + QStringLiteral("/Velmora.ini");
};

TEST_F(IniFileTest, ReadsValuesOfAnyCaseTrimmedAndUnquoted) {
  testsupport::WriteFile(path,
                         "; comment\r\n[Main]\r\n Left = 12 \r\nName=\"  quoted  \"\r\nHex=0x1F\r\n"
                         "Dollar=$1F\r\nBad=12abc\r\nOn=5\r\nOff=0\r\n[Other]\r\nLeft=99\r\n");
  TIniFile ini(path);
  // The defaults in this test are mostly chosen to differ from the stored value, so a failed
  // lookup cannot pass for a good one.
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("MAIN"), QStringLiteral("left"), -1), 12);
  // Quotes protect the spaces inside them from trimming.
  EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("NAME"), QString()),
            QStringLiteral("  quoted  "));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Main"), QStringLiteral("Hex"), -1), 31);
  // The 0x form is read as hexadecimal, the $ form is not and gives the default. A number with
  // trailing text gives the default as well, not its leading 12.
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Main"), QStringLiteral("Dollar"), -1), -1);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Main"), QStringLiteral("Bad"), -1), -1);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Main"), QStringLiteral("Missing"), 7), 7);
  EXPECT_TRUE(ini.ReadBool(QStringLiteral("Main"), QStringLiteral("On"), false));
  EXPECT_FALSE(ini.ReadBool(QStringLiteral("Main"), QStringLiteral("Off"), true));
  // Text that is no number falls back to the default, while any number other than 0, such as the 5
  // above, reads as true.
  EXPECT_TRUE(ini.ReadBool(QStringLiteral("Main"), QStringLiteral("Bad"), true));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Other"), QStringLiteral("Left"), -1), 99);
  // Left, Name, Hex, Dollar, Bad, On and Off; the comment line stands before the section and does
  // not count.
  EXPECT_EQ(ini.ReadSection(QStringLiteral("main")).size(), 7);
  EXPECT_TRUE(ini.SectionExists(QStringLiteral("OTHER")));
}

TEST_F(IniFileTest, WritingAKeyLeavesEveryOtherLineByteForByte) {
  // Mixes LF and CRLF line ends and holds a byte, 0xE9, that is not valid UTF-8 here. Rewriting
  // the file as decoded text would lose both.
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
  // A changed line takes the key as the caller spelled it but keeps its own line end: Left=1 with
  // LF becomes LEFT=25 with LF. A new key goes after the last key of its section, before the blank
  // line, and ends in CRLF. A new section goes to the end of the file, and its text is UTF-8 even
  // though the old 0xE9 stays as it is.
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
  // The file is created on demand, its folder is not: the write reports failure.
  EXPECT_FALSE(TIniFile(tmp.path() + QStringLiteral("/no/dir/x.ini"))
                   .WriteString(QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c")));
}

TEST_F(IniFileTest, Utf16FilesStayUtf16) {
  QByteArray bytes("\xFF\xFE");
  const QString text = QStringLiteral("[MAIN]\r\nName=Żółw\r\n");
  // The length is given because UTF-16 text holds zero bytes, which would end a C string. utf16()
  // yields the machine's byte order, so the data matches the FF FE mark on little-endian machines.
  bytes += QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
  testsupport::WriteFile(path, bytes);
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("name"), QString()),
            QStringLiteral("Żółw"));
  ASSERT_TRUE(ini.WriteInteger(QStringLiteral("MAIN"), QStringLiteral("Left"), 3));
  const QByteArray out = testsupport::ReadFile(path);
  ASSERT_TRUE(out.startsWith("\xFF\xFE"));
  // Reading the new and the old value back shows that the added line went in as UTF-16 too; UTF-8
  // bytes in the middle would garble the text.
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("MAIN"), QStringLiteral("Left"), -1), 3);
  EXPECT_EQ(ini.ReadString(QStringLiteral("main"), QStringLiteral("name"), QString()),
            QStringLiteral("Żółw"));
}

// Only a regular file of a sane size is read: a named pipe is not even opened, a link to
// /dev/zero and a file over the limit read as no values. None of them is ever written over.
TEST_F(IniFileTest, WhatIsNoSaneFileReadsAsNothingAndIsNotWritten) {
  const QString fifo = tmp.path() + QStringLiteral("/fifo.ini");
  testsupport::TWatchedFifo watched(fifo);
  ASSERT_TRUE(watched.Ok());
  const QString zero = tmp.path() + QStringLiteral("/zero.ini");
  // /dev/zero has no end, so reading it to the end would never finish. The type has to be judged
  // by the link's target.
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
  const QString big = tmp.path() + QStringLiteral("/big.ini");
  {
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[MAIN]\r\nLeft=5\r\n");
    // One byte over the limit. The file starts with a valid Left=5, so getting the default below
    // shows that the size was refused, not that the key was missing.
    ASSERT_TRUE(f.resize(TIniFile::MaxFileBytes + 1));
  }
  const struct {
    QString File;
    TIniFile::TState State;
  } cases[] = {{fifo, TIniFile::TState::NotRegular},
               {zero, TIniFile::TState::NotRegular},
               {big, TIniFile::TState::TooLarge},
               {path, TIniFile::TState::Missing}};
  for (const auto &c : cases) {
    TIniFile ini(c.File);
    EXPECT_EQ(ini.State(), c.State) << c.File.toStdString();
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("MAIN"), QStringLiteral("Left"), -1), -1);
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    // A missing file is created; anything else stays as it was.
    EXPECT_EQ(ini.WriteInteger(QStringLiteral("MAIN"), QStringLiteral("Left"), 1),
              c.State == TIniFile::TState::Missing)
        << c.File.toStdString();
  }
  // Asked after the loop, so it covers the state, the reads and the refused write.
  EXPECT_FALSE(watched.WasOpened());
  // A write that replaced the file by renaming a new one over it would leave a regular file here,
  // and in place of the link below.
  EXPECT_FALSE(QFileInfo(fifo).isFile());
  EXPECT_EQ(QFileInfo(zero).symLinkTarget(), QStringLiteral("/dev/zero"));
  EXPECT_EQ(QFileInfo(big).size(), TIniFile::MaxFileBytes + 1);
}

// Reading many keys parses the file once, while every read still sees the file as it is on
// disk: a change of the file is read again.
TEST_F(IniFileTest, TheFileIsParsedOnceUntilItChanges) {
  testsupport::WriteFile(path, "[MAIN]\r\nLeft=12\r\nTop=34\r\n");
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("MAIN"), QStringLiteral("Left"), -1), 12);
  // The same length and time, other digits: the file counts as unchanged.
  const QByteArray name = QFile::encodeName(path);
  struct stat before {};
  ASSERT_EQ(::stat(name.constData(), &before), 0);
  {
    QFile f(path);
    // ReadWrite, because WriteOnly alone would truncate the file.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The section line takes 8 bytes and "Left=" 5 more, so the digits 12 are at offsets 13 and
    // 14.
    ASSERT_TRUE(f.seek(13));
    ASSERT_EQ(f.write("99"), 2);
  }
  // Both times go back with their nanoseconds; a rounded time would count as a change.
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
  // The disk now says 99, so 12 can only come from the values parsed before.
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("MAIN"), QStringLiteral("Left"), -1), 12);
  // Changed for real (another time, here also another length): read again.
  testsupport::WriteFile(path, "[MAIN]\r\nLeft=7\r\n");
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("MAIN"), QStringLiteral("Left"), -1), 7);
  // Top is gone from the new file, so the old values must be replaced as a whole, not merged with
  // the new ones.
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("MAIN"), QStringLiteral("Top"), -1), -1);
  // Its own writes are read back, and another object sees them.
  ASSERT_TRUE(ini.WriteInteger(QStringLiteral("MAIN"), QStringLiteral("Top"), 3));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("MAIN"), QStringLiteral("Top"), -1), 3);
  // A new object has nothing cached, so this value comes from the disk.
  EXPECT_EQ(TIniFile(path).ReadInteger(QStringLiteral("MAIN"), QStringLiteral("Top"), -1), 3);
}
