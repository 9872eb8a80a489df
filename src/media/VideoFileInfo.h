#pragma once

#include <QString>
#include <array>
#include <cstdint>

// What the ffmpeg probe (and later the MediaInfo query) learned about one input file.
// Plain records; every field is zero, false or empty after ClearVideoFileInfo.

struct TSTreamInfoStr {
  bool StreamExists = false;
  QString Str1;  // the trimmed "Stream #..." line as ffmpeg printed it
};

struct TAudioStreamInfo {
  bool Exists = false;
  QString Codec;    // codec text of the stream line ("ape", "mp3 (mp3float)")
  QString CodecFF;  // first word of Codec
  QString Profile;
  std::int32_t SamplingRate = 0;  // Hz
  std::uint8_t Channels = 0;
  QString ChannelsStr;
  std::uint8_t BitsPerSample = 0;
  std::uint32_t Frames = 0;  // samples
  std::int32_t Bitrate = 0;  // kb/s
  QString BitrateMode;
  QString Language;
  std::int32_t VideoDelay = 0;  // ms
  std::uint32_t StreamSize = 0;
  QString StreamSizeStr;
  std::uint8_t StreamSizeInPercent = 0;
  QString EncodedLibrary;
  std::uint8_t StreamIndex = 0;
};

struct TVideoStreamInfo {
  bool Exists = false;
  QString Codec;
  QString Profile;
  QString PixelFormat;
  double DAR = 0;
  QString DARStr;
  QString ScanType;
  std::uint16_t Width = 0;
  std::uint16_t Height = 0;
  std::int32_t Bitrate = 0;  // kb/s
  double FPS = 0;
  double BitsPerPixel = 0;
  std::uint32_t Frames = 0;
  std::uint32_t StreamSize = 0;
  QString StreamSizeStr;
  std::uint8_t StreamSizeInPercent = 0;
  QString EncodedLibrary;
  std::uint8_t StreamIndex = 0;
};

constexpr int MaxStreamLines = 64;  // slot 64 always stays empty: at most 63 lines are kept
constexpr int MaxVideoStreams = 10;
constexpr int MaxAudioStreams = 48;
constexpr int MaxFileNameChars = 511;

struct TVideoFileInfo {
  QString FileName;            // full path, at most 511 characters kept
  std::uint32_t FileSize = 0;  // low 32 bits of the size in bytes
  std::uint32_t Seconds = 0;   // playing time in whole seconds, start offset subtracted
  double Duration = 0;         // playing time in ms, start offset not subtracted
  QString DurationStr;         // playing time as ffmpeg printed it
  std::uint32_t Start = 0;     // start offset in whole seconds
  QString Format;
  QString FormatInfo;
  std::int32_t OverallBitrate = 0;  // kb/s
  std::array<TSTreamInfoStr, MaxStreamLines> StreamsStr;
  std::array<TVideoStreamInfo, MaxVideoStreams> VideoStreams;
  std::array<TAudioStreamInfo, MaxAudioStreams> AudioStreams;
  std::uint8_t NumberOfAudioStreams = 0;
  std::uint8_t NumberOfVideoStreams = 0;
  std::uint16_t NumberOfDataStreams = 0;
  QString EncodedApplication;
};

// Sets every field to zero, false or empty.
inline void ClearVideoFileInfo(TVideoFileInfo &vfi) { vfi = TVideoFileInfo(); }
