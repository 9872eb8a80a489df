#include "tags/ID3v2Library.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <cerrno>

namespace {

constexpr qint64 kHeaderSize = 10;
constexpr qint64 kFrameHeaderSize = 10;
// The header's size field is 4 sync-safe bytes: 28 bits.
constexpr qint64 kMaxTagBodySize = 0x0FFFFFFF;
// The default padding when the file has to be rewritten.
constexpr std::uint32_t kRewritePadding = 4096;
constexpr qint64 kCopyChunk = 1 << 20;

void AppendBE32(QByteArray &out, std::uint32_t v) {
  out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

// UTF-16 little-endian with byte-order mark and a terminating zero code unit. Characters
// outside the Basic Multilingual Plane are already surrogate pairs in a QString.
void AppendUtf16WithBom(QByteArray &out, const QString &text) {
  out.append('\xFF').append('\xFE');
  for (const QChar c : text) out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
  out.append('\0').append('\0');
}

// Encoding byte 01: UTF-16 with byte-order mark.
constexpr char kEncodingUtf16 = '\x01';

// Files whose tag would sit inside a chunk of a container; Velmora never tags them.
bool IsChunkContainer(const QByteArray &head) {
  return head.startsWith("RIFF") || head.startsWith("RF64") || head.startsWith("FORM");
}

// The description of a TXXX frame's content (encoding 00 or 01, as this writer stores them).
QString UserTextDescription(const QByteArray &content) {
  if (content.startsWith('\x00')) {
    const qsizetype end = content.indexOf('\0', 1);
    return QString::fromLatin1(content.mid(1, end < 0 ? -1 : end - 1));
  }
  if (!content.startsWith(kEncodingUtf16) || content.size() < 3) return {};
  QString d;
  for (qsizetype i = 3; i + 1 < content.size(); i += 2) {
    const char16_t u = char16_t(std::uint8_t(content[i]) | std::uint8_t(content[i + 1]) << 8);
    if (u == 0) break;
    d.append(QChar(u));
  }
  return d;
}

}  // namespace

TFrameID StrToFrameID(const QString &s) {
  TFrameID id{};
  for (qsizetype i = 0; i < 4 && i < s.size(); ++i) id[i] = char(s.at(i).unicode() & 0xFF);
  return id;
}

TLanguageID StrToLanguageID(const QString &s) {
  TLanguageID id{};
  for (qsizetype i = 0; i < 3 && i < s.size(); ++i) id[i] = char(s.at(i).unicode() & 0xFF);
  return id;
}

bool IsValidFrameID(const TFrameID &id) {
  for (const char c : id)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

QByteArray SyncSafeEncode(std::uint32_t value, int count) {
  QByteArray out(qMax(count, 0), '\0');
  for (int i = count - 1; i >= 0; --i) {
    out[i] = char(value & 0x7F);
    value >>= 7;
  }
  return out;
}

std::uint32_t SyncSafeDecode(const QByteArray &bytes, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count && i < bytes.size(); ++i)
    value = (value << 7) | (std::uint8_t(bytes[i]) & 0x7F);
  return value;
}

void TID3v2Tag::Clear() {
  DeleteAllFrames();
  FileName.clear();
  Loaded = false;
  MajorVersion = 3;
  MinorVersion = 0;
  Flags = 0;
  Unsynchronised = Compressed = ExtendedHeader = Experimental = FooterPresent = false;
  Size = 0;
  CodedSize = 0;
  PaddingSize = 0;
  PaddingToWrite = kRewritePadding;
  ExtendedHeader3 = std::make_unique<TID3v2ExtendedHeader3>();
  ExtendedHeader4 = std::make_unique<TID3v2ExtendedHeader4>();
}

void TID3v2Tag::DeleteAllFrames() {
  Frames.clear();
  FrameCount = 0;
}

int TID3v2Tag::FrameExists(const TFrameID &frameID) const {
  for (std::size_t i = 0; i < Frames.size(); ++i)
    if (Frames[i]->ID == frameID) return int(i);
  return -1;
}

int TID3v2Tag::AddFrame(const TFrameID &frameID) {
  Frames.push_back(std::make_unique<TID3v2Frame>(frameID));
  FrameCount = int(Frames.size());
  return FrameCount - 1;
}

int TID3v2Tag::FrameIndexFor(const QString &frameID) {
  const TFrameID id = StrToFrameID(frameID);
  const int index = FrameExists(id);
  return index >= 0 ? index : AddFrame(id);
}

bool TID3v2Tag::SetUnicodeText(const QString &frameID, const QString &text) {
  const int index = FrameIndexFor(frameID);
  if (index < 0) return false;
  QByteArray content;
  content.append(kEncodingUtf16);
  AppendUtf16WithBom(content, text);
  Frames[index]->Stream = content;
  return true;
}

bool TID3v2Tag::SetUnicodeComment(const QString &frameID, const QString &comment,
                                  const QString &description, const TLanguageID &languageID) {
  const int index = FrameIndexFor(frameID);
  if (index < 0) return false;
  QByteArray content;
  content.append(kEncodingUtf16);
  content.append(languageID.data(), 3);
  AppendUtf16WithBom(content, description);
  AppendUtf16WithBom(content, comment);
  Frames[index]->Stream = content;
  return true;
}

bool TID3v2Tag::SetUserText(const QString &description, const QString &text) {
  bool latin1 = true;
  for (const QString &s : {description, text})
    for (const QChar c : s) latin1 = latin1 && c.unicode() != 0 && c.unicode() <= 0xFF;
  QByteArray content;
  if (latin1) {
    content.append('\x00').append(description.toLatin1()).append('\0').append(text.toLatin1());
  } else {
    content.append(kEncodingUtf16);
    AppendUtf16WithBom(content, description);
    AppendUtf16WithBom(content, text);
  }
  const TFrameID id = StrToFrameID(QStringLiteral("TXXX"));
  int index = -1;
  for (std::size_t i = 0; i < Frames.size() && index < 0; ++i)
    if (Frames[i]->ID == id && UserTextDescription(Frames[i]->Stream) == description)
      index = int(i);
  if (index < 0) index = AddFrame(id);
  if (index < 0) return false;
  Frames[index]->Stream = content;
  return true;
}

bool TID3v2Tag::AddPicture(const QString &mimeType, std::uint8_t pictureType,
                           const QString &description, const QByteArray &data) {
  for (const QChar c : mimeType)
    if (c.unicode() == 0 || c.unicode() > 0x7F) return false;
  // A description that fits Latin-1 is stored as such (encoding 00), which every reader
  // takes; any other as UTF-16 with byte-order mark like the text frames.
  bool latin1 = true;
  for (const QChar c : description) latin1 = latin1 && c.unicode() != 0 && c.unicode() <= 0xFF;
  QByteArray content;
  content.append(latin1 ? '\x00' : kEncodingUtf16);
  content.append(mimeType.toLatin1()).append('\0');
  content.append(char(pictureType));
  if (latin1)
    content.append(description.toLatin1()).append('\0');
  else
    AppendUtf16WithBom(content, description);
  content.append(data);
  const int index = AddFrame(StrToFrameID(QStringLiteral("APIC")));
  if (index < 0) return false;
  Frames[index]->Stream = content;
  return true;
}

bool TID3v2Tag::IsWritten(const TID3v2Frame &frame) const {
  return IsValidFrameID(frame.ID) && !frame.Stream.isEmpty();
}

std::uint32_t TID3v2Tag::FullFrameSize(int frameIndex) const {
  if (frameIndex < 0 || frameIndex >= int(Frames.size())) return 0;
  const TID3v2Frame &f = *Frames[frameIndex];
  std::uint32_t size = std::uint32_t(f.Stream.size());
  if (f.Compressed || f.DataLengthIndicator) size += 4;
  if (f.GroupingIdentity) size += 1;
  if (f.Encrypted) size += 1;
  return size;
}

// Counts every frame as it is written (header plus FullFrameSize), so the size in the tag
// header always matches the bytes that follow it.
qint64 TID3v2Tag::CalculateTagSize(qint64 paddingSize) const {
  qint64 size = kHeaderSize;
  for (std::size_t i = 0; i < Frames.size(); ++i)
    if (IsWritten(*Frames[i])) size += kFrameHeaderSize + FullFrameSize(int(i));
  return size + qMax<qint64>(paddingSize, 0);
}

qint64 TID3v2Tag::CalculateTotalFramesSize() const {
  qint64 size = 0;
  for (const auto &f : Frames)
    if (IsValidFrameID(f->ID)) size += f->Stream.size();
  return size;
}

int TID3v2Tag::BuildTag(qint64 paddingSize, QByteArray &out) {
  if (MajorVersion == 2) MajorVersion = 3;
  if (MajorVersion != 3 && MajorVersion != 4) return ID3v2Result::BadVersion;
  paddingSize = qMax<qint64>(paddingSize, 0);
  const qint64 tagSize = CalculateTagSize(paddingSize);
  if (tagSize - kHeaderSize > kMaxTagBodySize) return ID3v2Result::OtherError;
  PaddingSize = std::uint32_t(paddingSize);
  const bool v4 = MajorVersion == 4;

  out.clear();
  out.reserve(tagSize);
  Flags = 0;
  if (Unsynchronised) Flags |= 0x80;
  if (Experimental) Flags |= 0x20;
  out.append("ID3", 3).append(char(MajorVersion)).append(char(MinorVersion)).append(char(Flags));
  CodedSize = std::uint32_t(tagSize - kHeaderSize);
  out.append(SyncSafeEncode(CodedSize, 4));

  for (std::size_t i = 0; i < Frames.size(); ++i) {
    TID3v2Frame &f = *Frames[i];
    if (!IsWritten(f)) continue;
    const std::uint32_t frameSize = FullFrameSize(int(i));
    out.append(f.ID.data(), 4);
    std::uint8_t status = 0, format = 0;
    if (v4) {
      // 2.4: sizes are sync-safe; extras follow in the order group, method, data length.
      out.append(SyncSafeEncode(frameSize, 4));
      if (f.TagAlterPreservation) status |= 0x40;
      if (f.FileAlterPreservation) status |= 0x20;
      if (f.ReadOnly) status |= 0x10;
      if (f.GroupingIdentity) format |= 0x40;
      if (f.Compressed) format |= 0x08;
      if (f.Encrypted) format |= 0x04;
      if (f.Unsynchronised) format |= 0x02;
      if (f.Compressed || f.DataLengthIndicator) format |= 0x01;
      out.append(char(status)).append(char(format));
      if (f.GroupingIdentity) out.append(char(f.GroupIdentifier));
      if (f.Encrypted) out.append(char(f.EncryptionMethod));
      if (f.Compressed || f.DataLengthIndicator)
        out.append(SyncSafeEncode(f.DataLengthIndicatorValue, 4));
    } else {
      // 2.3: a plain 32-bit size; extras in the order data length, method, group.
      AppendBE32(out, frameSize);
      if (f.TagAlterPreservation) status |= 0x80;
      if (f.FileAlterPreservation) status |= 0x40;
      if (f.ReadOnly) status |= 0x20;
      if (f.Compressed) format |= 0x80;
      if (f.Encrypted) format |= 0x40;
      if (f.GroupingIdentity) format |= 0x20;
      out.append(char(status)).append(char(format));
      if (f.Compressed || f.DataLengthIndicator) AppendBE32(out, f.DataLengthIndicatorValue);
      if (f.Encrypted) out.append(char(f.EncryptionMethod));
      if (f.GroupingIdentity) out.append(char(f.GroupIdentifier));
    }
    f.Flags = std::uint16_t(status << 8 | format);
    out.append(f.Stream);
  }
  out.append(QByteArray(paddingSize, '\0'));
  return ID3v2Result::Success;
}

int TID3v2Tag::SaveToStream(QIODevice &tagStream, int paddingSizeToWrite) {
  QByteArray bytes;
  const int result = BuildTag(paddingSizeToWrite, bytes);
  if (result != ID3v2Result::Success) return result;
  if (tagStream.write(bytes) != bytes.size()) return ID3v2Result::WriteError;
  return ID3v2Result::Success;
}

int TID3v2Tag::SaveToFile(const QString &fileName) {
  SystemError = 0;
  if (Frames.empty()) return ID3v2Result::NoFrames;
  if (MajorVersion == 2) MajorVersion = 3;
  bool anyContent = false;
  for (const auto &f : Frames) anyContent = anyContent || !f->Stream.isEmpty();
  if (!anyContent) return ID3v2Result::EmptyFrames;
  // Build the tag once up front so that a tag that cannot be written touches nothing.
  QByteArray probe;
  if (const int r = BuildTag(0, probe); r != ID3v2Result::Success) return r;

  // The cause the system gave for a failed file operation, read at once, before anything
  // else can change errno. Qt marks a full disk as a resource error.
  auto failed = [this](const QFileDevice &device, int result) {
    SystemError = errno;
    if (SystemError == 0 && device.error() == QFileDevice::ResourceError) SystemError = ENOSPC;
    return result;
  };

  const QFileInfo info(fileName);
  const bool exists = info.exists();
  if (exists && !info.isFile()) return ID3v2Result::CannotOpen;
  QFile file(fileName);
  qint64 oldTagSize = 0;
  if (exists) {
    errno = 0;
    if (!file.open(QIODevice::ReadWrite)) return failed(file, ID3v2Result::CannotOpen);
    const qint64 fileSize = file.size();
    const QByteArray head = file.read(kHeaderSize);
    if (head.size() < qMin(kHeaderSize, fileSize)) return failed(file, ID3v2Result::ExamineError);
    if (IsChunkContainer(head)) return ID3v2Result::ExamineError;
    if (head.size() == kHeaderSize && head.startsWith("ID3")) {
      oldTagSize = qint64(SyncSafeDecode(head.mid(6), 4)) + kHeaderSize;
      // A header that claims more bytes than the file holds is not a tag we can trust:
      // writing over it in place could grow the file by up to 256 MB of padding, and
      // dropping it could drop audio, so the file is kept whole behind the new tag.
      if (oldTagSize > fileSize) oldTagSize = 0;
    }
  }
  const qint64 newTagSize = CalculateTagSize(0);

  if (oldTagSize > 0 && oldTagSize >= newTagSize) {
    // In place: the new tag, padded to the old tag's end; the audio is not moved.
    errno = 0;
    if (!file.seek(0)) return failed(file, ID3v2Result::ExamineError);
    const int result = SaveToStream(file, int(oldTagSize - newTagSize));
    if (result == ID3v2Result::WriteError) return failed(file, result);
    if (!file.flush()) return failed(file, ID3v2Result::WriteError);
    file.close();
    if (result == ID3v2Result::Success) FileName = fileName;
    return result;
  }

  // Rewrite: QSaveFile writes a temporary file in the same folder (with the permissions of
  // the old file), syncs it to disk and renames it over the old file in one step.
  QSaveFile out(fileName);
  out.setDirectWriteFallback(false);
  errno = 0;
  if (!out.open(QIODevice::WriteOnly)) return failed(out, ID3v2Result::WriteError);
  const int result = SaveToStream(out, int(PaddingToWrite));
  if (result != ID3v2Result::Success) {
    if (result == ID3v2Result::WriteError) failed(out, result);
    out.cancelWriting();
    return result;
  }
  if (exists) {
    if (!file.seek(oldTagSize)) {
      failed(file, 0);
      out.cancelWriting();
      return ID3v2Result::WriteError;
    }
    while (!file.atEnd()) {
      errno = 0;
      const QByteArray chunk = file.read(kCopyChunk);
      if (chunk.isEmpty()) {
        failed(file, 0);
        out.cancelWriting();
        return ID3v2Result::WriteError;
      }
      if (out.write(chunk) != chunk.size()) {
        failed(out, 0);
        out.cancelWriting();
        return ID3v2Result::WriteError;
      }
    }
    file.close();
  }
  errno = 0;
  if (!out.commit()) return failed(out, ID3v2Result::WriteError);
  FileName = fileName;
  return ID3v2Result::Success;
}

namespace {

// The two texts of a TXXX frame's content: the description, then the value.
bool SplitUserText(const QByteArray &content, QString &description, QString &value) {
  if (content.isEmpty()) return false;
  const char encoding = content.at(0);
  const QByteArray body = content.mid(1);
  if (encoding == 0 || encoding == 3) {
    const qsizetype end = body.indexOf('\0');
    if (end < 0) return false;
    QByteArray rest = body.mid(end + 1);
    if (rest.endsWith('\0')) rest.chop(1);
    description =
        encoding == 0 ? QString::fromLatin1(body.left(end)) : QString::fromUtf8(body.left(end));
    value = encoding == 0 ? QString::fromLatin1(rest) : QString::fromUtf8(rest);
    return true;
  }
  if (encoding != 1 && encoding != 2) return false;
  // UTF-16: a text ends at a zero code unit on an even offset; 01 starts each with a BOM.
  auto decode = [encoding](const QByteArray &b) {
    bool big = encoding == 2;
    qsizetype i = 0;
    if (encoding == 1 && b.size() >= 2) {
      big = std::uint8_t(b[0]) == 0xFE && std::uint8_t(b[1]) == 0xFF;
      i = 2;
    }
    QString t;
    for (; i + 1 < b.size(); i += 2) {
      const auto hi = std::uint8_t(b[big ? i : i + 1]), lo = std::uint8_t(b[big ? i + 1 : i]);
      const char16_t u = char16_t(hi << 8 | lo);
      if (u == 0) break;
      t.append(QChar(u));
    }
    return t;
  };
  qsizetype end = 0;
  while (end + 1 < body.size() && (body[end] != 0 || body[end + 1] != 0)) end += 2;
  if (end + 1 >= body.size()) return false;
  description = decode(body.left(end));
  value = decode(body.mid(end + 2));
  return true;
}

}  // namespace

bool ReadID3v2UserText(const QString &fileName, const QString &description, QString &text) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray header = f.read(kHeaderSize);
  if (header.size() != kHeaderSize || !header.startsWith("ID3")) return false;
  const int major = std::uint8_t(header[3]);
  const std::uint8_t flags = std::uint8_t(header[5]);
  if ((major != 3 && major != 4) || (flags & 0x80)) return false;  // unsynchronised
  const qint64 end = kHeaderSize + SyncSafeDecode(header.mid(6, 4), 4);
  qint64 pos = kHeaderSize;
  if (flags & 0x40) {  // an extended header
    const QByteArray size = f.read(4);
    if (size.size() != 4) return false;
    const qint64 n = major == 4 ? SyncSafeDecode(size, 4)
                                : 4 + (qint64(std::uint8_t(size[0])) << 24 |
                                       qint64(std::uint8_t(size[1])) << 16 |
                                       qint64(std::uint8_t(size[2])) << 8 | std::uint8_t(size[3]));
    pos += n;
  }
  while (pos + kFrameHeaderSize <= end) {
    if (!f.seek(pos)) return false;
    const QByteArray fh = f.read(kFrameHeaderSize);
    if (fh.size() != kFrameHeaderSize || fh[0] == '\0') return false;  // padding: the end
    const QByteArray sizeBytes = fh.mid(4, 4);
    const qint64 size =
        major == 4
            ? qint64(SyncSafeDecode(sizeBytes, 4))
            : (qint64(std::uint8_t(sizeBytes[0])) << 24 | qint64(std::uint8_t(sizeBytes[1])) << 16 |
               qint64(std::uint8_t(sizeBytes[2])) << 8 | std::uint8_t(sizeBytes[3]));
    pos += kFrameHeaderSize + size;
    if (size <= 0 || pos > end) return false;
    // Compressed, encrypted, grouped (2.3: 0x80, 0x40, 0x20; 2.4: 0x08, 0x04, 0x40),
    // unsynchronised or with a data length (2.4: 0x02, 0x01): not a plain text.
    const std::uint8_t format = std::uint8_t(fh[9]);
    const bool plain = major == 3 ? (format & 0xE0) == 0 : (format & 0x4F) == 0;
    if (!fh.startsWith("TXXX") || !plain || size > (1 << 20)) continue;
    QString d, v;
    if (SplitUserText(f.read(size), d, v) && d == description) {
      text = v;
      return true;
    }
  }
  return false;
}
