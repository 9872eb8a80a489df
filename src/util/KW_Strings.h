#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text and number helpers shared by every subsystem.

// Appends the trimmed pieces of `text` between `separator`s to `list`. Pieces in the
// middle are added even when empty; the last piece only when it is not empty.
void SplitToList(const QString &text, QStringList &list, QChar separator);

// The text converts to a 32-bit integer: optional sign and decimal digits, or "$"/"0x"
// followed by hexadecimal digits.
bool IsInt(const QString &text);
// Converts like IsInt; `def` when the text is not an integer.
int StrToIntDef(const QString &text, int def);

// The text converts to a floating-point number ("." is the decimal mark).
bool IsFloat(const QString &text);

// Number texts printed by tools use "." or "," as decimal mark: both are accepted.
// Returns `def` when the text is no number (e.g. "1,234.5").
double StrToFloatAnySep(const QString &text, double def);

// Rounds to the nearest integer, ties to even (2.5 -> 2, 3.5 -> 4).
qint64 RoundHalfEven(double value);

// The text prefixed with `ch` until it is `length` characters long.
QString PadLeft(const QString &text, int length, QChar ch);

// 1234567 with ' ' gives "1 234 567".
QString InsertThousandSeparators(qint64 value, QChar separator);

// " 0 bytes", "1023 bytes", "1.00 KB", "1.50 GB"; the decimal mark is always ".".
QString FormatSize(qint64 bytes);

// The longest start of `text` whose UTF-8 form has at most `maxBytes` bytes; never cuts a
// character (a surrogate pair stays whole).
QString TruncateUtf8(const QString &text, int maxBytes);

// Longest file name a folder can hold, in bytes of UTF-8.
constexpr int MaxFileNameBytes = 255;
// `base` shortened so that base + a rename number ("_001" up to "_100000") + `ext` fits
// MaxFileNameBytes.
QString FitFileNameBase(const QString &base, const QString &ext);

// The text in the encoding console programs expect (see platform layer).
QByteArray ToOem(const QString &text);
