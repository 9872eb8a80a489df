/*
 * Checks how a list of language files is filled from a folder and searched, and how a locale is
 * turned into a language file name. The folder test writes real ini files into a temporary
 * directory and compares what the list makes of them. The search test adds its items by hand, so
 * it touches no disk. In both, the list comes from MakeList, which sets the section and key of the
 * display name before anything is read.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "ui/LangIniList.h"
#include "ui/SystemLanguage.h"

namespace {

TLangIniList MakeList() {
  TLangIniList list;
  list.SectionWithDisplayName = QStringLiteral("INFO");
  list.DisplayNameID = QStringLiteral("LangName_InEnglish");
  return list;
}

// An empty english leaves the key in place without a value, which is what the Empty.ini case
// needs.
QByteArray LangFile(const char *english, const char *native) {
  return QByteArray("[INFO]\r\nLangName_InEnglish=") + english + "\r\nLangName_Native=" + native +
         "\r\n[MAIN]\r\nactExit=x\r\n";
}

}  // namespace

TEST(LangIniList, OffersEveryNamedLanguageFileOfTheFolderAlphabetically) {
  QTemporaryDir dir;
  auto write = [&](const char *name, const QByteArray &bytes) {
    testsupport::WriteFile(dir.filePath(QLatin1String(name)), bytes);
  };
  // Two of the six files count. The byte order mark must not hide [INFO], and .INI matches .ini.
  // The others lack the display key, leave it empty, have another extension or lie in a subfolder.
  write("polish.ini", QByteArray("\xEF\xBB\xBF") + LangFile("Polish", "Polski"));
  write("German.INI", LangFile("German", "Deutsch"));
  write("Nameless.ini", "[INFO]\r\nLangName_Native=Nix\r\n");
  write("Empty.ini", LangFile("", "Leer"));
  write("Notes.txt", LangFile("Notes", "Notes"));
  write("sub/Czech.ini", LangFile("Czech", "Čeština"));

  TLangIniList list = MakeList();
  list.AddIniFilesFromDir(dir.path(), QStringLiteral(".ini"));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0].DisplayName, QStringLiteral("German"));
  EXPECT_EQ(list[0].FileName, dir.filePath(QStringLiteral("German.INI")));
  EXPECT_EQ(list[1].LangName_InEnglish, QStringLiteral("Polish"));
  EXPECT_EQ(list[1].LangName_Native, QStringLiteral("Polski"));

  TLangIniList none = MakeList();
  // A missing folder gives an empty list.
  none.AddIniFilesFromDir(dir.filePath(QStringLiteral("missing")), QStringLiteral("ini"));
  EXPECT_EQ(none.Count(), 0);
}

TEST(LangIniList, FindsItemsByTrimmedNameInAnyCaseAndTakesTheFirstOfTwo) {
  TLangIniList list = MakeList();
  const struct {
    const char *file, *display;
  } items[] = {
      {"/l/Greek.ini", "Ελληνικά"}, {"/l/Polish.ini", "Polish"}, {"/l/Polish2.ini", "Polish"}};
  for (const auto &i : items) {
    TLangIniListItem &item = list.Add();
    item.FileName = QString::fromUtf8(i.file);
    item.DisplayName = QString::fromUtf8(i.display);
  }
  ASSERT_NE(list.GetItemByDisplayName(QStringLiteral("  polish ")), nullptr);
  EXPECT_EQ(list.GetItemByDisplayName(QStringLiteral("POLISH"))->FileName,
            QStringLiteral("/l/Polish.ini"));
  // Ignoring case has to work beyond ASCII too.
  ASSERT_NE(list.GetItemByDisplayName(QStringLiteral("ΕΛΛΗΝΙΚΆ")), nullptr);
  EXPECT_EQ(list.GetItemByDisplayName(QStringLiteral("Czech")), nullptr);
  ASSERT_NE(list.GetItemByShortFileName(QStringLiteral(" polish2.INI")), nullptr);
  EXPECT_EQ(list.GetItemByShortFileName(QStringLiteral("polish2.ini"))->FileName,
            QStringLiteral("/l/Polish2.ini"));
  // The short name is compared without its folder, so a full path finds nothing.
  EXPECT_EQ(list.GetItemByShortFileName(QStringLiteral("/l/Polish.ini")), nullptr);
}

TEST(SystemLanguage, ThePrimaryLanguageOfTheLocaleNamesTheFile) {
  const struct {
    const char *locale, *file;
  } cases[] = {
      {"pl_PL", "Polish.ini"},
      {"de_AT", "German.ini"},
      {"pt_BR", "Portuguese_BR.ini"},
      {"pt_PT", "Portuguese_BR.ini"},
      {"zh_CN", "Chinese_Simplified.ini"},
      {"zh_TW", "Chinese_Simplified.ini"},
      {"sr_RS", "Croatian.ini"},
      {"nb_NO", "Norwegian.ini"},
      {"vi_VN", "Vietnamese.ini"},
      {"en_US", "English.ini"},
      {"sw_KE", "English.ini"},
      {"C", "English.ini"},
  };
  // The region makes no difference here: pt_PT and pt_BR share one file. Swahili and the C locale
  // end at English.
  for (const auto &c : cases)
    EXPECT_EQ(LangFileNameForLocale(QLocale(QLatin1String(c.locale))), QLatin1String(c.file))
        << c.locale;
}
