#pragma once

#include <QString>

#include "conversion/EncodingParams.h"
#include "cue/CUEFiles.h"
#include "settings/MainSettings.h"
#include "settings/Profiles.h"

// What a run starts from when no window holds the settings: the values the main window's
// controls would hold after its start-up (the default encoder settings, the last session's
// profile, the settings file, then the command line), kept as plain values.
struct TRunSetup {
  TEncoderProfile Encoder;  // the Audio and Additional panels, as entries of their boxes
  int OutputExists = enc::oeRename;
  int AfterConversion = enc::acDoNothing;
  bool OutDirIsInDir = true;  // output folder = input folder
  QString OutDir;
  QString CueFileMask;
  bool CueSaveM3u = true;
  TCueGaps CueGaps = TCueGaps::LeaveOut;
  bool CueHiddenTrack = false;
  bool CueVerify = true;
  bool CueAccurateRip = false;
  bool CueStopOnLogMismatch = false;
};

// The boxes and ranges a profile is read against, from the entries of the encoder lists.
TProfileBoxes ProfileBoxesOf(const TEncoderOptionLists &lists);

// The encoder snapshot of a setup: the boxes' entries as their texts in the current language.
// An entry that names no item gives an empty text, as a box without selection shows.
TEncoderControls ControlsOf(const TRunSetup &setup);

// The controls of a window that has just been made: the default encoder settings, the first
// file-name mask of `cueMaskFile`, the desktop as the chosen output folder.
TRunSetup StartingRunSetup(const QString &cueMaskFile);

// "Default settings" (-PROFILE=DEFAULT): the default encoder settings; the after-conversion
// choice goes back to "do nothing", the output options stay.
void SetDefaultEncoder(TRunSetup &setup);

// Reads a profile over the setup's encoder settings; false, nothing changed, when the file
// does not exist.
bool LoadProfileInto(TRunSetup &setup, const QString &fileName);

// The settings file's values that concern a run (output folder and policy, after-conversion
// choice, CUE page options).
void ApplyMainSettings(TRunSetup &setup, const TMainSettings &settings);
// The values the settings file is read over (ReadMainSettings' `current`).
void PutMainSettings(const TRunSetup &setup, TMainSettings &settings);
