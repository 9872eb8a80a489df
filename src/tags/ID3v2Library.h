#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;

// Writer of ID3v2 tags at the start of MP3 files. The tags Velmora makes are version
// 2.3.0: UTF-16 texts with byte-order mark, no unsynchronisation, no extended header,
// no compression or encryption.

// Result codes of TID3v2Tag::SaveToFile (6, 8 and 65535 also from SaveToStream).
namespace ID3v2Result {
constexpr int Success = 0;
constexpr int NoFrames = 2;        // the tag has no frames; the file is not touched
constexpr int EmptyFrames = 3;     // every frame is empty; the file is not touched
constexpr int CannotOpen = 4;      // the file exists but cannot be opened to read and write
constexpr int ExamineError = 5;    // the file could not be examined, or must not be tagged
constexpr int WriteError = 6;      // a write failed, or the rewritten file could not replace it
constexpr int BadVersion = 8;      // MajorVersion is neither 3 nor 4
constexpr int FileInUse = 10;      // a rewrite needs the file open nowhere else
constexpr int OtherError = 65535;  // anything else (a tag too large to encode)
}  // namespace ID3v2Result

using TFrameID = std::array<char, 4>;
using TLanguageID = std::array<char, 3>;

// The low bytes of the first four (three) characters; missing characters give zero bytes.
TFrameID StrToFrameID(const QString &s);
TLanguageID StrToLanguageID(const QString &s);
// All four bytes are "A" to "Z" or "0" to "9".
bool IsValidFrameID(const TFrameID &id);

// `count` bytes, most significant first, each holding 7 bits of `value`.
QByteArray SyncSafeEncode(std::uint32_t value, int count);
// The inverse: the low 7 bits of the first `count` bytes, most significant first.
std::uint32_t SyncSafeDecode(const QByteArray &bytes, int count);

class TID3v2Frame {
 public:
  explicit TID3v2Frame(const TFrameID &id) : ID(id) {}

  TFrameID ID;
  std::uint32_t Size = 0;  // sizes of a frame read from a file; not used for writing
  std::uint32_t CodedSize = 0;
  QByteArray Stream;        // the content after the 10-byte frame header
  std::uint16_t Flags = 0;  // the flag bytes as last encoded for writing
  bool TagAlterPreservation = false;
  bool FileAlterPreservation = false;
  bool ReadOnly = false;
  bool Compressed = false;
  bool Encrypted = false;
  bool GroupingIdentity = false;
  bool Unsynchronised = false;
  bool DataLengthIndicator = false;
  std::uint8_t GroupIdentifier = 0;
  std::uint8_t EncryptionMethod = 0;
  std::uint32_t DataLengthIndicatorValue = 0;
};

// Extended headers of versions 2.3 and 2.4; kept empty, never written by Velmora.
struct TID3v2ExtendedHeader3 {
  std::uint32_t Size = 0;
  std::uint16_t Flags = 0;
};
struct TID3v2ExtendedHeader4 {
  std::uint32_t Size = 0;
  std::uint8_t Flags = 0;
};

class TID3v2Tag {
 public:
  TID3v2Tag() { Clear(); }

  QString FileName;
  bool Loaded = false;
  std::uint8_t MajorVersion = 3;
  std::uint8_t MinorVersion = 0;
  std::uint8_t Flags = 0;  // the header flags as last encoded for writing
  bool Unsynchronised = false;
  bool Compressed = false;
  bool ExtendedHeader = false;
  bool Experimental = false;
  bool FooterPresent = false;
  std::uint32_t Size = 0;
  std::vector<std::unique_ptr<TID3v2Frame>> Frames;  // in the order they were added
  int FrameCount = 0;
  std::unique_ptr<TID3v2ExtendedHeader3> ExtendedHeader3;
  std::unique_ptr<TID3v2ExtendedHeader4> ExtendedHeader4;
  std::uint32_t PaddingSize = 0;     // padding of the tag being written
  std::uint32_t PaddingToWrite = 0;  // padding used when the file is rewritten

  void Clear();
  void DeleteAllFrames();

  // Index of the first frame with that identifier, -1 when none.
  int FrameExists(const TFrameID &frameID) const;
  // Appends an empty frame and returns its index.
  int AddFrame(const TFrameID &frameID);

  // Sets the content of the first frame with that identifier (adding it when missing) to
  // a UTF-16 text with byte-order mark. The frame keeps its place in the order.
  bool SetUnicodeText(const QString &frameID, const QString &text);
  // The same for a comment frame: language, description and comment.
  bool SetUnicodeComment(const QString &frameID, const QString &comment, const QString &description,
                         const TLanguageID &languageID);

  // Sets the user-defined text frame (TXXX) whose description is `description`, adding it
  // when the tag has none: ID3v2 allows one such frame per description. Texts that fit
  // Latin-1 are stored as such, others as UTF-16 with byte-order mark.
  bool SetUserText(const QString &description, const QString &text);

  // Appends an attached-picture frame (APIC): MIME type, picture type, description and the
  // image bytes. A tag may hold several; each call adds one. False when the MIME type is not
  // Latin-1 text.
  bool AddPicture(const QString &mimeType, std::uint8_t pictureType, const QString &description,
                  const QByteArray &data);

  // Puts the tag at the start of the file, replacing an ID3v2 tag already there: in place
  // when the old tag is large enough, otherwise by writing a new file (tag, PaddingToWrite
  // zero bytes, the old file's content after its tag) that replaces the old one in one
  // step, so the old or the new complete file exists at every moment. Never throws; on
  // any failure the file is left as it was.
  int SaveToFile(const QString &fileName);
  // The system's error code (errno) of the file operation that made the last SaveToFile
  // fail; 0 when it succeeded or failed for another reason (nothing to write, not a file).
  int SystemError = 0;
  // Writes the complete tag with `paddingSizeToWrite` zero bytes of padding at the
  // device's position.
  int SaveToStream(QIODevice &tagStream, int paddingSizeToWrite);

  // Header plus every frame that is written plus the padding.
  qint64 CalculateTagSize(qint64 paddingSize) const;
  qint64 CalculateTotalFramesSize() const;
  // The frame's size field: content plus the extra bytes its flags call for.
  std::uint32_t FullFrameSize(int frameIndex) const;

 private:
  // The index of the frame with this id; a new frame when the tag has none.
  int FrameIndexFor(const QString &frameID);
  bool IsWritten(const TID3v2Frame &frame) const;
  int BuildTag(qint64 paddingSize, QByteArray &out);

  std::uint32_t CodedSize = 0;
};

// Reads the text of the user-defined text frame (TXXX) whose description is `description` from
// the ID3v2.3 or 2.4 tag at the start of `fileName`, without loading the rest of the tag (its
// pictures are skipped over). False when the file has no readable tag or no such frame; tags
// and frames that are unsynchronised, compressed or encrypted are not read.
bool ReadID3v2UserText(const QString &fileName, const QString &description, QString &text);
