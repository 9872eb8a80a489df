/*
 * Decides which files may enter the conversion list, builds the list's records, reads and writes
 * lists of paths, and explains why an input cannot be used. The acceptance tests look at the
 * extension alone, while InputFileProblem and TextInputProblem look at the disk and return a text
 * for the user, empty when they find nothing wrong. File names may carry bytes that were not UTF-8
 * as lone surrogates; ForEachChar finds them for both the check and the printable form.
 */
#include "settings/FileList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <stdexcept>

#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "util/KW_FileSystem.h"
#include "util/KW_Strings.h"
#include "util/TextFiles.h"

// Built once, on the first call. The entries are upper case and without a dot, because IsMediaFile
// compares them with the result of UpperExt.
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
  // Taking the file name first keeps a dot in a folder from counting: "/a.b/track" has no
  // extension. "x.tar.gz" gives "GZ", and a name ending in a dot gives an empty text.
  const QString name = QFileInfo(fileName).fileName();
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return {};
  return name.mid(dot + 1).toUpper();
}

const TMainModuleStrings &Texts() { return CurrentAppStrings().Main; }

// Calls `each` with every character of `name`, telling whether it stands for a byte that
// was not UTF-8 (U+DC80..U+DCFF alone; as the second half of a pair it is part of a valid
// character beyond U+FFFF).
template <typename F>
void ForEachChar(const QString &name, F each) {
  // A valid pair is passed on as one piece of two units and its second half is skipped, so that
  // half is not mistaken for a stray byte. The views point into `name` and hold no copy.
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar c = name.at(i);
    if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
      each(QStringView(name).sliced(i, 2), false);
      ++i;
    } else {
      each(QStringView(name).sliced(i, 1), c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF);
    }
  }
}

}  // namespace

bool IsMediaFile(const QString &fileName) {
  const QString ext = UpperExt(fileName);
  return !ext.isEmpty() && MediaFileExtensions().contains(ext);
}

// Without the wider setting, APE is the one extension let through, in upper or lower case.
bool IsAcceptedFile(const QString &fileName, bool acceptAllMediaFiles) {
  if (acceptAllMediaFiles) return IsMediaFile(fileName);
  return UpperExt(fileName) == QLatin1String("APE");
}

// Yields the description, a bar and the masks, which are joined by semicolons when all media files
// are accepted.
QString OpenDialogFilter(const QString &filter1, bool acceptAllMediaFiles) {
  if (!acceptAllMediaFiles) return filter1 + QStringLiteral("|*.ape");
  QStringList masks;
  for (const QString &ext : MediaFileExtensions())
    masks.append(QStringLiteral("*.") + ext.toLower());
  return filter1 + QLatin1Char('|') + masks.join(QLatin1Char(';'));
}

// The path is made absolute and cleaned before it is split, so "/Music/a/../track.ape" is recorded
// under /Music.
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
    // A file whose size cannot be read still gets its record, with the size left blank.
    rec.Size.clear();
  }
  rec.Status = status;
  return rec;
}

// The replacement is repeated because one pass can leave a double slash behind: "///" first
// becomes "//" and then "/".
QString LiFullPath(const QString &directory, const QString &fileName) {
  QString path = NormalizeDir(directory) + QLatin1Char('/') + fileName;
  while (path.contains(QLatin1String("//"))) path.replace(QLatin1String("//"), QLatin1String("/"));
  return path;
}

QString FileListLineToPath(const QString &line) {
  // Blank lines give an empty result. Other lines are not trimmed, since a file name may begin or
  // end with spaces.
  if (line.trimmed().isEmpty()) return {};
  const QString &l = line;
  const int cut = l.lastIndexOf(QLatin1Char('/'));
  if (cut < 0) return l;
  // "/Music/./track.ape": NormalizeDir drops the trailing "/." of the folder part.
  QString dir = NormalizeDir(l.left(cut + 1));
  const QString name = l.mid(cut + 1);
  // A file directly under the root needs its slash back if the folder part comes out empty; the
  // next line adds one where the folder does not end in it.
  if (dir.isEmpty()) dir = QStringLiteral("/");
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir + name;
}

// Keeps the order of the lines and any duplicates; blank lines are dropped.
QStringList FileListPaths(const QByteArray &bytes) {
  QStringList paths;
  for (const QString &line : SplitLines(DecodeText(bytes))) {
    const QString p = FileListLineToPath(line);
    if (!p.isEmpty()) paths.append(p);
  }
  return paths;
}

// The list is cleared first, so after a failure it is empty and not left with old entries. An
// empty file is a success with no paths.
bool ReadFileListFile(const QString &path, QStringList &paths) {
  paths.clear();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  paths = FileListPaths(f.readAll());
  return true;
}

bool WriteFileListFile(const QString &path, const QStringList &paths) {
  return WriteTextLines(path, paths);
}

QString InputFileProblem(const QString &path) {
  const TMainModuleStrings &M = Texts();
  // Tested before the disk is asked, so such a name gets this reason whether or not the file
  // exists.
  if (HasUndecodedBytes(path)) return M.FileNameNotUtf8;
  const QFileInfo fi(path);
  // One look at the file system for a usable file; the reason is worked out for the others.
  if (!path.isEmpty() && fi.isFile()) return {};
  if (path.isEmpty() || !fi.exists()) return M.FileNotFound;
  if (fi.isDir()) return M.FileIsFolder;
  // Reached by things that exist but are neither file nor folder, such as a pipe or a device.
  if (!fi.isFile()) return M.FileNotRegular;
  return {};
}

bool LooksBinary(const QByteArray &head) {
  QString text;
  // The byte order marks are tested before the zero bytes, because plain letters in UTF-16 contain
  // a zero byte each and would otherwise pass for binary data.
  if (head.startsWith("\xFF\xFE")) {
    text = QStringDecoder(QStringDecoder::Utf16LE).decode(head.mid(2));
  } else if (head.startsWith("\xFE\xFF")) {
    text = QStringDecoder(QStringDecoder::Utf16BE).decode(head.mid(2));
  } else {
    if (head.contains('\0')) return true;
    // Bytes of a legacy code page never decode to C0 controls, so Latin-1 tells as much
    // here as the real code page would.
    text = QString::fromLatin1(head);
  }
  qsizetype controls = 0;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == 0) return true;
    // Tab, LF, VT, FF, CR; SUB ends old DOS text files.
    if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0B && u != 0x0C && u != 0x0D && u != 0x1A)
      ++controls;
  }
  // More than one control character in a hundred means binary. Of 100 characters, 1 gives 100 >
  // 100, still text, while 2 give 200 > 100. An empty text is not binary.
  return controls * 100 > text.size();
}

// The checks go from cheap to costly, and the first problem found is the one reported. A maxSize
// of 0 or less sets no limit, and a file of exactly maxSize passes.
QString TextInputProblem(const QString &path, qint64 maxSize) {
  const TMainModuleStrings &M = Texts();
  const QString problem = InputFileProblem(path);
  if (!problem.isEmpty()) return problem;
  const QFileInfo fi(path);
  if (fi.size() == 0) return M.FileEmpty;
  if (maxSize > 0 && fi.size() > maxSize) return FormatLangStr(M.FileTooLarge, FormatSize(maxSize));
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return FormatLangStr(M.FileUnreadable, f.errorString());
  // The first 64 KB decide, so a large file is not read whole.
  if (LooksBinary(f.read(64 * 1024))) return M.FileNotText;
  return {};
}

bool HasUndecodedBytes(const QString &name) {
  bool found = false;
  ForEachChar(name, [&found](QStringView, bool undecoded) { found = found || undecoded; });
  return found;
}

QString PrintableFileName(const QString &name) {
  QString out;
  out.reserve(name.size());
  ForEachChar(name, [&out](QStringView c, bool undecoded) {
    if (undecoded)
      out += QStringLiteral("\\x") + QString::number(c.front().unicode() - 0xDC00, 16).toUpper();
    else
      out += c;
  });
  return out;
}
