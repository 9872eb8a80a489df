#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "settings/AppParams.h"

// The command line of the program.

// What the command line may ask the program to do beyond setting parameters.
struct TRunParamsActions {
  std::function<void()> SetDefaultEncoderSettings;
  std::function<void(const QString &)> LoadProfile;
  // A -PROFILE= value that names no profile file (the value as given).
  std::function<void(const QString &)> ProfileNotFound;
  std::function<void(const QString &)> LoadFileList;
  std::function<void(const QString &)> AddToList;
  // A ".cue" argument opens the sheet on the CUE page (not added to the list); with the
  // switch -CUE every other file argument (but ".lst") opens there too, as an audio file
  // that carries its sheet.
  std::function<void(const QString &)> OpenCue;
};

// Applies the command-line arguments (without the program name) in order. Switch names
// are case-insensitive, values keep their case and lose every double quote; the first
// matching rule wins.
void ParseRunParams(const QStringList &args, TAppParams &P, const TRunParamsActions &actions);
