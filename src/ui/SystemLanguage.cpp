/*
 * Picks a language file name by a linear search of a fixed table, using only the language of the
 * locale. Script and territory play no part: each Chinese locale gives the simplified file and
 * each Portuguese one the Brazilian file. The result is a bare name without a folder, and nothing
 * here checks that such a file exists.
 */
#include "ui/SystemLanguage.h"

QString LangFileNameForLocale(const QLocale &locale) {
  struct TEntry {
    QLocale::Language Language;
    const char *File;
  };
  // Several languages may share a file, but a second row for the same language would never be
  // reached, as the first match wins. File names must stay within Latin-1 because of the
  // conversion below.
  static const TEntry kFiles[] = {
      {QLocale::Arabic, "Arabic.ini"},
      {QLocale::Bulgarian, "Bulgarian.ini"},
      {QLocale::Chinese, "Chinese_Simplified.ini"},
      {QLocale::Czech, "Czech.ini"},
      {QLocale::Danish, "Danish.ini"},
      {QLocale::German, "German.ini"},
      {QLocale::Greek, "Greek.ini"},
      {QLocale::Spanish, "Spanish.ini"},
      {QLocale::Finnish, "Finnish.ini"},
      {QLocale::French, "French.ini"},
      {QLocale::Hebrew, "Hebrew.ini"},
      {QLocale::Hungarian, "Hungarian.ini"},
      {QLocale::Icelandic, "Icelandic.ini"},
      {QLocale::Italian, "Italian.ini"},
      {QLocale::Japanese, "Japanese.ini"},
      {QLocale::Korean, "Korean.ini"},
      {QLocale::Dutch, "Dutch.ini"},
      {QLocale::NorwegianBokmal, "Norwegian.ini"},
      {QLocale::NorwegianNynorsk, "Norwegian.ini"},
      {QLocale::Polish, "Polish.ini"},
      {QLocale::Portuguese, "Portuguese_BR.ini"},
      {QLocale::Romanian, "Romanian.ini"},
      {QLocale::Russian, "Russian.ini"},
      {QLocale::Croatian, "Croatian.ini"},
      {QLocale::Serbian, "Croatian.ini"},
      {QLocale::Bosnian, "Croatian.ini"},
      {QLocale::Slovak, "Slovak.ini"},
      {QLocale::Albanian, "Albanian.ini"},
      {QLocale::Swedish, "Swedish.ini"},
      {QLocale::Thai, "Thai.ini"},
      {QLocale::Turkish, "Turkish.ini"},
      {QLocale::Ukrainian, "Ukrainian.ini"},
      {QLocale::Belarusian, "Belarusian.ini"},
      {QLocale::Slovenian, "Slovenian.ini"},
      {QLocale::Estonian, "Estonian.ini"},
      {QLocale::Latvian, "Latvian.ini"},
      {QLocale::Lithuanian, "Lithuanian.ini"},
      {QLocale::Vietnamese, "Vietnamese.ini"},
  };
  for (const TEntry &e : kFiles)
    if (e.Language == locale.language()) return QString::fromLatin1(e.File);
  // English has no row, so it ends here just as an unlisted language does.
  return QStringLiteral("English.ini");
}
