#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "settings/AppParams.h"

// Encoder profiles: small INI files with the settings of the Audio and Additional panels.

// A profile's values as the controls hold them: item indices of the boxes, the volume in
// percent and the two time offsets.
struct TEncoderProfile {
  int OutputFormat = 0;  // 0 MP3, 1 WAV, 2 FLAC, 3 Opus, 4 AAC
  int AudioBitrate = 0;  // entry of the bitrate box; 0 is automatic
  int BitrateMode = 0;   // 0 CBR, 1 ABR, 2 VBR with LAME preset
  int LamePreset = 3;
  int AudioSampling = 0;  // entry of the sampling box; 0 is automatic
  int AudioChannels = 0;  // -1: no entry selected, which the encoder treats as automatic
  int Volume = 100;
  bool TimeStart = false;
  int TimeStartH = 0, TimeStartM = 0, TimeStartS = 0, TimeStartMs = 0;
  bool TimeEnd = false;
  int TimeEndH = 0, TimeEndM = 0, TimeEndS = 0, TimeEndMs = 0;
  int FlacCompression = 5;  // 0..8
  int OpusBitrate = 160;    // kbit/s
  int AacBitrate = 192;     // kbit/s
  int ReplayGain = 0;       // 0 off, 1 track values, 2 track and album values

  bool operator==(const TEncoderProfile &) const = default;
};

// The entries and ranges of the controls a profile refers to.
struct TProfileBoxes {
  QStringList OutputFormat;   // "MP3", "WAV", "FLAC", "Opus", "AAC"
  QStringList AudioBitrate;   // entry 0 is the automatic entry
  QStringList AudioSampling;  // entry 0 is the automatic entry
  int BitrateModeCount = 3;
  int PresetCount = 11;
  int AudioChannelsCount = 3;
  int VolumeMax = 300;
  int HoursMax = 10, MinutesMax = 60, SecondsMax = 60, MillisecondsMax = 999;
  int FlacLevelMin = 0, FlacLevelMax = 8;
  int OpusBitrateMin = 32, OpusBitrateMax = 512;
  int AacBitrateMin = 32, AacBitrateMax = 320;
};

// The ReplayGain key's texts: "OFF", "TRACK", "ALBUM" for 0, 1, 2.
QString ReplayGainKeyText(int value);
// A ReplayGain text of a profile or the command line (any case; also "0", "1", "2"); -1 when
// it names none.
int ReplayGainFromText(const QString &text);

// Writes every key of the profile into `fileName` (created when missing; other keys in it
// stay). False when the file cannot be written.
bool WriteProfile(const QString &fileName, const TEncoderProfile &p, const TProfileBoxes &boxes);

// Reads a profile over `p` (the controls' current values): a missing key or an unreadable
// number keeps the value; indices outside a list fall back to fixed entries; numbers are
// kept within their controls' ranges. False, `p` unchanged, when the file does not exist.
bool ReadProfile(const QString &fileName, const TProfileBoxes &boxes, TEncoderProfile &p);

// One profile file of the profile box.
struct TProfileInfo {
  QString ShortFileName;  // file name with extension, without folder
  QString DisplayName;    // MAIN/DisplayName, or the file's base name when that is empty
};

// The record of one profile file (AP_AddProfile); null display name handling as above.
// Returns false when the file does not exist.
bool ReadProfileInfo(const QString &fileName, TProfileInfo &info);

// The "*.ini" files directly in `profilesDir`, sorted case-insensitively by full path,
// without `lastProfileFile`.
QStringList ProfileFiles(const QString &profilesDir, const QString &lastProfileFile);

// A display name as the profile box shows it: "\n" in the text becomes a line break and "\t"
// a tab; "[clb=RRR,GGG,BBB]" gives the background and "[clf=RRR,GGG,BBB]" the font colour;
// the text is everything before the first tag, trimmed.
struct TProfileDisplay {
  QString Text;
  bool HasBackground = false;
  TColor Background = 0;  // $00BBGGRR
  bool HasFont = false;
  TColor Font = 0;
};
QString ExpandProfileEscapes(const QString &displayName);
TProfileDisplay ParseProfileDisplay(const QString &text);

// Each of red, green and blue raised by 15 percent of itself (integer division), at most 255.
TColor LightenColor(TColor color);
