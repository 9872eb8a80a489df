#pragma once

#include <QString>

// "\n" (the two characters) becomes CR LF, "\t" a tab; then the first "%s" takes arg1 and
// the next remaining "%s" arg2. Further "%s" stay. Arguments are inserted as they are, so
// a "%s" inside arg1 is never replaced.
QString FormatLangStr(const QString &text, const QString &arg1 = QString(),
                      const QString &arg2 = QString());

// A caption without its Alt+letter mark: "&Add files" gives "Add files", "A && B" gives
// "A & B". For hints, window titles and messages.
QString StripMnemonic(const QString &caption);
// A text shown inside a caption as it is: every "&" doubled.
QString EscapeMnemonic(const QString &text);
