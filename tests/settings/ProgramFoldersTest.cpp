/*
 * Checks where the program keeps its settings and how a user's profiles folder is filled. The
 * files and folders made here lie in temporary folders; the XDG_CONFIG_HOME test changes the
 * environment of the whole process, so it has to put the variable back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "settings/ProgramFolders.h"

TEST(ProgramFolders, AWritablePortableFolderKeepsItsSettings) {
  QTemporaryDir dir;
  EXPECT_TRUE(IsWritableDir(dir.path()));
  // The program folder wins over the per-user folder because it can be written to.
  EXPECT_EQ(GetProgramFolders(dir.path(), QStringLiteral("/home/u/.config/Velmora")).WritableDir,
            dir.path());
  EXPECT_FALSE(IsWritableDir(dir.filePath(QStringLiteral("missing"))));
  EXPECT_TRUE(
      QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
      << "the writability probe leaves nothing behind";
}

TEST(ProgramFolders, TheConfigFolderFollowsXdgConfigHome) {
  // qgetenv gives an empty array both for an unset and for an empty variable, so `had` is needed
  // to restore the right one.
  const QByteArray old = qgetenv("XDG_CONFIG_HOME");
  const bool had = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", "/tmp/cfg-home/");
  // The trailing slash is dropped.
  EXPECT_EQ(UserConfigHome(), QStringLiteral("/tmp/cfg-home"));
  qputenv("XDG_CONFIG_HOME",
          "relative/cfg");  // not absolute: ignored, as the XDG base-directory rules require
  EXPECT_EQ(UserConfigHome(), QDir::homePath() + QStringLiteral("/.config"));
  if (had)
    qputenv("XDG_CONFIG_HOME", old);
  else
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(ProgramFolders, ANewUserProfilesFolderStartsWithTheShippedProfiles) {
  QTemporaryDir dir;
  const QString shipped = dir.filePath(QStringLiteral("share/profiles"));
  testsupport::WriteFile(shipped + QStringLiteral("/Radio.ini"), "[AUDIO]\r\nVolume=80\r\n");
  testsupport::WriteFile(shipped + QStringLiteral("/readme.txt"), "x");
  const QString user = dir.filePath(QStringLiteral("config/Velmora/profiles"));
  PrepareProfilesDir(user, shipped);
  // The .ini file is copied and readme.txt stays behind; the missing parent folders are created on
  // the way.
  EXPECT_EQ(QDir(user).entryList(QDir::Files), QStringList{QStringLiteral("Radio.ini")});
  EXPECT_EQ(testsupport::ReadFile(user + QStringLiteral("/Radio.ini")), "[AUDIO]\r\nVolume=80\r\n");

  // An existing folder is the user's: nothing is copied again, an edited profile stays.
  testsupport::WriteFile(user + QStringLiteral("/Radio.ini"), "mine");
  testsupport::WriteFile(shipped + QStringLiteral("/Archive.ini"), "[AUDIO]\r\n");
  PrepareProfilesDir(user, shipped);
  EXPECT_EQ(testsupport::ReadFile(user + QStringLiteral("/Radio.ini")), "mine");
  // Archive.ini joined the shipped folder after the first call, so it would be here if copying ran
  // again.
  EXPECT_FALSE(QFileInfo::exists(user + QStringLiteral("/Archive.ini")));

  // The portable folder is its own shipped folder.
  const QString portable = dir.filePath(QStringLiteral("portable/profiles"));
  PrepareProfilesDir(portable, portable);
  EXPECT_TRUE(QFileInfo(portable).isDir());
}
