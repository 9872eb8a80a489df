/*
 * Moves run settings between plain setup values, encoder controls, profiles and the settings file.
 * Profiles keep some choices as list positions where the controls hold texts, so both directions
 * look them up in the encoder option lists. A setup starts from the default controls, and a
 * profile or the settings file can then be laid over it. Each such step overwrites the fields it
 * covers, so the order of the calls decides which value wins.
 */
#include "conversion/RunSetup.h"

#include <algorithm>

#include "cue/CuePage.h"

namespace {

// An index outside the list, such as the -1 that indexOf gives for a text it does not find, yields
// an empty text instead of an out-of-range read.
QString Entry(const QStringList &items, int index) {
  return index >= 0 && index < items.size() ? items.at(index) : QString();
}

TEncoderProfile ProfileOf(const TEncoderControls &c, const TEncoderOptionLists &lists) {
  TEncoderProfile p;
  p.OutputFormat = c.OutputFormat;
  // Bitrate, sampling and channels become positions: in a list of 128, 192 and 256 the text 192 is
  // stored as 1. A text missing from the list is stored as -1.
  p.AudioBitrate = static_cast<int>(lists.AudioBitrate.indexOf(c.AudioBitrate));
  p.BitrateMode = c.BitrateMode;
  p.LamePreset = c.Preset;
  p.AudioSampling = static_cast<int>(lists.AudioSampling.indexOf(c.AudioSampling));
  p.AudioChannels = static_cast<int>(lists.AudioChannels.indexOf(c.AudioChannels));
  p.Volume = c.AudioVolume;
  p.TimeStart = c.TimeStart;
  p.TimeStartH = c.TimeStartH;
  p.TimeStartM = c.TimeStartM;
  p.TimeStartS = c.TimeStartS;
  p.TimeStartMs = c.TimeStartMs;
  p.TimeEnd = c.TimeEnd;
  p.TimeEndH = c.TimeEndH;
  p.TimeEndM = c.TimeEndM;
  p.TimeEndS = c.TimeEndS;
  p.TimeEndMs = c.TimeEndMs;
  return p;
}

}  // namespace

TProfileBoxes ProfileBoxesOf(const TEncoderOptionLists &lists) {
  TProfileBoxes b;
  b.OutputFormat = lists.OutputFormat;
  b.AudioBitrate = lists.AudioBitrate;
  b.AudioSampling = lists.AudioSampling;
  b.BitrateModeCount = static_cast<int>(lists.BitrateMode.size());
  b.PresetCount = static_cast<int>(lists.Presets.size());
  b.AudioChannelsCount = static_cast<int>(lists.AudioChannels.size());
  b.VolumeMax = enc::VolumeMax;
  b.HoursMax = enc::HoursMax;
  b.MinutesMax = enc::MinutesMax;
  b.SecondsMax = enc::SecondsMax;
  b.MillisecondsMax = enc::MillisecondsMax;
  return b;
}

TEncoderControls ControlsOf(const TRunSetup &setup) {
  const TEncoderOptionLists lists = EncoderOptionLists();
  const TEncoderProfile &p = setup.Encoder;
  TEncoderControls c;
  c.OutputFormat = p.OutputFormat;
  c.BitrateMode = p.BitrateMode;
  c.Preset = p.LamePreset;
  c.AudioBitrate = Entry(lists.AudioBitrate, p.AudioBitrate);
  c.AudioSampling = Entry(lists.AudioSampling, p.AudioSampling);
  c.AudioChannels = Entry(lists.AudioChannels, p.AudioChannels);
  c.AudioVolume = p.Volume;
  c.TimeStart = p.TimeStart;
  c.TimeStartH = p.TimeStartH;
  c.TimeStartM = p.TimeStartM;
  c.TimeStartS = p.TimeStartS;
  c.TimeStartMs = p.TimeStartMs;
  c.TimeEnd = p.TimeEnd;
  c.TimeEndH = p.TimeEndH;
  c.TimeEndM = p.TimeEndM;
  c.TimeEndS = p.TimeEndS;
  c.TimeEndMs = p.TimeEndMs;
  c.OutputExists = setup.OutputExists;
  c.AfterConversion = setup.AfterConversion;
  c.OutDir = setup.OutDir;
  return c;
}

TRunSetup StartingRunSetup(const QString &cueMaskFile) {
  const TEncoderControls c = DefaultEncoderControls(PreparedEncoderControls());
  TRunSetup s;
  s.Encoder = ProfileOf(c, EncoderOptionLists());
  s.OutputExists = c.OutputExists;
  s.AfterConversion = c.AfterConversion;
  s.OutDir = c.OutDir;
  // With no masks loaded, value(0) gives an empty mask, where at(0) would be out of range.
  s.CueFileMask = LoadCueFileMasks(cueMaskFile).value(0);
  return s;
}

void SetDefaultEncoder(TRunSetup &setup) {
  // Only the encoder and the after-conversion choice are copied back from these controls, which is
  // what leaves OutputExists and OutDir of the setup alone.
  TEncoderControls c = DefaultEncoderControls(ControlsOf(setup));
  setup.Encoder = ProfileOf(c, EncoderOptionLists());
  setup.AfterConversion = c.AfterConversion;
}

bool LoadProfileInto(TRunSetup &setup, const QString &fileName) {
  return ReadProfile(fileName, ProfileBoxesOf(EncoderOptionLists()), setup.Encoder);
}

void ApplyMainSettings(TRunSetup &setup, const TMainSettings &s) {
  setup.CueFileMask = s.CueFileMask;
  setup.CueSaveM3u = s.CueSaveM3u;
  // The setting is a plain number, so it is forced into 0 to 2 before the cast: 7 becomes 2 and -1
  // becomes 0.
  setup.CueGaps = static_cast<TCueGaps>(std::clamp(s.CueGaps, 0, 2));
  setup.CueHiddenTrack = s.CueHiddenTrack;
  setup.CueVerify = s.CueVerify;
  setup.CueAccurateRip = s.CueAccurateRip;
  setup.CueStopOnLogMismatch = s.CueStopOnLogMismatch;
  setup.OutputExists = s.cbOutputExists;
  setup.AfterConversion = s.cbAfterConversion;
  setup.OutDirIsInDir = s.OutIn;
  setup.OutDir = s.OutDir;
}

// Mirrors ApplyMainSettings field by field; a setting added to only one of them would be lost on
// the way in or out.
void PutMainSettings(const TRunSetup &setup, TMainSettings &s) {
  s.CueFileMask = setup.CueFileMask;
  s.CueSaveM3u = setup.CueSaveM3u;
  s.CueGaps = static_cast<int>(setup.CueGaps);
  s.CueHiddenTrack = setup.CueHiddenTrack;
  s.CueVerify = setup.CueVerify;
  s.CueAccurateRip = setup.CueAccurateRip;
  s.CueStopOnLogMismatch = setup.CueStopOnLogMismatch;
  s.cbOutputExists = setup.OutputExists;
  s.cbAfterConversion = setup.AfterConversion;
  s.OutIn = setup.OutDirIsInDir;
  s.OutDir = setup.OutDir;
}
