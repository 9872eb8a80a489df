#include "util/KW_FileSystem.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <stdexcept>

#include "platform/Platform.h"

qint64 FileSizeOf(const QString &path) {
  QFileInfo fi(path);
  if (!fi.exists() || fi.isDir()) return 0;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw std::runtime_error(QString(QStringLiteral("Cannot open file \"") + path +
                                     QStringLiteral("\". ") + f.errorString())
                                 .toStdString());
  return f.size();
}

QString NormalizeDir(const QString &path) {
  QString s = path;
  if (s.size() > 1 && s.endsWith(QLatin1Char('/'))) s.chop(1);
  if (s.endsWith(QLatin1String("/."))) {
    s.chop(2);
    if (s.isEmpty()) s = QStringLiteral("/");
  }
  return s;
}

QString ExeDir() { return NormalizeDir(QFileInfo(platform::ExecutablePath()).absolutePath()); }

bool DirExists(const QString &path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

namespace {

QStringList SubFolders(const QString &folder) {
  QStringList out;
  QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  while (it.hasNext()) out.append(it.next());
  return out;
}

QString JoinPath(const QString &folder, const QString &name) {
  return folder.endsWith(QLatin1Char('/')) ? QString(folder + name)
                                           : QString(folder + QLatin1Char('/') + name);
}

}  // namespace

void FindFiles(const QString &mask, const QString &folder, QStringList &result,
               const TFindFilesCallback &callback, int maxDepth) {
  QString root = folder;
  if (root.size() > 1 && root.endsWith(QLatin1Char('/'))) root.chop(1);

  QStringList folders{root};
  if (maxDepth > 0) {
    QStringList level = SubFolders(root);
    folders += level;
    for (int depth = 2; depth <= maxDepth && !level.isEmpty(); ++depth) {
      QStringList next;
      for (const QString &dir : level) {
        if (callback && !callback()) return;
        next += SubFolders(dir);
      }
      folders += next;
      level = next;
    }
  }

  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(folders.begin(), folders.end(),
                   [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });

  // Windows masks: "*.*" matches every name, with or without an extension.
  const QString pattern = (mask == QLatin1String("*.*")) ? QStringLiteral("*") : mask;
  const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                              QRegularExpression::CaseInsensitiveOption);
  for (const QString &dir : folders) {
    if (callback && !callback()) return;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
      it.next();
      const QString name = it.fileName();
      if (re.match(name).hasMatch()) result.append(JoinPath(dir, name));
    }
  }
}

QString GetDesktopDir() {
  return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString GetTempDir() {
  QString t = QDir::tempPath();
  if (t.isEmpty()) return QStringLiteral("/tmp/");
  if (!t.endsWith(QLatin1Char('/'))) t += QLatin1Char('/');
  return t;
}

void ForceDeleteFile(const QString &path) {
  if (QFile::remove(path)) return;
  platform::ClearFileAttributes(path);
  QFile::remove(path);
}
