#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// Encoder settings and the ffmpeg/ffplay argument builder.
//
// The main window owns the encoder controls; nothing is cached. Whenever a command line is
// needed the window reads its controls into a TEncoderControls snapshot and calls
// GetEncodingParams(snapshot, EncodingParams), which fills the record. Every builder
// produces two forms of the same command:
//   - the text (ParamsAudio, Params_OnePass, ...) exactly as shown in the command-line
//     window, written to scripts and logs, double blanks included;
//   - the argument list that is actually executed (ArgsAudio, Args_OnePass, ...): the same
//     tokens, with every file name and every time text as one argument, so no file name can
//     change what runs.
//
// The option lists and defaults of every encoder control are data here too, so the window
// fills its combo boxes from EncoderOptionLists() and resets them from
// DefaultEncoderControls().

enum class TMP3BitrateMode : std::uint8_t { bmCbr = 0, bmAbr = 1, bmPreset = 2 };

// Item indices of the encoder lists. The entries of the format box are OutputFormats()
// (conversion/OutputFormats.h); these two name the formats settings and profiles keep.
namespace enc {
constexpr int ofMP3 = 0;  // cbOutputFormat
constexpr int ofWAV = 1;
constexpr int bmiCBR = 0;  // cbBitrateMode
constexpr int bmiABR = 1;
constexpr int bmiPreset = 2;
constexpr int DefaultPresetIndex = 3;  // "-V 2 : 170-210 kbit/s - Standard"
constexpr int VolumeMin = 0, VolumeMax = 300, VolumeDefault = 100, VolumeStep = 1, VolumeTicks = 10;
constexpr int HoursMax = 10, MinutesMax = 60, SecondsMax = 60, MillisecondsMax = 999;
// Both lists ship with their English texts; SetLang rewrites them.
constexpr int oeRename = 0, oeOverwrite = 1, oeSkip = 2, oeUpdate = 3;  // cbOutputExists
constexpr int acDoNothing = 0, acCloseApp = 1, acShutdown = 2;          // cbAfterConversion
}  // namespace enc

// The entries of every encoder list, in order. Entry 0 of the bitrate, sampling and channel
// lists is the language text for automatic (Main.Auto).
struct TEncoderOptionLists {
  QStringList OutputFormat;     // cbOutputFormat
  QStringList BitrateMode;      // cbBitrateMode
  QStringList Presets;          // cbPresets (11 entries)
  QStringList AudioBitrate;     // cbAudioBitrate (kbit/s)
  QStringList AudioSampling;    // cbAudioSampling (Hz)
  QStringList AudioChannels;    // cbAudioChannels
  QStringList OutputExists;     // cbOutputExists
  QStringList AfterConversion;  // cbAfterConversion
};

// A plain snapshot of the main window's encoder controls, read by TFormMain::GetEncodingParams
// before it calls the builders.
struct TEncoderControls {
  int OutputFormat = enc::ofMP3;         // cbOutputFormat.ItemIndex
  int BitrateMode = enc::bmiCBR;         // cbBitrateMode.ItemIndex
  int Preset = enc::DefaultPresetIndex;  // cbPresets.ItemIndex
  QString AudioBitrate;                  // cbAudioBitrate.Text
  QString AudioSampling;                 // cbAudioSampling.Text
  QString AudioChannels;                 // cbAudioChannels.Text
  int AudioVolume = enc::VolumeDefault;  // tbAudioVolume.Position
  bool TimeStart = false;                // chTimeStart with udTimeStartH/M/S/Ms
  int TimeStartH = 0, TimeStartM = 0, TimeStartS = 0, TimeStartMs = 0;
  bool TimeEnd = false;  // chTimeEnd with udTimeEndH/M/S/Ms
  int TimeEndH = 0, TimeEndM = 0, TimeEndS = 0, TimeEndMs = 0;
  int OutputExists = enc::oeRename;        // cbOutputExists.ItemIndex (read by the batch driver)
  int AfterConversion = enc::acDoNothing;  // cbAfterConversion.ItemIndex (batch driver)
  QString OutDir;                          // edOutDir.Text (batch driver)

  // Context of the call.
  bool IsCue = false;                // the CUE page is the active page of pcMain
  bool bPreviewFromPercent = false;  // the preview was started from the percentage menu
  // Texts of the CUE row that TEncodingParams::li refers to (only read when li is set):
  // the caption (track number) and the sub-items: 0 title, 2 start, 4 duration, 5 audio file.
  QString CueRowCaption;
  QStringList CueSubItems;
  // The start and length ffmpeg gets for that row when the sheet knows them exactly (to the
  // 1/75-s frame, see FramesToTimeStrUs) and the row still shows the texts made from them;
  // unset: sub-items 2 and 4 as they stand. An empty length: to the end of the file.
  std::optional<QString> CueExactStart;
  std::optional<QString> CueExactDuration;
};

// Settings and command line of the current entry. Callers set li, fIn and fOut (the preview
// also StartOffsetMs) before GetEncodingParams fills the rest.
struct TEncodingParams {
  const void *li = nullptr;  // the CUE row being converted (not owned); null for the file list
  QString AudioCodec;        // "libmp3lame" for MP3, empty for WAV
  int AudioBitrate = -1;     // kbit/s; -1 when not used
  int AudioQuality = -1;     // declared; nothing fills it
  int AudioSampling = -1;    // Hz; -1 for automatic
  int AudioChannels = -1;    // -1 for automatic
  int AudioVolume = 100;     // percent, 0..300, 100 = unchanged
  int AudioTrack = -1;       // declared; nothing fills it
  TMP3BitrateMode MP3BitrateMode = TMP3BitrateMode::bmCbr;
  int LamePreset = -1;       // always -1: the preset comes from the control directly
  QString ParamsAudio;       // audio options, or the marker "ERROR"
  QString ParamsAdditional;  // time-range options
  QString ParamsALL;         // ParamsAudio + " " + ParamsAdditional
  QString ffmpeg;            // resolved ffmpeg path; empty when none exists
  QString ffplay;            // resolved ffplay path
  QString fIn;               // input file (set by the caller)
  QString fOut;              // output file (set by the caller)
  bool DisableSubtitles = true;
  QString Params_OnePass;         // the whole ffmpeg argument text of one conversion
  QString ParamsFFplay;           // the ffplay argument text of the preview
  QString ParamsPreviewEncoding;  // text of an encode-and-play pipeline
  int StartOffsetMs = -1;         // start of the time range; -1 or 0 for none
  int EndOffsetMs = -1;           // end of the time range; -1 for none
  int DurationMs = -1;            // length to convert; -1 for none
  int StartOffsetQuickMs = -1;    // part of the start skipped before the input is opened
  int StartOffsetSlowMs = -1;     // part of the start skipped by decoding
  QString OutputExt;              // declared; nothing fills it
  QString PipeFormat;             // the container ffmpeg writes into the preview pipe
  // The length of the input in whole seconds as a probe found it (set by the caller, like
  // fIn); 0 when unknown. Without a time range it is the length converted.
  qint64 InputSeconds = 0;

  // The executed forms of the texts above (see the header comment).
  QStringList ArgsAudio;  // empty when ParamsAudio is "ERROR"
  QStringList ArgsAdditional;
  QStringList Args_OnePass;         // arguments of ffmpeg for one conversion
  QStringList ArgsFFplay;           // arguments of ffplay for the preview
  QStringList ArgsPreviewEncoding;  // ffmpeg side of the pipeline (writes to "-")
  QStringList ArgsPreviewPlayer;    // ffplay side of the pipeline (reads "-")
};

// The one instance shared by the batch driver, the preview and the command-line view.
extern TEncodingParams EncodingParams;

// The marker that replaces the audio options when a setting is invalid; it ends a batch.
inline QString ParamsErrorMarker() { return QStringLiteral("ERROR"); }

// Main.Auto of the loaded language ("Auto" when no language texts exist).
QString AutoText();

// The entries of every encoder list; `autoText` is entry 0 of the bitrate, sampling and
// channel lists.
TEncoderOptionLists EncoderOptionLists(const QString &autoText = AutoText());

// The controls as PrepareControls leaves them: MP3, CBR, preset -V 2, sampling and channels
// Auto, volume 100, no time range, rename, do nothing, the desktop as output folder. The
// bitrate box is not touched by PrepareControls; it is given as Auto here.
TEncoderControls PreparedEncoderControls(const QString &autoText = AutoText());

// SetDefaultParams: `current` with the default settings applied (MP3, VBR preset -V 2,
// everything Auto, volume 100, no time range, do nothing after conversion). The overwrite
// policy and the output folder keep their values.
TEncoderControls DefaultEncoderControls(const TEncoderControls &current,
                                        const QString &autoText = AutoText());

// The extension of the output format (OutputFormats.h): "mp3", "wav"; with a leading "." when
// bIncludeDot.
QString GetExt(const TEncoderControls &c, bool bIncludeDot);
// The codec of the output format: "libmp3lame" for MP3, empty for WAV.
QString GetAudioCodecStr(const TEncoderControls &c);
// The text of lblAudioVolume for a track bar position: "150 %".
QString AudioVolumeLabel(int position);

// Builders. Each sets the fields of `ep` it owns and returns the text. Invalid bitrate or
// sampling texts add a formatted warning to `errors` when given (the window shows them when
// asked to); the audio text then is exactly "ERROR".
QString GetAudioParamsStr(const TEncoderControls &c, TEncodingParams &ep,
                          QStringList *errors = nullptr);
QString GetAdditionalParamsStr(const TEncoderControls &c, TEncodingParams &ep);
QString GetFFplayParamsStr(const TEncoderControls &c, TEncodingParams &ep);
QString GetPreviewParams_Encoding(TEncodingParams &ep);

// Fills `ep` from the controls: tool paths (GetFFmpegExe/GetFFplayExe of AppParams), audio and
// time-range options, the two-stage start offset, the duration of the probed input
// (ep.InputSeconds) when no range is set, and every argument text and list.
void GetEncodingParams(const TEncoderControls &c, TEncodingParams &ep,
                       QStringList *errors = nullptr);
// The part of GetEncodingParams a conversion needs: the audio and time-range options and the
// one-pass command (Params_OnePass, Args_OnePass). No tool is looked up and no preview or
// ffplay command is made, so planning many rows costs little.
void BuildConversionParams(const TEncoderControls &c, TEncodingParams &ep,
                           QStringList *errors = nullptr);
