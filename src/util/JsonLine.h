#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// One JSON object on one line (JSON Lines): members in the order they are added, the line
// ending in "\n". Texts are written as UTF-8 with the escapes JSON requires; a lone surrogate
// (from a file name that was not UTF-8) is written as its \u escape.
class TJsonLine {
 public:
  TJsonLine &Add(const char *key, const QString &text);
  TJsonLine &Add(const char *key, const char *text) { return Add(key, QString::fromUtf8(text)); }
  TJsonLine &Add(const char *key, qint64 number);
  TJsonLine &Add(const char *key, int number) { return Add(key, static_cast<qint64>(number)); }
  TJsonLine &Add(const char *key, bool value);
  // A number with `decimals` places, as seconds are written.
  TJsonLine &AddFixed(const char *key, double number, int decimals);
  TJsonLine &Add(const char *key, const QStringList &texts);
  TJsonLine &AddNull(const char *key);
  // A text, or null when it is empty.
  TJsonLine &AddTextOrNull(const char *key, const QString &text);
  // The finished line.
  QByteArray Line() const { return fBytes + "}\n"; }

 private:
  void Key(const char *key);
  QByteArray fBytes = "{";
};

// `text` as a JSON string, quotes included.
QByteArray JsonString(const QString &text);
