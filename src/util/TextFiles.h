#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reading and writing of the text files Velmora reads and writes for the user.

// Decodes file bytes: a byte-order mark (UTF-8, UTF-16 LE/BE) decides; without one the
// bytes are UTF-8 when valid, else the legacy code page libuchardet detects, else
// Windows-1252. The mark is not part of the result. `usedCodePage`, when given, receives
// the code page the text was read in ("UTF-8", "UTF-16LE", "WINDOWS-1251" ...).
QString DecodeText(const QByteArray &bytes, QByteArray *usedCodePage = nullptr);

// Decodes file bytes in the code page the user chose (an iconv name such as "WINDOWS-1251"
// or "CP932"; empty means DecodeText's detection). A byte-order mark still decides. Bytes
// the code page does not define become U+FFFD, so the text is always read whole.
QString DecodeTextAs(const QByteArray &bytes, const QByteArray &codePage);

// Windows-1252 as Windows decodes it: the five bytes the code page leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same value, every other
// byte its Windows-1252 character.
QString DecodeWindows1252(const QByteArray &bytes);

// True when the bytes are valid UTF-8.
bool IsValidUtf8(const QByteArray &bytes);

// Splits at CR, LF or CR LF. A final line end does not make an extra empty line.
QStringList SplitLines(const QString &text);

// Text files Velmora reads for itself (the mask list, language files) are small; anything
// far larger is not one of them.
constexpr qint64 MaxTextFileBytes = 16 * 1024 * 1024;

// Reads a whole text file; false when it is not a regular file of at most `maxBytes` bytes
// or cannot be read. A named pipe never blocks the reading.
bool ReadTextFile(const QString &path, QString &text, qint64 maxBytes = MaxTextFileBytes);
bool ReadTextLines(const QString &path, QStringList &lines);

// Writes UTF-8 without byte-order mark, CR LF after every line. The file is written to a
// temporary name first and renamed over the target, so a failure never leaves half a file.
bool WriteTextLines(const QString &path, const QStringList &lines);
