#include "util/JsonLine.h"

QByteArray JsonString(const QString &text) {
  QByteArray out;
  out.reserve(text.size() + 2);
  out += '"';
  auto escape = [&out](char16_t u) {
    static const char hex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(u >> shift) & 0xF];
  };
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = text.at(i).unicode();
    if (u == '"') {
      out += "\\\"";
    } else if (u == '\\') {
      out += "\\\\";
    } else if (u == '\n') {
      out += "\\n";
    } else if (u == '\r') {
      out += "\\r";
    } else if (u == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      escape(u);
    } else if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (QChar::isHighSurrogate(u) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
      out += QStringView(text).sliced(i, 2).toUtf8();
      ++i;
    } else if (QChar::isSurrogate(u)) {
      escape(u);
    } else {
      out += QStringView(text).sliced(i, 1).toUtf8();
    }
  }
  out += '"';
  return out;
}

void TJsonLine::Key(const char *key) {
  if (fBytes.size() > 1) fBytes += ',';
  fBytes += '"';
  fBytes += key;
  fBytes += "\":";
}

TJsonLine &TJsonLine::Add(const char *key, const QString &text) {
  Key(key);
  fBytes += JsonString(text);
  return *this;
}

TJsonLine &TJsonLine::Add(const char *key, qint64 number) {
  Key(key);
  fBytes += QByteArray::number(number);
  return *this;
}

TJsonLine &TJsonLine::Add(const char *key, bool value) {
  Key(key);
  fBytes += value ? "true" : "false";
  return *this;
}

TJsonLine &TJsonLine::AddFixed(const char *key, double number, int decimals) {
  Key(key);
  fBytes += QByteArray::number(number, 'f', decimals);
  return *this;
}

TJsonLine &TJsonLine::Add(const char *key, const QStringList &texts) {
  Key(key);
  fBytes += '[';
  for (qsizetype i = 0; i < texts.size(); ++i) {
    if (i > 0) fBytes += ',';
    fBytes += JsonString(texts.at(i));
  }
  fBytes += ']';
  return *this;
}

TJsonLine &TJsonLine::AddNull(const char *key) {
  Key(key);
  fBytes += "null";
  return *this;
}

TJsonLine &TJsonLine::AddTextOrNull(const char *key, const QString &text) {
  return text.isEmpty() ? AddNull(key) : Add(key, text);
}
