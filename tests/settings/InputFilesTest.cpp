/*
 * Checks which paths may be used as inputs and which message explains a refusal, how names with
 * undecodable bytes are displayed, and where the program finds its parts and writes its data. The
 * two problem functions return an empty string for a usable file and a message otherwise, so the
 * tests compare results with the current string table. The fixture gives each test a fresh
 * temporary folder, and the files and layouts needed are built inside it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "settings/FileList.h"
#include "settings/ProgramFolders.h"
#include "ui/AppStrings.h"

namespace {

class InputFilesTest : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  const TMainModuleStrings &M = CurrentAppStrings().Main;
  QString Path(const QString &rel) const { return tmp.path() + QLatin1Char('/') + rel; }
  // A failed write is reported but does not stop the test; the path is returned either way.
  QString Make(const QString &rel, const QByteArray &bytes) {
    EXPECT_TRUE(testsupport::WriteFile(Path(rel), bytes));
    return Path(rel);
  }
};

}  // namespace

TEST_F(InputFilesTest, OnlyRegularFilesAreInputs) {
  // Opening a pipe for reading normally blocks until someone writes to it, so the check must judge
  // by file type alone. The watched pipe proves this at the end, after both problem functions have
  // seen it.
  testsupport::TWatchedFifo fifo(Path(QStringLiteral("pipe.ape")));
  ASSERT_TRUE(fifo.Ok());
  // A folder with an accepted extension shows that the name alone does not make an input.
  QDir().mkpath(Path(QStringLiteral("folder.ape")));
  const QString real = Make(QStringLiteral("real.ape"), "x");
  ASSERT_TRUE(QFile::link(real, Path(QStringLiteral("link.ape"))));
  // The link itself exists but its target does not. Links are followed, so this one counts as not
  // found while "link.ape" passes as the regular file behind it.
  ASSERT_TRUE(QFile::link(Path(QStringLiteral("gone")), Path(QStringLiteral("dangling.ape"))));

  EXPECT_EQ(InputFileProblem(real), QString());
  EXPECT_EQ(InputFileProblem(Path(QStringLiteral("link.ape"))), QString());
  EXPECT_EQ(InputFileProblem(Path(QStringLiteral("missing.ape"))), M.FileNotFound);
  EXPECT_EQ(InputFileProblem(Path(QStringLiteral("dangling.ape"))), M.FileNotFound);
  EXPECT_EQ(InputFileProblem(QString()), M.FileNotFound);
  EXPECT_EQ(InputFileProblem(Path(QStringLiteral("folder.ape"))), M.FileIsFolder);
  EXPECT_EQ(InputFileProblem(Path(QStringLiteral("pipe.ape"))), M.FileNotRegular);
  EXPECT_EQ(TextInputProblem(Path(QStringLiteral("pipe.ape"))), M.FileNotRegular);
  // A name that kept bytes which are not UTF-8 can reach no file through Qt.
  EXPECT_EQ(InputFileProblem(Path(QStringLiteral("x")) + QChar(0xDCE9)), M.FileNameNotUtf8);
  EXPECT_FALSE(fifo.WasOpened());
}

TEST_F(InputFilesTest, TextInputsMustBeTextOfBoundedSize) {
  const QString big = Path(QStringLiteral("big.cue"));
  {
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte over the limit of 16 MB, the smallest size that must be refused.
    ASSERT_TRUE(f.resize(16 * 1024 * 1024 + 1));  // sparse: no disk space used
  }
  // Zero bytes are fine in "utf16.lst" because its mark declares two-byte characters, but not in
  // "nul.lst". Single bytes above 0x7F pass although they are not valid UTF-8, and so does the
  // lone 0x1A that old DOS editors put at the end. The explicit lengths 18 and 10 are needed
  // because a plain literal would be cut at its first zero.
  const struct {
    const char *name;
    QByteArray bytes;
    QString expected;
  } cases[] = {
      {"sheet.cue", "FILE \"a.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n", QString()},
      {"utf16.lst", QByteArray("\xFF\xFE/\0a\0.\0a\0p\0e\0\r\0\n\0", 18), QString()},
      {"latin.lst", "/m\xfasica/\xe9t\xe9.ape\r\n", QString()},
      {"dos.lst", "/a.ape\r\n\x1a", QString()},
      {"empty.cue", QByteArray(), M.FileEmpty},
      {"nul.lst", QByteArray("/a.ape\0\0\0\0", 10), M.FileNotText},
      {"noise.cue", QByteArray(200, '\x01'), M.FileNotText},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TextInputProblem(Make(QLatin1String(c.name), c.bytes), 16 * 1024 * 1024), c.expected)
        << c.name;
  // The file holds only zeros, so it breaks both rules; the size message wins, and the content is
  // blamed only when no limit is given.
  EXPECT_EQ(TextInputProblem(big, 16 * 1024 * 1024),
            QStringLiteral("the file is larger than 16.00 MB: too large for a CUE sheet or a "
                           "file list."));
  EXPECT_EQ(TextInputProblem(Path(QStringLiteral("big.cue"))), M.FileNotText);  // no limit

  const QString locked = Make(QStringLiteral("locked.lst"), "/a.ape\r\n");
  QFile::setPermissions(locked, QFileDevice::WriteOwner);
  if (!QFile(locked).open(QIODevice::ReadOnly)) {  // root reads anything
    EXPECT_TRUE(TextInputProblem(locked).startsWith(QStringLiteral("the file cannot be read (")));
  }
}

TEST_F(InputFilesTest, BytesThatWereNotUtf8AreShownAsEscapes) {
  // A byte that could not be decoded is kept as a lone low surrogate, 0xDC00 plus the byte: 0xDCE9
  // stands for E9 and is printed as \xE9.
  const QString name = QStringLiteral("/music/") + QChar(0xDCE9) + QStringLiteral("t") +
                       QChar(0xDC81) + QStringLiteral(".ape");
  EXPECT_EQ(PrintableFileName(name), QStringLiteral("/music/\\xE9t\\x81.ape"));
  EXPECT_EQ(PrintableFileName(QStringLiteral("Zażółć.ape")), QStringLiteral("Zażółć.ape"));
  // U+10080 is written with the code unit 0xDC80 as its second half: a valid name.
  const QString valid = QStringLiteral("/music/\U00010080.ape");
  // U+10080 is the pair D800 DC80. The second half counts as an undecoded byte only without a high
  // surrogate before it, so looking at single code units would refuse this name.
  EXPECT_FALSE(HasUndecodedBytes(valid));
  EXPECT_EQ(PrintableFileName(valid), valid);
  // The name passes the encoding check and then fails only because no such file exists.
  EXPECT_EQ(InputFileProblem(valid), CurrentAppStrings().Main.FileNotFound);
  EXPECT_TRUE(HasUndecodedBytes(name));
}

TEST_F(InputFilesTest, ProgramFoldersPortableOrInstalled) {
  const QString config = Path(QStringLiteral("config/Velmora"));

  // Portable: everything beside the executable while that folder can be written.
  QDir().mkpath(Path(QStringLiteral("portable/data")));
  TProgramFolders f = GetProgramFolders(Path(QStringLiteral("portable")), config);
  EXPECT_FALSE(f.bInstalled);
  EXPECT_EQ(f.ReadOnlyDir, Path(QStringLiteral("portable")));
  EXPECT_EQ(f.WritableDir, Path(QStringLiteral("portable")));

  // A portable folder that cannot be written keeps its parts, writes to the user's folder.
  QFile::setPermissions(Path(QStringLiteral("portable")),
                        QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  // Asked while the write right is removed, since root may write regardless; the expected folder
  // below follows this answer.
  const bool writable = QFileInfo(Path(QStringLiteral("portable"))).isWritable();  // root
  f = GetProgramFolders(Path(QStringLiteral("portable")), config);
  // The rights come back before the results are checked, so that the temporary folder can be
  // emptied at the end.
  QFile::setPermissions(Path(QStringLiteral("portable")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // Losing the write right moves only the writable folder; the layout still counts as portable.
  EXPECT_FALSE(f.bInstalled);
  EXPECT_EQ(f.ReadOnlyDir, Path(QStringLiteral("portable")));
  EXPECT_EQ(f.WritableDir, writable ? Path(QStringLiteral("portable")) : config);

  // Installed: <prefix>/bin/velmora with <prefix>/share/velmora; never writes to bin.
  QDir().mkpath(Path(QStringLiteral("usr/bin")));
  QDir().mkpath(Path(QStringLiteral("usr/share/velmora/data")));
  // The folder passed in is the one of the executable; the parts are found from there through its
  // parent, in "share".
  f = GetProgramFolders(Path(QStringLiteral("usr/bin")), config);
  EXPECT_TRUE(f.bInstalled);
  EXPECT_EQ(f.ReadOnlyDir, Path(QStringLiteral("usr/share/velmora")));
  EXPECT_EQ(f.WritableDir, config);

  // Only the end is compared, because the front depends on the user's environment.
  EXPECT_TRUE(UserConfigDir().endsWith(QStringLiteral("/Velmora")));
}
