/*
 * Loads the style sheets of a folder and switches the program between them. ReadStyleFile turns
 * one file into a name, a sheet with usable image paths and a palette; GetStyles stores these in
 * three lists that share one index, with the system style and its empty sheet at 0. Switch is the
 * one place where a style is applied: it works through callbacks that the owner sets, and each may
 * be left unset.
 */
#include "ui/VisualStyles.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <optional>

#include "platform/Platform.h"
#include "util/KW_FileSystem.h"
#include "util/TextFiles.h"

TVisualStyles *VisualStyles = nullptr;

namespace {

// A style sheet is text of a few ten kilobytes; anything far larger is not one.
constexpr qint64 kMaxStyleFileSize = 1024 * 1024;
// The images a style names.
constexpr qint64 kMaxStyleImageSize = 16 * 1024 * 1024;

// The anchors demand that the comment fills its whole line. The lazy group leaves the spaces
// around the name outside the capture.
const QRegularExpression &HeaderPattern() {
  static const QRegularExpression re(
      QStringLiteral(R"(^\s*/\*\s*Velmora style:\s*(.*?)\s*\*/\s*$)"));
  return re;
}

bool HasScheme(const QString &path) {
  // At least two characters must precede the colon, so "file:" counts as a scheme but a drive
  // letter such as "C:" does not.
  static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
  return re.match(path).hasMatch();
}

}  // namespace

TStylePalette ParseStylePalette(const QString &styleSheet) {
  static const QStringList kRoles = {QStringLiteral("window"),
                                     QStringLiteral("window-text"),
                                     QStringLiteral("base"),
                                     QStringLiteral("alternate-base"),
                                     QStringLiteral("text"),
                                     QStringLiteral("button"),
                                     QStringLiteral("button-text"),
                                     QStringLiteral("bright-text"),
                                     QStringLiteral("highlight"),
                                     QStringLiteral("highlighted-text"),
                                     QStringLiteral("tool-tip-base"),
                                     QStringLiteral("tool-tip-text"),
                                     QStringLiteral("placeholder-text"),
                                     QStringLiteral("link"),
                                     QStringLiteral("link-visited"),
                                     QStringLiteral("light"),
                                     QStringLiteral("midlight"),
                                     QStringLiteral("mid"),
                                     QStringLiteral("dark"),
                                     QStringLiteral("shadow"),
                                     QStringLiteral("disabled-text"),
                                     QStringLiteral("status-ok"),
                                     QStringLiteral("status-error")};
  static const QRegularExpression comments(QStringLiteral(R"(/\*.*?\*/)"),
                                           QRegularExpression::DotMatchesEverythingOption);
  // The name must start the text or follow white space or "}", so a longer name that merely ends
  // in it does not match. Only the first such rule is read.
  static const QRegularExpression rule(
      QStringLiteral(R"((?:^|[\s}])VelmoraPalette\s*\{([^}]*)\})"));
  QString sheet = styleSheet;
  // Comments go first: otherwise a commented-out rule could be taken, and a ";" or ":" inside a
  // comment would split a declaration wrongly.
  sheet.remove(comments);
  TStylePalette palette;
  const QRegularExpressionMatch m = rule.match(sheet);
  if (!m.hasMatch()) return palette;
  for (const QString &declaration : m.captured(1).split(QLatin1Char(';'))) {
    const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
    // This also passes over the empty piece after the last ";".
    if (colon < 0) continue;
    const QString role = declaration.left(colon).trimmed().toLower();
    const QString value = declaration.mid(colon + 1).trimmed();
    // Unknown roles are dropped. A role given twice is appended twice, in the order of the sheet.
    if (kRoles.contains(role) && !value.isEmpty()) palette.append({role, value});
  }
  return palette;
}

namespace {

// Rewrites every url() of a style sheet for which `replace` gives a new url() (the whole
// text); the others stay as they are.
QString RewriteStyleUrls(const QString &styleSheet,
                         const std::function<std::optional<QString>(const QString &)> &replace) {
  // Group 1 holds the opening quote or nothing, and \1 asks for the same at the end. A quoted path
  // may therefore contain ")", while an unquoted one ends at the first ")".
  static const QRegularExpression re(QStringLiteral(R"(url\(\s*(["']?)(.*?)\1\s*\))"));
  QString out;
  qsizetype last = 0;
  QRegularExpressionMatchIterator it = re.globalMatch(styleSheet);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    const std::optional<QString> url = replace(m.captured(2));
    // "last" stays where it is, so the untouched url() is copied along with the text before the
    // next replacement or with the tail.
    if (!url) continue;
    out += QStringView(styleSheet).mid(last, m.capturedStart() - last);
    out += *url;
    last = m.capturedEnd();
  }
  out += QStringView(styleSheet).mid(last);
  return out;
}

}  // namespace

QString ResolveStyleSheetUrls(const QString &styleSheet, const QString &folder) {
  const QDir dir(folder);
  return RewriteStyleUrls(styleSheet, [&dir](const QString &path) -> std::optional<QString> {
    // Empty paths, Qt resources (":/..."), absolute paths and URLs with a scheme do not depend on
    // the folder and stay as written.
    if (path.isEmpty() || path.startsWith(QLatin1Char(':')) || QDir::isAbsolutePath(path) ||
        HasScheme(path))
      return std::nullopt;
    // In folder "/s" the path "img/../a.png" becomes "/s/a.png".
    const QString full = QDir::cleanPath(dir.absoluteFilePath(path));
    // The quote that does not occur in the path encloses it.
    const QChar quote = full.contains(QLatin1Char('"')) ? QLatin1Char('\'') : QLatin1Char('"');
    return QStringLiteral("url(") + quote + full + quote + QLatin1Char(')');
  });
}

QString DropUnreadableStyleUrls(const QString &styleSheet) {
  return RewriteStyleUrls(styleSheet, [](const QString &path) -> std::optional<QString> {
    // Relative paths, resources and other schemes give an empty string here and are kept, so
    // relative paths must be resolved before this function runs.
    const QString local = path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)
                              ? QUrl(path).toLocalFile()
                          : QDir::isAbsolutePath(path) ? path
                                                       : QString();
    platform::TFileStamp stamp;
    // A file whose stamp cannot be had keeps its url(). Replaced are only those known to be
    // something other than a regular file or larger than kMaxStyleImageSize.
    if (local.isEmpty() || !platform::FileStampOf(local, stamp) ||
        (stamp.Regular && stamp.Size <= kMaxStyleImageSize))
      return std::nullopt;
    return QStringLiteral("url(\"\")");
  });
}

// The fields of style are assigned only after the last check, so a false result leaves it as it
// was.
bool ReadStyleFile(const QString &fileName, TStyleFile &style) {
  const QFileInfo info(fileName);
  if (info.suffix().compare(QLatin1String("qss"), Qt::CaseInsensitive) != 0) return false;
  QByteArray bytes;
  if (platform::ReadRegularFile(fileName, kMaxStyleFileSize, bytes) !=
          platform::TReadFileResult::Ok ||
      bytes.isEmpty())
    return false;
  const QString text = DecodeText(bytes);
  // Either line-end character closes the header line. A text without one is matched as a whole.
  const qsizetype eol = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
  const QRegularExpressionMatch m = HeaderPattern().match(eol < 0 ? text : text.left(eol));
  if (!m.hasMatch() || m.captured(1).isEmpty()) return false;
  style.Name = m.captured(1);
  // Resolving comes first because the second step looks only at absolute paths and "file:" URLs.
  style.StyleSheet = DropUnreadableStyleUrls(ResolveStyleSheetUrls(text, info.absolutePath()));
  style.Palette = ParseStylePalette(text);
  return true;
}

// The folder is read right here, before the owner can set a callback; GetStyles calls none.
TVisualStyles::TVisualStyles(const QString &directory) : Directory(directory) {
  WindowsStyleFirst = true;
  GetStyles();
}

void TVisualStyles::ClearAll() {
  fArrVS.clear();
  fSheets.clear();
  fPalettes.clear();
  fActiveStyleIndex = 0;
}

// Rereads the folder and makes the system style the active one in the fields only. Nothing is
// applied to the windows until Switch runs.
void TVisualStyles::GetStyles() {
  ClearAll();
  // This entry is added even when the folder is missing, so first() below has an element.
  fArrVS.append(TVisualStyle{SystemStyleName(), QString(), 0});
  fSheets.append(QString());
  fPalettes.append(TStylePalette());
  QStringList files;
  if (DirExists(Directory)) FindFiles(QStringLiteral("*.qss"), Directory, files, {}, 0);
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::stable_sort(files.begin(), files.end(), [&](const QString &a, const QString &b) {
    return collator.compare(QFileInfo(a).fileName(), QFileInfo(b).fileName()) < 0;
  });
  for (const QString &file : files) {
    TStyleFile style;
    // Names are compared without case, the system style's included. Of two files with the same
    // name the first in file-name order wins.
    if (!ReadStyleFile(file, style) || GetStyleIndex(style.Name) >= 0) continue;
    // Count() is read before the append and so equals the new item's position: 1 for the first
    // file.
    fArrVS.append(TVisualStyle{style.Name, file, Count()});
    fSheets.append(style.StyleSheet);
    fPalettes.append(style.Palette);
  }
  fActiveStyle = fArrVS.first();
  fActiveStyleIndex = 0;
}

// The index must be valid, as the lists are read unchecked; the callers see to that. The window
// position is taken before the style is applied and restored last, after the listeners have run.
// During OnApplyStyle the active style is still the old one, in StyleChanged already the new one.
void TVisualStyles::Switch(int index) {
  std::optional<QPoint> pos;
  if (OnGetMainWindowPos) pos = OnGetMainWindowPos();
  if (OnApplyStyle) OnApplyStyle(fSheets.at(index), fPalettes.at(index));
  fActiveStyle = fArrVS.at(index);
  fActiveStyleIndex = index;
  StyleChanged();
  if (pos && OnSetMainWindowPos) OnSetMainWindowPos(*pos);
}

// An unknown name changes nothing. The name of the active style applies it again.
void TVisualStyles::SetStyle(const QString &name) {
  const int index = GetStyleIndex(name);
  if (index >= 0) Switch(index);
}

void TVisualStyles::SetNextStyle() {
  if (Count() == 0 || fActiveStyleIndex >= Count()) return;
  // With three styles, index 2 gives 3 >= 3 and wraps to 0.
  Switch(fActiveStyleIndex + 1 >= Count() ? 0 : fActiveStyleIndex + 1);
}

void TVisualStyles::SetWindowsStyle() {
  // From -1 the next style is index 0, so the system style goes through the same path as the
  // others.
  fActiveStyleIndex = -1;
  SetNextStyle();
}

int TVisualStyles::GetStyleIndex(const QString &name) const {
  const QString wanted = name.trimmed();
  for (int i = 0; i < Count(); ++i)
    if (fArrVS.at(i).Name.compare(wanted, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// The names come first, one per line, then the numbered list and the active index, separated by
// blank lines. The last line has no line end.
QString TVisualStyles::AsText() const {
  const QString crlf = QStringLiteral("\r\n");
  QString text;
  for (const TVisualStyle &s : fArrVS) text += s.Name + crlf;
  text += crlf;
  for (const TVisualStyle &s : fArrVS)
    text += QStringLiteral("Index: ") + QString::number(s.Index) + QStringLiteral(" / Name: ") +
            s.Name + crlf;
  text += crlf + QStringLiteral("Active style index: ") + QString::number(fActiveStyleIndex);
  return text;
}

void TVisualStyles::StyleChanged() {
  if (OnStyleChanged) OnStyleChanged();
}

QStringList TVisualStyles::StyleNames() const {
  QStringList names;
  for (const TVisualStyle &s : fArrVS) names << s.Name;
  return names;
}

// An index out of range gives the same empty sheet as the system style.
QString TVisualStyles::StyleSheet(int index) const {
  return index >= 0 && index < fSheets.size() ? fSheets.at(index) : QString();
}

TStylePalette TVisualStyles::Palette(int index) const {
  return index >= 0 && index < fPalettes.size() ? fPalettes.at(index) : TStylePalette();
}
