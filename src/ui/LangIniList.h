#pragma once

#include <QList>
#include <QString>

// The language files offered in the Options window.

struct TLangIniListItem {
  QString FileName;  // full path
  QString LangName_InEnglish;
  QString LangName_Native;
  QString DisplayName;
};

class TLangIniList {
 public:
  // Where each file's display name is read; the program uses "INFO" / "LangName_InEnglish".
  QString SectionWithDisplayName;
  QString DisplayNameID;

  // Appends an empty item.
  TLangIniListItem &Add();
  // Appends one item per "*.Ext" file directly in Dir (no subfolders) whose display name is
  // not empty, in case-insensitive order of the file names. A leading "." of Ext is dropped;
  // nothing happens when Dir is not a folder.
  void AddIniFilesFromDir(const QString &Dir, const QString &Ext);
  // The first item whose display name, respectively file name without folder, equals Name
  // (both trimmed and compared in upper case); null when none does.
  const TLangIniListItem *GetItemByDisplayName(const QString &Name) const;
  const TLangIniListItem *GetItemByShortFileName(const QString &Name) const;

  int Count() const { return static_cast<int>(fItems.size()); }
  const TLangIniListItem &operator[](int index) const { return fItems.at(index); }

 private:
  QList<TLangIniListItem> fItems;
};

// The one list of the program (TFormMain::PrepareLangIniList builds it).
extern TLangIniList *LangIniList;
