// libFuzzer target: the ID3v2 writer over an existing file with arbitrary content. The
// input's head is the file's content; its last bytes (up to 256) choose the frames, texts
// and version. After every save either the file is unchanged (a failure code), or it
// starts with a well-formed tag followed by exactly the bytes that followed the old tag.
#include <fuzzer/FuzzedDataProvider.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "tags/ID3v2Library.h"

namespace {

constexpr const char *kIds[] = {"TPE1", "TALB", "TIT2", "TCON", "TYER", "TRCK",
                                "COMM", "TEXT", "TENC", "TSSE", "tit2", "AB\x01Z"};

QByteArray ReadAll(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

std::uint32_t BE32(const QByteArray &b, qsizetype at) {
  return std::uint32_t(std::uint8_t(b[at])) << 24 | std::uint32_t(std::uint8_t(b[at + 1])) << 16 |
         std::uint32_t(std::uint8_t(b[at + 2])) << 8 | std::uint32_t(std::uint8_t(b[at + 3]));
}

// The frames of a tag we wrote: valid identifiers, sizes inside the tag, then zero padding.
void CheckTag(const QByteArray &file, qint64 tagSize) {
  const bool v4 = file[3] == 4;
  qint64 pos = 10;
  while (pos + 10 <= tagSize && file[pos] != '\0') {
    TFrameID id;
    for (int i = 0; i < 4; ++i) id[i] = file[pos + i];
    if (!IsValidFrameID(id)) std::abort();
    const qint64 size = v4 ? qint64(SyncSafeDecode(file.mid(pos + 4, 4), 4)) : BE32(file, pos + 4);
    pos += 10 + size;
  }
  if (pos > tagSize) std::abort();
  for (qint64 i = pos; i < tagSize; ++i)
    if (file[i] != '\0') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("f.mp3"));
  QFile::remove(path);

  const std::size_t controlSize = size < 256 ? size : 256;
  const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size - controlSize));
  FuzzedDataProvider fdp(data + size - controlSize, controlSize);

  const bool fileExists = fdp.ConsumeIntegralInRange<int>(0, 15) != 0;
  if (fileExists) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) std::abort();
  }

  TID3v2Tag tag;
  const std::uint8_t versions[] = {3, 3, 3, 4, 2, 5};
  tag.MajorVersion = versions[fdp.ConsumeIntegralInRange<int>(0, 5)];
  tag.PaddingToWrite = fdp.ConsumeIntegralInRange<std::uint32_t>(0, 5000);
  const int frames = fdp.ConsumeIntegralInRange<int>(0, 10);
  for (int i = 0; i < frames; ++i) {
    const char *id = kIds[fdp.ConsumeIntegralInRange<int>(0, std::size(kIds) - 1)];
    const std::string raw = fdp.ConsumeRandomLengthString(64);
    // Either UTF-8 or raw UTF-16 code units (lone surrogates included).
    const QString text = fdp.ConsumeBool() ? QString::fromUtf8(raw.data(), qsizetype(raw.size()))
                                           : QString(reinterpret_cast<const QChar *>(raw.data()),
                                                     qsizetype(raw.size() / 2));
    if (fdp.ConsumeBool())
      tag.SetUnicodeComment(QLatin1String(id), text, text.left(3), StrToLanguageID(text));
    else if (fdp.ConsumeIntegralInRange<int>(0, 7) == 0)
      tag.AddFrame(StrToFrameID(QLatin1String(id)));  // stays empty
    else
      tag.SetUnicodeText(QLatin1String(id), text);
  }

  const int result = tag.SaveToFile(path);
  const QByteArray after = ReadAll(path);
  if (QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size() > 1) std::abort();

  if (result != ID3v2Result::Success) {
    if (fileExists ? after != content : QFile::exists(path)) std::abort();
    return 0;
  }
  // The bytes that followed the old tag: all of the file when it has no tag that fits,
  // nothing when there was no file.
  qint64 oldTag = fileExists ? 0 : content.size();
  if (fileExists && content.size() >= 10 && content.startsWith("ID3")) {
    oldTag = qint64(SyncSafeDecode(content.mid(6, 4), 4)) + 10;
    if (oldTag > content.size()) oldTag = 0;
  }
  const QByteArray audio = content.mid(oldTag);
  if (after.size() < 10 || !after.startsWith("ID3")) std::abort();
  const qint64 newTag = qint64(SyncSafeDecode(after.mid(6, 4), 4)) + 10;
  if (newTag > after.size() || after.mid(newTag) != audio) std::abort();
  CheckTag(after, newTag);
  return 0;
}
