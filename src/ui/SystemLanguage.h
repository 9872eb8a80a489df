#pragma once

#include <QLocale>
#include <QString>

// The language file for the primary language of a locale ("Polish.ini", "Portuguese_BR.ini",
// "Chinese_Simplified.ini"); "English.ini" for English and for every language without a file
// name of its own. Languages that share one primary language with another (Serbian and
// Bosnian with Croatian, every Norwegian) take that one's file.
QString LangFileNameForLocale(const QLocale &locale);
