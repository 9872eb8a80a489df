#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;

// Reader of the APE tag (versions 2.0 and 1.0) found at the end of Monkey's Audio files.
// Velmora only reads these tags, it never writes one.

// Result codes of TAPEv2Tag::LoadFromFile and TAPEv2Tag::LoadFromStream.
namespace APEv2Result {
constexpr int Success = 0;         // tag read (also a valid footer with zero items)
constexpr int NoTag = 1;           // no "APETAGEX" footer where one is looked for
constexpr int CannotOpen = 4;      // file missing or not readable
constexpr int Invalid = 7;         // tag or item invalid
constexpr int BadVersion = 8;      // footer version neither 2000 nor 1000
constexpr int ShortFooter = 9;     // fewer than 24 bytes after the preamble
constexpr int OtherError = 65535;  // any other read error
}  // namespace APEv2Result

enum class TAPEv2FrameFormat : std::uint8_t { ffUnknown = 0, ffText = 1, ffBinary = 2 };

class TAPEv2Tag;

// One item of a tag: its key and its value bytes exactly as stored.
class TAPEv2Frame {
 public:
  explicit TAPEv2Frame(TAPEv2Tag *parent) : Parent(parent) {}

  QString Name;  // decoded from UTF-8
  TAPEv2FrameFormat Format = TAPEv2FrameFormat::ffUnknown;
  QByteArray Stream;
  std::uint16_t Flags = 0;  // not filled by the reader
  TAPEv2Tag *Parent;        // not owned

  // A text item's whole value decoded as UTF-8 (zero bytes between the values of a
  // multi-value item stay in the text; zero bytes at its end end it); empty text for any
  // other item.
  QString GetAsText() const;
  // The value of a text item without the zero bytes at its end; empty for any other item.
  QByteArray TextBytes() const;
};

class TAPEv2Tag {
 public:
  TAPEv2Tag() { Clear(); }

  QString FileName;  // set after a successful read or a read of an unsupported version
  bool Loaded = false;
  std::uint32_t Version = 0;
  std::uint32_t Flags = 0;
  std::uint32_t Size = 0;  // items plus footer, without a header
  std::vector<std::unique_ptr<TAPEv2Frame>> Frames;

  void Clear();
  void DeleteAllFrames();

  // Both return one of the APEv2Result codes and never throw.
  int LoadFromFile(const QString &fileName);
  // Reads the tag at the end of a seekable device; the device's position is kept.
  int LoadFromStream(QIODevice &tagStream);

  TAPEv2Frame *AddFrame(const QString &name);

  // Text of the first item whose key equals `name` without regard to ASCII letter case;
  // empty when there is none or it is not a text item.
  QString ReadFrameByNameAsText(const QString &name) const;
  // The first item whose key equals `name` without regard to ASCII letter case; null when
  // there is none.
  const TAPEv2Frame *FindFrame(const QString &name) const;

 private:
  int ReadItems(QIODevice &stream, qint64 itemStart, qint64 itemEnd, std::int32_t itemCount);
};
