/*
 * Checks how input paths become rows of the file list: which names are accepted, what filter the
 * open dialog gets, how a path is split into name, folder and size, and how list files are stored.
 * Tests that touch the disk work in their own temporary folder. The round trip at the end uses one
 * list file and one result list for several reads in a row, so its steps depend on their order.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "settings/FileList.h"

TEST(FileList, AcceptanceRuleDependsOnTheAllMediaSwitch) {
  struct TCase {
    const char *name;
    bool apeOnly;
    bool allMedia;
  };
  // The extension is what follows the last dot of the last path part, compared without regard to
  // case. So "/m/ape", which has no dot, the file inside the folder "dir.ape" and "song.ape.bak"
  // are refused with the switch on or off.
  const TCase cases[] = {{"/m/song.ape", true, true},      {"/m/song.APE", true, true},
                         {"/m/song.flac", false, true},    {"/m/clip.dvr-ms", false, true},
                         {"/m/clip.TRUE-HD", false, true}, {"/m/notes.txt", false, false},
                         {"/m/ape", false, false},         {"/m/dir.ape/readme", false, false},
                         {"/m/song.ape.bak", false, false}};
  for (const TCase &c : cases) {
    EXPECT_EQ(IsAcceptedFile(QLatin1String(c.name), false), c.apeOnly) << c.name;
    EXPECT_EQ(IsAcceptedFile(QLatin1String(c.name), true), c.allMedia) << c.name;
  }
  EXPECT_EQ(MediaFileExtensions().size(), 71);
  // removeDuplicates changes the list it is called on and returns how many entries it took out, so
  // it runs on a copy and must return 0.
  QStringList copy = MediaFileExtensions();
  EXPECT_EQ(copy.removeDuplicates(), 0);
}

TEST(FileList, OpenDialogFilterListsTheExtensionsInTableOrder) {
  EXPECT_EQ(OpenDialogFilter(QStringLiteral("APE audio files"), false),
            QStringLiteral("APE audio files|*.ape"));
  const QString all = OpenDialogFilter(QStringLiteral("APE audio files"), true);
  EXPECT_TRUE(all.startsWith(QStringLiteral("APE audio files|*.webm;*.avi;*.divx;")));
  EXPECT_TRUE(all.endsWith(QStringLiteral(";*.m4r;*.tta")));
  // 71 patterns joined by semicolons need 70 separators; a new extension changes both this number
  // and the table size checked above.
  EXPECT_EQ(all.count(QLatin1Char(';')), 70);
}

TEST(FileList, RowTextsShowNameFolderAndSize) {
  QTemporaryDir tmp;
  testsupport::WriteFile(tmp.path() + QStringLiteral("/five.ape"), "12345");
  testsupport::WriteFile(tmp.path() + QStringLiteral("/big.ape"), QByteArray(1536, 'x'));

  // No folder "sub" exists, so the 5 bytes are found only if ".." is resolved in the text of the
  // path before the file is looked up.
  TLiRec five = MakeLiRec(tmp.path() + QStringLiteral("/sub/../five.ape"), QStringLiteral("Ready"));
  EXPECT_EQ(five.FileName, QStringLiteral("five.ape"));
  EXPECT_EQ(five.Directory, QDir(tmp.path()).absolutePath());
  EXPECT_EQ(five.Size, QStringLiteral(" 5 bytes"));
  EXPECT_EQ(five.Status, QStringLiteral("Ready"));
  // 1536 / 1024 = 1.5, shown with two decimals; plain byte counts have a leading space instead.
  EXPECT_EQ(MakeLiRec(tmp.path() + QStringLiteral("/big.ape"), {}).Size, QStringLiteral("1.50 KB"));
  // A missing file still gives a row, with size zero.
  EXPECT_EQ(MakeLiRec(tmp.path() + QStringLiteral("/gone.ape"), {}).Size,
            QStringLiteral(" 0 bytes"));

  // A relative name is taken against the current folder.
  {
    testsupport::TCurrentDirGuard cwd;
    QDir::setCurrent(tmp.path());
    EXPECT_EQ(MakeLiRec(QStringLiteral("five.ape"), {}).Directory, QDir(tmp.path()).absolutePath());
  }

  // A folder that already ends in a slash gets no second one.
  EXPECT_EQ(LiFullPath(QStringLiteral("/"), QStringLiteral("a.ape")), QStringLiteral("/a.ape"));
  EXPECT_EQ(LiFullPath(QStringLiteral("/m/"), QStringLiteral("a.ape")), QStringLiteral("/m/a.ape"));
}

TEST(FileList, ListFileLinesNamePaths) {
  EXPECT_EQ(FileListLineToPath(QStringLiteral("/Music/./track.ape")),
            QStringLiteral("/Music/track.ape"));
  EXPECT_EQ(FileListLineToPath(QStringLiteral("/track.ape")), QStringLiteral("/track.ape"));
  // A relative name stays relative here; MakeLiRec is what ties it to the current folder.
  EXPECT_EQ(FileListLineToPath(QStringLiteral("track.ape")), QStringLiteral("track.ape"));
  EXPECT_EQ(FileListLineToPath(QStringLiteral("   ")), QString());
}

TEST(FileList, ListFilesAreWrittenAndReadBack) {
  QTemporaryDir tmp;
  const QString lst = tmp.path() + QStringLiteral("/list.lst");
  const QStringList paths{QStringLiteral("/Music/Ünïcode/a.ape"), QStringLiteral("/b.ape")};
  ASSERT_TRUE(WriteFileListFile(lst, paths));
  // The file is UTF-8 without a byte-order mark, and the last path also ends in CR LF.
  EXPECT_EQ(testsupport::ReadFile(lst),
            QStringLiteral("/Music/Ünïcode/a.ape\r\n/b.ape\r\n").toUtf8());
  QStringList back;
  ASSERT_TRUE(ReadFileListFile(lst, back));
  EXPECT_EQ(back, paths);

  // UTF-16 with a byte-order mark, LF and CR line ends, blank lines.
  QByteArray utf16("\xFF\xFE", 2);
  // The low byte goes first, as the mark FF FE announces: "/" becomes 2F 00.
  for (QChar ch : QStringLiteral("/x/1.ape\n\n/x/2.ape\r/x/3.ape"))
    utf16.append(char(ch.unicode() & 0xFF)).append(char(ch.unicode() >> 8));
  testsupport::WriteFile(lst, utf16);
  ASSERT_TRUE(ReadFileListFile(lst, back));
  EXPECT_EQ(back, (QStringList{QStringLiteral("/x/1.ape"), QStringLiteral("/x/2.ape"),
                               QStringLiteral("/x/3.ape")}));

  EXPECT_FALSE(ReadFileListFile(tmp.path() + QStringLiteral("/missing.lst"), back));
  // The list still held three paths from the read before, so a failed read has to empty it.
  EXPECT_TRUE(back.isEmpty());
  EXPECT_FALSE(WriteFileListFile(tmp.path() + QStringLiteral("/no/such/dir/x.lst"), paths));
}
