#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reading and writing of the text files Velmora reads and writes for the user.

// Decodes file bytes: a byte-order mark (UTF-8, UTF-16 LE/BE) decides; without one the
// bytes are UTF-8 when valid, else the legacy code page libuchardet detects, else
// Windows-1252. The mark is not part of the result.
QString DecodeText(const QByteArray &bytes);

// True when the bytes are valid UTF-8.
bool IsValidUtf8(const QByteArray &bytes);

// Splits at CR, LF or CR LF. A final line end does not make an extra empty line.
QStringList SplitLines(const QString &text);

// Reads a whole text file; false when it cannot be opened.
bool ReadTextFile(const QString &path, QString &text);
bool ReadTextLines(const QString &path, QStringList &lines);

// Writes UTF-8 without byte-order mark, CR LF after every line. The file is written to a
// temporary name first and renamed over the target, so a failure never leaves half a file.
bool WriteTextLines(const QString &path, const QStringList &lines);
