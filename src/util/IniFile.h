#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// An INI file read and written one key at a time, in the manner of the Windows
// profile-string functions:
// - section and key names are compared without regard to case;
// - a read value is trimmed and loses one pair of enclosing double quotes;
// - writing a key replaces its line in place, or appends it at the end of its section
//   (a missing section is appended at the end of the file); every other line stays byte
//   for byte as it was; a missing file is created;
// - integers are decimal ("0x" hexadecimal on reading), Booleans "1"/"0" (any non-zero
//   integer reads as true); a value that is not an integer gives the default.
// Every call reads the file anew, so nothing is cached between calls.
class TIniFile {
 public:
  explicit TIniFile(const QString &fileName) : fFileName(fileName) {}

  const QString &FileName() const { return fFileName; }

  QString ReadString(const QString &section, const QString &key, const QString &def) const;
  int ReadInteger(const QString &section, const QString &key, int def) const;
  bool ReadBool(const QString &section, const QString &key, bool def) const;

  bool ValueExists(const QString &section, const QString &key) const;
  bool SectionExists(const QString &section) const;
  QStringList ReadSection(const QString &section) const;  // key names in file order
  QStringList ReadSections() const;

  // Each returns false when the file cannot be written.
  bool WriteString(const QString &section, const QString &key, const QString &value);
  bool WriteInteger(const QString &section, const QString &key, int value);
  bool WriteBool(const QString &section, const QString &key, bool value);

 private:
  struct TLine {
    QByteArray raw;     // the line's bytes without its line end
    QByteArray ending;  // "\r\n", "\n", "\r" or empty for the last line
    QString text;       // decoded
  };
  struct TContent {
    QByteArray bom;
    bool utf16le = false;
    bool utf16be = false;
    QList<TLine> lines;
  };

  bool Load(TContent &content) const;
  bool FindValue(const QString &section, const QString &key, QString &value) const;

  QString fFileName;
};
