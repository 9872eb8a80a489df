#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/Platform.h"

// An INI file read and written one key at a time, in the manner of the Windows
// profile-string functions:
// - section and key names are compared without regard to case;
// - a read value is trimmed and loses one pair of enclosing double quotes;
// - writing a key replaces its line in place, or appends it at the end of its section
//   (a missing section is appended at the end of the file); every other line stays byte
//   for byte as it was; a missing file is created;
// - integers are decimal ("0x" hexadecimal on reading), Booleans "1"/"0" (any non-zero
//   integer reads as true); a value that is not an integer gives the default.
// Every call sees the file as it is on disk now, but the file is parsed only when it has
// changed since the object last parsed it: reading a whole set of keys parses it once.
// Only a regular file of at most MaxFileBytes is read; anything else at the name (a named
// pipe, a device, a file too large) reads as no values and is never written over.
class TIniFile {
 public:
  // Settings, profiles and language files are a few kilobytes; far larger is no INI file.
  static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

  explicit TIniFile(const QString &fileName) : fFileName(fileName) {}

  const QString &FileName() const { return fFileName; }

  QString ReadString(const QString &section, const QString &key, const QString &def) const;
  int ReadInteger(const QString &section, const QString &key, int def) const;
  bool ReadBool(const QString &section, const QString &key, bool def) const;

  bool ValueExists(const QString &section, const QString &key) const;
  bool SectionExists(const QString &section) const;
  QStringList ReadSection(const QString &section) const;  // key names in file order
  QStringList ReadSections() const;

  // Each returns false when the file cannot be written (or is not one it may write over).
  bool WriteString(const QString &section, const QString &key, const QString &value);
  bool WriteInteger(const QString &section, const QString &key, int value);
  bool WriteBool(const QString &section, const QString &key, bool value);

  // What is at the file name now.
  enum class TState { Missing, Ok, NotRegular, TooLarge, Unreadable };
  TState State() const;
  // The system's error code (errno) when the state is Unreadable.
  int ReadError() const;

 private:
  struct TLine {
    QByteArray raw;     // the line's bytes without its line end
    QByteArray ending;  // "\r\n", "\n", "\r" or empty for the last line
    QString text;       // decoded
  };
  struct TContent {
    TState state = TState::Missing;
    int error = 0;
    QByteArray bom;
    bool utf16le = false;
    bool utf16be = false;
    QList<TLine> lines;
    // The first value of every section and key (names in lower case, joined by a zero).
    QHash<QString, QString> values;
  };

  // The parsed file; parsed again only when the file changed.
  const TContent &Content() const;
  static void Parse(const QByteArray &bytes, TContent &content);
  static void Index(TContent &content);

  QString fFileName;
  mutable std::shared_ptr<TContent> fContent;
  mutable platform::TFileStamp fStamp;
  mutable bool fStamped = false;
};
