#include "tags/APEv2Library.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

namespace {

constexpr qint64 kFooterSize = 32;
constexpr qint64 kId3v1Size = 128;

// Tag flag bits 1 to 30 mark a header, a tag without footer or reserved bits; bit 0
// (read-only) and bit 31 (tag has a header) are accepted.
constexpr std::uint32_t kRejectedTagFlags = 0x7FFFFFFEu;
// Item flags: bit 0 read-only, bits 1-2 the item type; anything above is invalid.
constexpr std::uint32_t kItemTypeMask = 0x6u;
constexpr std::uint32_t kInvalidItemFlags = ~0x7u;

std::uint32_t LE32(const QByteArray &b, qsizetype at) {
  return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(b[at + 2])) << 16 |
         std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// Reads exactly `n` bytes at `pos`; false on a short read.
bool ReadAt(QIODevice &dev, qint64 pos, qint64 n, QByteArray &out) {
  if (pos < 0 || n < 0 || !dev.seek(pos)) return false;
  out = dev.read(n);
  return out.size() == n;
}

QChar AsciiUpper(QChar c) {
  return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ? QChar(c.unicode() - 32) : c;
}

bool SameKey(const QString &a, const QString &b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (AsciiUpper(a.at(i)) != AsciiUpper(b.at(i))) return false;
  return true;
}

}  // namespace

QByteArray TAPEv2Frame::TextBytes() const {
  if (Format != TAPEv2FrameFormat::ffText) return {};
  // Taggers written in C store the zero that ends a C string with the value.
  qsizetype n = Stream.size();
  while (n > 0 && Stream.at(n - 1) == '\0') --n;
  return Stream.left(n);
}

QString TAPEv2Frame::GetAsText() const { return QString::fromUtf8(TextBytes()); }

void TAPEv2Tag::Clear() {
  DeleteAllFrames();
  FileName.clear();
  Loaded = false;
  Version = 0;
  Flags = 0;
  Size = 0;
}

void TAPEv2Tag::DeleteAllFrames() { Frames.clear(); }

TAPEv2Frame *TAPEv2Tag::AddFrame(const QString &name) {
  auto frame = std::make_unique<TAPEv2Frame>(this);
  frame->Name = name;
  Frames.push_back(std::move(frame));
  return Frames.back().get();
}

QString TAPEv2Tag::ReadFrameByNameAsText(const QString &name) const {
  const TAPEv2Frame *frame = FindFrame(name);
  return frame ? frame->GetAsText() : QString();
}

const TAPEv2Frame *TAPEv2Tag::FindFrame(const QString &name) const {
  for (const auto &frame : Frames)
    if (SameKey(frame->Name, name)) return frame.get();
  return nullptr;
}

int TAPEv2Tag::LoadFromFile(const QString &fileName) {
  Clear();
  const QFileInfo info(fileName);
  if (!info.exists() || !info.isFile()) return APEv2Result::CannotOpen;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return APEv2Result::CannotOpen;
  const int result = LoadFromStream(file);
  if (result == APEv2Result::Success || result == APEv2Result::BadVersion) FileName = fileName;
  return result;
}

int TAPEv2Tag::LoadFromStream(QIODevice &tagStream) {
  Clear();
  if (!tagStream.isOpen() || tagStream.isSequential()) return APEv2Result::OtherError;
  const qint64 startPos = tagStream.pos();
  const qint64 streamSize = tagStream.size();

  const int result = [&]() -> int {
    // An ID3v1 tag (128 bytes beginning with "TAG") may follow the APE tag.
    qint64 footerPos = streamSize - kFooterSize;
    QByteArray bytes;
    if (streamSize >= kId3v1Size && ReadAt(tagStream, streamSize - kId3v1Size, 3, bytes) &&
        bytes == "TAG")
      footerPos = streamSize - kId3v1Size - kFooterSize;
    // A file too short to hold a footer there has none.
    if (footerPos < 0) return APEv2Result::NoTag;

    if (!ReadAt(tagStream, footerPos, 8, bytes)) return APEv2Result::OtherError;
    if (bytes != "APETAGEX") return APEv2Result::NoTag;
    if (!ReadAt(tagStream, footerPos + 8, 24, bytes)) return APEv2Result::ShortFooter;
    Version = LE32(bytes, 0);
    Size = LE32(bytes, 4);
    const auto itemCount = std::int32_t(LE32(bytes, 8));
    Flags = LE32(bytes, 12);

    if (Version != 2000 && Version != 1000) return APEv2Result::BadVersion;
    if (Flags & kRejectedTagFlags) return APEv2Result::Invalid;
    if (itemCount <= 0) return APEv2Result::Success;

    // The items lie between (footer end - Size) and the footer; a size smaller than the
    // footer or reaching before the start of the stream cannot be right.
    const qint64 itemStart = footerPos + kFooterSize - qint64(Size);
    if (qint64(Size) < kFooterSize || itemStart < 0) return APEv2Result::Invalid;
    return ReadItems(tagStream, itemStart, footerPos, itemCount);
  }();

  tagStream.seek(startPos);
  return result;
}

// Reads up to `itemCount` items from [itemStart, itemEnd). An item that runs past the end
// of that area (a size field pointing elsewhere, a key without its zero byte, fewer items
// than announced) ends the reading with Invalid; the items read before it are kept.
int TAPEv2Tag::ReadItems(QIODevice &stream, qint64 itemStart, qint64 itemEnd,
                         std::int32_t itemCount) {
  qint64 pos = itemStart;
  QByteArray bytes;
  // Invalid item flags and reserved item types only mark the result: it stays success
  // when every announced item is read, and turns a later read error into Invalid.
  bool marked = false;
  const int readError = APEv2Result::OtherError;
  auto failed = [&]() { return marked ? APEv2Result::Invalid : readError; };
  for (std::int32_t n = 0; n < itemCount; ++n) {
    if (itemEnd - pos < 8) return APEv2Result::Invalid;
    if (!ReadAt(stream, pos, 8, bytes)) return failed();
    pos += 8;
    const std::uint32_t valueSize = LE32(bytes, 0);
    const std::uint32_t itemFlags = LE32(bytes, 4);
    if (itemFlags & kInvalidItemFlags) marked = true;
    if (valueSize > Size) return APEv2Result::Invalid;

    // The key: bytes up to a zero byte, which must lie inside the item area.
    QByteArray key;
    qsizetype zeroAt = -1;
    while (zeroAt < 0) {
      const qint64 chunk = qMin<qint64>(256, itemEnd - pos - key.size());
      if (chunk <= 0) return APEv2Result::Invalid;
      if (!ReadAt(stream, pos + key.size(), chunk, bytes)) return failed();
      const qsizetype z = bytes.indexOf('\0');
      if (z >= 0) zeroAt = key.size() + z;
      key += z >= 0 ? bytes.left(z) : bytes;
    }
    pos += zeroAt + 1;
    if (qint64(valueSize) > itemEnd - pos) return APEv2Result::Invalid;

    const std::uint32_t type = (itemFlags & kItemTypeMask) >> 1;
    if (type == 0 || type == 1) {
      QByteArray value;
      if (!ReadAt(stream, pos, valueSize, value)) return failed();
      TAPEv2Frame *frame = AddFrame(QString::fromUtf8(key));
      frame->Stream = value;
      frame->Format = type == 0 ? TAPEv2FrameFormat::ffText : TAPEv2FrameFormat::ffBinary;
    } else if (type == 3) {
      marked = true;
    }
    // Locators (type 2) and the reserved type 3 are passed over.
    pos += valueSize;
    Loaded = true;
  }
  return APEv2Result::Success;
}
