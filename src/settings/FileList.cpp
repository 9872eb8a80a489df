#include "settings/FileList.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

#include "util/KW_FileSystem.h"
#include "util/KW_Strings.h"
#include "util/TextFiles.h"

const QStringList &MediaFileExtensions() {
  static const QStringList list = {
      QStringLiteral("WEBM"),   QStringLiteral("AVI"),    QStringLiteral("DIVX"),
      QStringLiteral("XVID"),   QStringLiteral("MPG"),    QStringLiteral("MPEG"),
      QStringLiteral("MPE"),    QStringLiteral("MP4V"),   QStringLiteral("WMV"),
      QStringLiteral("ASF"),    QStringLiteral("MP4"),    QStringLiteral("M4V"),
      QStringLiteral("MOV"),    QStringLiteral("QT"),     QStringLiteral("3GP"),
      QStringLiteral("3GPP"),   QStringLiteral("3G2"),    QStringLiteral("3GP2"),
      QStringLiteral("MKV"),    QStringLiteral("MKA"),    QStringLiteral("FLV"),
      QStringLiteral("SWF"),    QStringLiteral("F4V"),    QStringLiteral("F4P"),
      QStringLiteral("F4A"),    QStringLiteral("F4B"),    QStringLiteral("VOB"),
      QStringLiteral("DAT"),    QStringLiteral("RM"),     QStringLiteral("RMVB"),
      QStringLiteral("OGM"),    QStringLiteral("OGV"),    QStringLiteral("AMV"),
      QStringLiteral("DVR-MS"), QStringLiteral("M2TS"),   QStringLiteral("MTS"),
      QStringLiteral("WTV"),    QStringLiteral("VIDEO"),  QStringLiteral("WAV"),
      QStringLiteral("MP3"),    QStringLiteral("AC3"),    QStringLiteral("EAC3"),
      QStringLiteral("AAC"),    QStringLiteral("MPC"),    QStringLiteral("MPA"),
      QStringLiteral("MP1"),    QStringLiteral("MP2"),    QStringLiteral("M4B"),
      QStringLiteral("WMA"),    QStringLiteral("FLAC"),   QStringLiteral("SHN"),
      QStringLiteral("APE"),    QStringLiteral("OGG"),    QStringLiteral("OGA"),
      QStringLiteral("M4A"),    QStringLiteral("WV"),     QStringLiteral("AMR"),
      QStringLiteral("AIFF"),   QStringLiteral("DTS"),    QStringLiteral("GSM"),
      QStringLiteral("QCP"),    QStringLiteral("RA"),     QStringLiteral("VQF"),
      QStringLiteral("THD"),    QStringLiteral("TRUEHD"), QStringLiteral("TRUE-HD"),
      QStringLiteral("DTSHD"),  QStringLiteral("DTS-HD"), QStringLiteral("AVS"),
      QStringLiteral("M4R"),    QStringLiteral("TTA")};
  return list;
}

namespace {

// The extension after the last dot of the file-name part, upper case; empty when none.
QString UpperExt(const QString &fileName) {
  const QString name = QFileInfo(fileName).fileName();
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return {};
  return name.mid(dot + 1).toUpper();
}

}  // namespace

bool IsMediaFile(const QString &fileName) {
  const QString ext = UpperExt(fileName);
  return !ext.isEmpty() && MediaFileExtensions().contains(ext);
}

bool IsAcceptedFile(const QString &fileName, bool acceptAllMediaFiles) {
  if (acceptAllMediaFiles) return IsMediaFile(fileName);
  return UpperExt(fileName) == QLatin1String("APE");
}

QString OpenDialogFilter(const QString &filter1, bool acceptAllMediaFiles) {
  if (!acceptAllMediaFiles) return filter1 + QStringLiteral("|*.ape");
  QStringList masks;
  for (const QString &ext : MediaFileExtensions())
    masks.append(QStringLiteral("*.") + ext.toLower());
  return filter1 + QLatin1Char('|') + masks.join(QLatin1Char(';'));
}

TLiRec MakeLiRec(const QString &fileName, const QString &status) {
  const QFileInfo fi(QDir::current().absoluteFilePath(fileName));
  const QString full = QDir::cleanPath(fi.absoluteFilePath());
  const QFileInfo clean(full);
  TLiRec rec;
  rec.FileName = clean.fileName();
  rec.Directory = NormalizeDir(clean.path());
  try {
    rec.Size = FormatSize(FileSizeOf(full));
  } catch (const std::exception &) {
    rec.Size.clear();
  }
  rec.Status = status;
  return rec;
}

QString LiFullPath(const QString &directory, const QString &fileName) {
  QString path = NormalizeDir(directory) + QLatin1Char('/') + fileName;
  while (path.contains(QLatin1String("//"))) path.replace(QLatin1String("//"), QLatin1String("/"));
  return path;
}

QString FileListLineToPath(const QString &line) {
  if (line.trimmed().isEmpty()) return {};
  const QString &l = line;
  const int cut = l.lastIndexOf(QLatin1Char('/'));
  if (cut < 0) return l;
  // "/Music/./track.ape": NormalizeDir drops the trailing "/." of the folder part.
  QString dir = NormalizeDir(l.left(cut + 1));
  const QString name = l.mid(cut + 1);
  if (dir.isEmpty()) dir = QStringLiteral("/");
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir + name;
}

bool ReadFileListFile(const QString &path, QStringList &paths) {
  paths.clear();
  QStringList lines;
  if (!ReadTextLines(path, lines)) return false;
  for (const QString &line : lines) {
    const QString p = FileListLineToPath(line);
    if (!p.isEmpty()) paths.append(p);
  }
  return true;
}

bool WriteFileListFile(const QString &path, const QStringList &paths) {
  return WriteTextLines(path, paths);
}
