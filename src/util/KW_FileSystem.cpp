#include "util/KW_FileSystem.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/Platform.h"

qint64 FileSizeOf(const QString &path) {
  QFileInfo fi(path);
  if (!fi.exists() || fi.isDir()) return 0;
  // A named pipe or a device is never opened: open() on a pipe waits for a writer.
  if (!fi.isFile())
    throw std::runtime_error(
        QString(QStringLiteral("\"") + path + QStringLiteral("\" is not a regular file."))
            .toStdString());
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

QString JoinPath(const QString &folder, const QString &name) {
  return folder.endsWith(QLatin1Char('/')) ? QString(folder + name)
                                           : QString(folder + QLatin1Char('/') + name);
}

int Sign(int v) { return (v > 0) - (v < 0); }

bool IsAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// End of the run of digits (or of other characters) that starts at `i`.
qsizetype RunEnd(QStringView s, qsizetype i, bool digits) {
  while (i < s.size() && IsAsciiDigit(s.at(i)) == digits) ++i;
  return i;
}

// CompareNatural of two case-folded names.
int CompareNaturalFolded(const QCollator &collator, QStringView a, QStringView b) {
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < a.size() && j < b.size()) {
    const bool digits = IsAsciiDigit(a.at(i));
    // A number sorts before a letter, as in Windows' lists.
    if (digits != IsAsciiDigit(b.at(j))) return digits ? -1 : 1;
    const qsizetype endA = RunEnd(a, i, digits);
    const qsizetype endB = RunEnd(b, j, digits);
    QStringView runA = a.sliced(i, endA - i);
    QStringView runB = b.sliced(j, endB - j);
    if (digits) {
      while (runA.size() > 1 && runA.front() == u'0') runA = runA.sliced(1);
      while (runB.size() > 1 && runB.front() == u'0') runB = runB.sliced(1);
      if (runA.size() != runB.size()) return runA.size() < runB.size() ? -1 : 1;
      const int r = runA.compare(runB);
      if (r != 0) return Sign(r);
    } else if (runA != runB) {
      // Most runs are equal (a common "Track " or "CD"); only different ones need the
      // locale's collation.
      const int r = collator.compare(runA, runB);
      return Sign(r != 0 ? r : runA.compare(runB));
    }
    i = endA;
    j = endB;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

QCollator NaturalCollator() {
  QCollator c;
  c.setCaseSensitivity(Qt::CaseInsensitive);
  return c;
}

}  // namespace

int CompareNatural(const QString &a, const QString &b) {
  return CompareNaturalFolded(NaturalCollator(), a.toCaseFolded(), b.toCaseFolded());
}

void SortNatural(QStringList &names) {
  const QCollator collator = NaturalCollator();
  struct TKey {
    QString Folded;
    QString Name;
  };
  std::vector<TKey> keys;
  keys.reserve(static_cast<size_t>(names.size()));
  for (const QString &n : names) keys.push_back({n.toCaseFolded(), n});
  std::sort(keys.begin(), keys.end(), [&](const TKey &x, const TKey &y) {
    const int r = CompareNaturalFolded(collator, x.Folded, y.Folded);
    return r != 0 ? r < 0 : x.Name < y.Name;
  });
  for (qsizetype i = 0; i < names.size(); ++i)
    names[i] = std::move(keys[static_cast<size_t>(i)].Name);
}

void FindFiles(const QString &mask, const QString &folder, QStringList &result,
               const TFindFilesCallback &callback, int maxDepth) {
  QString root = folder;
  if (root.size() > 1 && root.endsWith(QLatin1Char('/'))) root.chop(1);

  // Folders already in the search, by device and inode: a second link to a folder, or a
  // bind mount of it, does not list its files again.
  QSet<std::pair<quint64, quint64>> visited;
  auto firstVisit = [&visited](const QString &dir) {
    platform::TFileId id;
    if (!platform::FileIdOf(dir, id)) return false;
    const qsizetype before = visited.size();
    visited.insert({id.Device, id.Inode});
    return visited.size() > before;
  };
  // A link that names a folder of the tree being searched leads back into the search: that
  // folder is listed under its own path, or it is an ancestor and the link is a loop.
  const QString rootCanonical = QFileInfo(root).canonicalFilePath();
  const QString inside = rootCanonical.endsWith(QLatin1Char('/'))
                             ? rootCanonical
                             : QString(rootCanonical + QLatin1Char('/'));
  auto subFolders = [&](const QString &dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
      const QString path = it.next();
      if (it.fileInfo().isSymLink()) {
        const QString target = it.fileInfo().canonicalFilePath();
        if (target.isEmpty() || target == rootCanonical || target.startsWith(inside)) continue;
      }
      if (firstVisit(path)) out.append(path);
    }
    return out;
  };

  QStringList folders{root};
  firstVisit(root);
  if (maxDepth > 0) {
    QStringList level = subFolders(root);
    folders += level;
    for (int depth = 2; depth <= maxDepth && !level.isEmpty(); ++depth) {
      QStringList next;
      for (const QString &dir : level) {
        if (callback && !callback()) return;
        next += subFolders(dir);
      }
      folders += next;
      level = next;
    }
  }
  SortNatural(folders);

  // Windows masks: "*.*" matches every name, with or without an extension.
  const QString pattern = (mask == QLatin1String("*.*")) ? QStringLiteral("*") : mask;
  const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                              QRegularExpression::CaseInsensitiveOption);
  for (const QString &dir : folders) {
    if (callback && !callback()) return;
    QStringList names;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
      it.next();
      const QString name = it.fileName();
      if (re.match(name).hasMatch()) names.append(name);
    }
    SortNatural(names);
    for (const QString &name : names) result.append(JoinPath(dir, name));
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
