#include "util/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>

#include "util/KW_Strings.h"
#include "util/TextFiles.h"

namespace {

bool IsSectionLine(const QString &text, QString &name) {
  const QString t = text.trimmed();
  if (!t.startsWith(QLatin1Char('['))) return false;
  const qsizetype close = t.indexOf(QLatin1Char(']'));
  if (close < 0) return false;
  name = t.mid(1, close - 1).trimmed();
  return true;
}

// A key line "name=value": false for blanks, comments and lines without "=".
bool IsKeyLine(const QString &text, QString &key, QString &value) {
  const QString t = text.trimmed();
  if (t.isEmpty() || t.startsWith(QLatin1Char(';'))) return false;
  const qsizetype eq = text.indexOf(QLatin1Char('='));
  if (eq < 0) return false;
  key = text.left(eq).trimmed();
  value = text.mid(eq + 1).trimmed();
  return !key.isEmpty();
}

QString Unquote(const QString &value) {
  if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
    return value.mid(1, value.size() - 2);
  return value;
}

bool SameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

void TIniFile::Parse(const QByteArray &source, TContent &content) {
  QByteArray bytes = source;
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    // UTF-16 files are handled as text: they are written back in the same encoding.
    content.utf16le = bytes.startsWith("\xFF\xFE");
    content.utf16be = !content.utf16le;
    content.bom = bytes.left(2);
    const QString text = DecodeText(bytes);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text.at(i) == QLatin1Char('\r') || text.at(i) == QLatin1Char('\n')) {
        TLine line;
        line.text = text.mid(start, i - start);
        if (i < text.size()) {
          if (text.at(i) == QLatin1Char('\r') && i + 1 < text.size() &&
              text.at(i + 1) == QLatin1Char('\n')) {
            line.ending = "\r\n";
            ++i;
          } else {
            line.ending = text.at(i) == QLatin1Char('\r') ? "\r" : "\n";
          }
        }
        if (i == text.size() && line.text.isEmpty() && line.ending.isEmpty()) break;
        content.lines.append(line);
        start = i + 1;
      }
    }
    return;
  }

  if (bytes.startsWith("\xEF\xBB\xBF")) {
    content.bom = bytes.left(3);
    bytes.remove(0, 3);
  }
  // Each line keeps its own bytes; names and values are decoded as the whole file is.
  const bool utf8 = IsValidUtf8(bytes);
  qsizetype start = 0;
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i <= n; ++i) {
    if (i == n || bytes.at(i) == '\r' || bytes.at(i) == '\n') {
      TLine line;
      line.raw = bytes.mid(start, i - start);
      if (i < n) {
        if (bytes.at(i) == '\r' && i + 1 < n && bytes.at(i + 1) == '\n') {
          line.ending = "\r\n";
          ++i;
        } else {
          line.ending = bytes.at(i) == '\r' ? QByteArray("\r") : QByteArray("\n");
        }
      }
      if (i >= n && line.raw.isEmpty() && line.ending.isEmpty()) break;
      line.text = utf8 ? QString::fromUtf8(line.raw) : DecodeText(line.raw);
      content.lines.append(line);
      start = i + 1;
    }
  }
}

void TIniFile::Index(TContent &content) {
  content.values.clear();
  QString section;  // lower case; empty before the first section
  bool inSection = false;
  for (const TLine &line : content.lines) {
    QString name, k, v;
    if (IsSectionLine(line.text, name)) {
      section = name.toLower();
      inSection = true;
    } else if (inSection && IsKeyLine(line.text, k, v)) {
      const QString id = section + QChar(0) + k.toLower();
      if (!content.values.contains(id)) content.values.insert(id, Unquote(v));
    }
  }
}

const TIniFile::TContent &TIniFile::Content() const {
  platform::TFileStamp stamp;
  const bool exists = platform::FileStampOf(fFileName, stamp);
  if (fContent && fStamped == exists && (!exists || stamp == fStamp)) return *fContent;
  auto content = std::make_shared<TContent>();
  if (exists) {
    QByteArray bytes;
    switch (platform::ReadRegularFile(fFileName, MaxFileBytes, bytes, nullptr, &content->error)) {
      case platform::TReadFileResult::Ok:
        content->state = TState::Ok;
        Parse(bytes, *content);
        Index(*content);
        break;
      case platform::TReadFileResult::NotFound:
        content->state = TState::Missing;
        break;
      case platform::TReadFileResult::NotRegular:
        content->state = TState::NotRegular;
        break;
      case platform::TReadFileResult::TooLarge:
        content->state = TState::TooLarge;
        break;
      case platform::TReadFileResult::Failed:
        content->state = TState::Unreadable;
        break;
    }
  }
  fContent = content;
  fStamp = stamp;
  fStamped = exists;
  return *fContent;
}

TIniFile::TState TIniFile::State() const { return Content().state; }

int TIniFile::ReadError() const { return Content().error; }

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const {
  const TContent &c = Content();
  const auto it = c.values.constFind(section.toLower() + QChar(0) + key.toLower());
  return it == c.values.constEnd() ? def : *it;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const {
  if (!ValueExists(section, key)) return def;
  const QString value = ReadString(section, key, QString());
  if (value.startsWith(QLatin1Char('$'))) return def;  // only "0x" introduces hexadecimal here
  return StrToIntDef(value, def);
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const {
  return Content().values.contains(section.toLower() + QChar(0) + key.toLower());
}

bool TIniFile::SectionExists(const QString &section) const {
  return ReadSections().contains(section, Qt::CaseInsensitive);
}

QStringList TIniFile::ReadSection(const QString &section) const {
  QStringList keys;
  bool inSection = false;
  for (const TLine &line : Content().lines) {
    QString name, k, v;
    if (IsSectionLine(line.text, name))
      inSection = SameName(name, section);
    else if (inSection && IsKeyLine(line.text, k, v) && !keys.contains(k, Qt::CaseInsensitive))
      keys.append(k);
  }
  return keys;
}

QStringList TIniFile::ReadSections() const {
  QStringList sections;
  for (const TLine &line : Content().lines) {
    QString name;
    if (IsSectionLine(line.text, name) && !sections.contains(name, Qt::CaseInsensitive))
      sections.append(name);
  }
  return sections;
}

bool TIniFile::WriteString(const QString &section, const QString &key, const QString &value) {
  // A missing file starts empty; what is not a file Velmora reads is never written over.
  if (Content().state != TState::Ok && Content().state != TState::Missing) return false;
  TContent content = *fContent;

  const QString newText = key + QLatin1Char('=') + value;
  auto makeLine = [&](const QString &text) {
    TLine l;
    l.text = text;
    l.raw = text.toUtf8();
    l.ending = "\r\n";
    return l;
  };

  int sectionStart = -1;  // index of the section's header line
  int lastContent = -1;   // last non-blank line of the section
  int keyLine = -1;
  bool inSection = false;
  for (int i = 0; i < content.lines.size(); ++i) {
    QString name, k, v;
    const QString &text = content.lines.at(i).text;
    if (IsSectionLine(text, name)) {
      if (inSection) break;
      inSection = SameName(name, section);
      if (inSection) {
        sectionStart = i;
        lastContent = i;
      }
    } else if (inSection) {
      if (!text.trimmed().isEmpty()) lastContent = i;
      if (IsKeyLine(text, k, v) && SameName(k, key)) {
        keyLine = i;
        break;
      }
    }
  }

  auto ensureEnding = [&](int index) {
    if (index >= 0 && content.lines[index].ending.isEmpty()) content.lines[index].ending = "\r\n";
  };
  if (keyLine >= 0) {
    TLine l = makeLine(newText);
    l.ending = content.lines.at(keyLine).ending;
    content.lines[keyLine] = l;
  } else if (sectionStart >= 0) {
    ensureEnding(lastContent);
    content.lines.insert(lastContent + 1, makeLine(newText));
  } else {
    ensureEnding(static_cast<int>(content.lines.size()) - 1);
    content.lines.append(makeLine(QLatin1Char('[') + section + QLatin1Char(']')));
    content.lines.append(makeLine(newText));
  }

  QSaveFile f(fFileName);
  if (!f.open(QIODevice::WriteOnly)) return false;
  QByteArray out = content.bom;
  if (content.utf16le || content.utf16be) {
    QStringEncoder enc(content.utf16le ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE);
    for (const TLine &l : content.lines) out += enc.encode(l.text + QString::fromLatin1(l.ending));
  } else {
    for (const TLine &l : content.lines) out += l.raw + l.ending;
  }
  f.write(out);
  if (!f.commit()) return false;
  // What was written is what the next call reads, unless the file changes again.
  content.state = TState::Ok;
  Index(content);
  fContent = std::make_shared<TContent>(std::move(content));
  fStamped = platform::FileStampOf(fFileName, fStamp);
  return true;
}

bool TIniFile::WriteInteger(const QString &section, const QString &key, int value) {
  return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString &section, const QString &key, bool value) {
  return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
