#include "settings/ProgramFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "util/KW_FileSystem.h"

TProgramFolders GetProgramFolders(const QString &exeDir, const QString &userConfigDir) {
  TProgramFolders f;
  const QString shared = QDir::cleanPath(exeDir + QStringLiteral("/../share/velmora"));
  f.bInstalled = !DirExists(exeDir + QStringLiteral("/data")) && DirExists(shared);
  f.ReadOnlyDir = f.bInstalled ? shared : exeDir;
  // An installed executable's folder (/usr/bin) is never written to, even by root.
  const bool portableWritable = !f.bInstalled && QFileInfo(exeDir).isWritable();
  f.WritableDir = portableWritable ? exeDir : userConfigDir;
  return f;
}

QString UserConfigDir() {
  return NormalizeDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) +
         QStringLiteral("/Velmora");
}
