#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "platform/Platform.h"

namespace {

// A home folder of the test's own whose XDG user dirs name a desktop folder not made yet.
class ShortcutTest : public ::testing::Test {
 protected:
  QTemporaryDir home;
  testsupport::TScopedHome scopedHome{home.path()};
  QString desktop = scopedHome.Desktop();
  platform::TShortcut Launcher() const {
    return {QStringLiteral("/opt/velmora/velmora"), QStringLiteral("/opt/velmora"),
            QStringLiteral("Velmora"), QString()};
  }
};

// The value of one key of a desktop entry's text.
QString Key(const QByteArray &text, const char *key) {
  for (const QByteArray &line : text.split('\n'))
    if (line.startsWith(QByteArray(QByteArray(key) + '=')))
      return QString::fromUtf8(line.mid(qstrlen(key) + 1));
  return QStringLiteral("<missing>");
}

}  // namespace

TEST_F(ShortcutTest, TheLauncherIsCreatedFoundAndDeletedAsTheFileSystemSays) {
  const QString file = desktop + QStringLiteral("/Velmora.desktop");
  ASSERT_EQ(platform::ShellFolderPath(QStringLiteral("Desktop")), desktop);
  EXPECT_FALSE(
      platform::ShortcutExists(QStringLiteral("Desktop"), QStringLiteral("Velmora.desktop")));

  // The desktop folder does not exist yet: creating the launcher makes it.
  QString error;
  ASSERT_TRUE(platform::CreateShortcut(QStringLiteral("Desktop"), QStringLiteral("Velmora.desktop"),
                                       Launcher(), &error))
      << error.toStdString();
  EXPECT_TRUE(
      platform::ShortcutExists(QStringLiteral("Desktop"), QStringLiteral("Velmora.desktop")));
  const QByteArray text = testsupport::ReadFile(file);
  EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
  EXPECT_EQ(Key(text, "Type"), QStringLiteral("Application"));
  EXPECT_EQ(Key(text, "Name"), QStringLiteral("Velmora"));
  EXPECT_EQ(Key(text, "Exec"), QStringLiteral("\"/opt/velmora/velmora\""));
  EXPECT_EQ(Key(text, "Path"), QStringLiteral("/opt/velmora"));
  EXPECT_TRUE(QFileInfo(file).permissions() & QFileDevice::ExeOwner);
  // Nothing but the launcher is left behind.
  EXPECT_EQ(QDir(desktop).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QStringLiteral("Velmora.desktop")});

  // Changes made outside the program are seen.
  ASSERT_TRUE(QFile::remove(file));
  EXPECT_FALSE(
      platform::ShortcutExists(QStringLiteral("Desktop"), QStringLiteral("Velmora.desktop")));
  testsupport::WriteFile(file, "[Desktop Entry]\n");
  EXPECT_TRUE(
      platform::ShortcutExists(QStringLiteral("Desktop"), QStringLiteral("Velmora.desktop")));

  EXPECT_TRUE(
      platform::DeleteShortcut(QStringLiteral("Desktop"), QStringLiteral("Velmora.desktop")));
  EXPECT_FALSE(QFileInfo::exists(file));
  // Deleting a launcher that is not there is no failure; a folder of that name is no launcher.
  EXPECT_TRUE(
      platform::DeleteShortcut(QStringLiteral("Desktop"), QStringLiteral("Velmora.desktop")));
  QDir().mkpath(file);
  EXPECT_FALSE(
      platform::ShortcutExists(QStringLiteral("Desktop"), QStringLiteral("Velmora.desktop")));
  EXPECT_TRUE(
      platform::DeleteShortcut(QStringLiteral("Desktop"), QStringLiteral("Velmora.desktop")));
  EXPECT_TRUE(QFileInfo(file).isDir());

  // An unknown shell folder has no launcher.
  EXPECT_FALSE(
      platform::ShortcutExists(QStringLiteral("Programs"), QStringLiteral("Velmora.desktop")));
  EXPECT_FALSE(platform::CreateShortcut(QStringLiteral("Programs"),
                                        QStringLiteral("Velmora.desktop"), Launcher(), &error));
}

TEST_F(ShortcutTest, ALauncherThatCannotBeWrittenIsReportedWithItsCause) {
  // The desktop folder's name is taken by a file.
  testsupport::WriteFile(desktop, "not a folder");
  QString error;
  EXPECT_FALSE(platform::CreateShortcut(QStringLiteral("Desktop"),
                                        QStringLiteral("Velmora.desktop"), Launcher(), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(testsupport::ReadFile(desktop), QByteArray("not a folder"));
  EXPECT_FALSE(
      platform::ShortcutExists(QStringLiteral("Desktop"), QStringLiteral("Velmora.desktop")));
}

TEST(Shortcut, NoCharacterOfThePathChangesWhatTheLauncherRuns) {
  struct Case {
    const char *target;
    const char *exec;  // the Exec value as written in the file
  };
  const Case cases[] = {
      {"/opt/velmora/velmora", R"("/opt/velmora/velmora")"},
      {"/home/a b/Velmora 1.0/velmora", R"("/home/a b/Velmora 1.0/velmora")"},
      // Inside the quotes '"', '`', '$' and '\' take a backslash, then every backslash of the
      // value is doubled; '%' would start a field code.
      {"/x/$(rm -rf ~)/`id`/\"q\"/v", R"("/x/\\$(rm -rf ~)/\\`id\\`/\\"q\\"/v")"},
      {"/x/back\\slash/100%/v", R"("/x/back\\\\slash/100%%/v")"},
      {"/x/new\nline/v", R"("/x/new\nline/v")"},
  };
  for (const Case &c : cases) {
    const platform::TShortcut s{QString::fromUtf8(c.target), QStringLiteral(" /w\\d"),
                                QStringLiteral("Velmora"), QString()};
    const QByteArray text = platform::ShortcutText(s);
    EXPECT_EQ(Key(text, "Exec"), QString::fromUtf8(c.exec)) << c.target;
    EXPECT_EQ(Key(text, "Path"), QStringLiteral("\\s/w\\\\d")) << c.target;
    EXPECT_EQ(text.count('\n'), 7) << c.target;  // a line break in the path stays in its line
  }
}

TEST(Shortcut, TheLauncherPassesTheDesktopEntryValidator) {
  const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
  if (validator.isEmpty()) GTEST_SKIP() << "desktop-file-validate is not installed";
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("Velmora.desktop"));
  testsupport::WriteFile(
      file, platform::ShortcutText({QStringLiteral("/home/a b/$x/100%/velmora"),
                                    QStringLiteral("/home/a b/$x/100%"), QStringLiteral("Velmora"),
                                    QStringLiteral("/opt/velmora.svg")}));
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(validator, {file});
  ASSERT_TRUE(p.waitForFinished(60000));
  const QString out = QString::fromUtf8(p.readAll());
  EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
  EXPECT_FALSE(out.contains(QStringLiteral("error"), Qt::CaseInsensitive)) << out.toStdString();
}
