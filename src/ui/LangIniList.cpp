/*
 * Collects the language files of a folder and finds one by its display name or file name.
 * AddIniFilesFromDir reads through SectionWithDisplayName and DisplayNameID, so both must be set
 * before it is called. The lookups return pointers into the list itself, which a later Add can
 * invalidate.
 */
#include "ui/LangIniList.h"

#include <QCollator>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>

#include "util/IniFile.h"
#include "util/KW_FileSystem.h"

TLangIniList *LangIniList = nullptr;

namespace {

// Names are compared the way the user sees them: trimmed, upper-cased by the locale's rules.
QString Comparable(const QString &name) { return QLocale().toUpper(name.trimmed()); }

}  // namespace

// The reference holds only until the next append, so fill the item before adding another.
TLangIniListItem &TLangIniList::Add() {
  fItems.append(TLangIniListItem{});
  return fItems.last();
}

void TLangIniList::AddIniFilesFromDir(const QString &Dir, const QString &Ext) {
  if (!DirExists(Dir)) return;
  QString ext = Ext;
  if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
  QStringList files;
  FindFiles(QStringLiteral("*.") + ext, Dir, files, {}, 0);
  // The folder's own order is arbitrary on Linux; the list reads alphabetically.
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Names that differ only in case compare equal; the stable sort leaves them in the order
  // FindFiles gave.
  std::stable_sort(files.begin(), files.end(), [&](const QString &a, const QString &b) {
    return collator.compare(QFileInfo(a).fileName(), QFileInfo(b).fileName()) < 0;
  });
  for (const QString &file : files) {
    const TIniFile ini(file);
    const QString display = ini.ReadString(SectionWithDisplayName, DisplayNameID, QString());
    // The check comes before Add, so a file without a display name leaves no blank item behind.
    if (display.isEmpty()) continue;
    TLangIniListItem &item = Add();
    item.FileName = file;
    item.DisplayName = display;
    item.LangName_InEnglish =
        ini.ReadString(SectionWithDisplayName, QStringLiteral("LangName_InEnglish"), QString());
    item.LangName_Native =
        ini.ReadString(SectionWithDisplayName, QStringLiteral("LangName_Native"), QString());
  }
}

const TLangIniListItem *TLangIniList::GetItemByDisplayName(const QString &Name) const {
  const QString wanted = Comparable(Name);
  for (const TLangIniListItem &item : fItems)
    if (Comparable(item.DisplayName) == wanted) return &item;
  return nullptr;
}

const TLangIniListItem *TLangIniList::GetItemByShortFileName(const QString &Name) const {
  const QString wanted = Comparable(Name);
  for (const TLangIniListItem &item : fItems)
    if (Comparable(QFileInfo(item.FileName).fileName()) == wanted) return &item;
  return nullptr;
}
