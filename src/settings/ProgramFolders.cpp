#include "settings/ProgramFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "util/KW_FileSystem.h"

TProgramFolders GetProgramFolders(const QString &exeDir, const QString &userConfigDir) {
  TProgramFolders f;
  const QString shared = QDir::cleanPath(exeDir + QStringLiteral("/../share/velmora"));
  f.bInstalled = !DirExists(exeDir + QStringLiteral("/data")) && DirExists(shared);
  f.ReadOnlyDir = f.bInstalled ? shared : exeDir;
  const bool portableWritable = !f.bInstalled && IsWritableDir(exeDir);
  f.WritableDir = portableWritable ? exeDir : userConfigDir;
  return f;
}

bool IsWritableDir(const QString &dir) {
  if (!DirExists(dir)) return false;
  QTemporaryFile probe(dir + QStringLiteral("/.velmora-write-test-XXXXXX"));
  return probe.open();
}

QString UserConfigHome() {
  const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return NormalizeDir(xdg);
  return QDir::homePath() + QStringLiteral("/.config");
}

QString UserConfigDir() { return UserConfigHome() + QStringLiteral("/Velmora"); }

void PrepareProfilesDir(const QString &profilesDir, const QString &shippedDir) {
  if (DirExists(profilesDir)) return;
  if (!QDir().mkpath(profilesDir)) return;
  if (QFileInfo(shippedDir).canonicalFilePath() == QFileInfo(profilesDir).canonicalFilePath())
    return;
  QStringList shipped;
  FindFiles(QStringLiteral("*.ini"), shippedDir, shipped, {}, 0);
  for (const QString &file : shipped) {
    const QString target = profilesDir + QLatin1Char('/') + QFileInfo(file).fileName();
    if (!QFileInfo::exists(target)) QFile::copy(file, target);
  }
}
