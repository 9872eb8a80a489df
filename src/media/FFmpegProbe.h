#pragma once

#include <QString>
#include <QStringList>

#include "media/VideoFileInfo.h"
#include "util/TimeStrings.h"

// What ffmpeg says about a file ("ffmpeg -i FILE"), parsed into a TVideoFileInfo.

// Parses the console lines of "ffmpeg -i" into `vfi`: the "Duration:" line and up to 63
// "Stream #" lines (rules for audio and video streams below each). Pure; fields it cannot
// read keep their values.
void ParseProbeLines(const QStringList &lines, TVideoFileInfo &vfi);

// Runs `ffmpegPath` -i `fileName` to its end (TProcessJob::RunToEnd: nothing else of the program
// runs meanwhile) and parses its output into `vfi`,
// then lets the MediaInfo library (AppParams.MediaInfoDll, else the system's) complete and
// correct it. A missing tool, or a file that is missing or not a regular file, gives only
// FileName and FileSize. Only a start failure of ffmpeg (EOSError) reaches the caller.
// For runs without windows; a window probes with TMediaProbe, which lets it handle events.
void ProbeMediaFile(const QString &fileName, const QString &ffmpegPath, TVideoFileInfo &vfi);

// What a conversion needs to know of its source's audio: the sample format its decoder gives
// (the fourth part of the probe's first audio stream line: "s16p", "s32p (24 bit)", "fltp")
// and its sampling rate. Empty and 0 when the probe did not say.
struct TSourceAudio {
  QString SampleFormat;
  int SampleRate = 0;
};

// Of the console lines of "ffmpeg -i": the first audio stream's sample format and rate.
TSourceAudio SourceAudioFromProbe(const QStringList &lines);
// Runs "ffmpeg -i `fileName`" (at most two minutes) for the above; empty for a file that is
// not a regular file or when ffmpeg cannot be started.
TSourceAudio ProbeSourceAudio(const QString &fileName, const QString &ffmpegPath);

// The parts of a probe, for TMediaProbe: a probe gives up after this long;
constexpr int ProbeTimeoutMs = 120000;
// fills FileName and FileSize and tells whether ffmpeg is to run at all (a regular file and
// an ffmpeg that exists);
bool PrepareProbe(const QString &fileName, const QString &ffmpegPath, TVideoFileInfo &vfi);
// ffmpeg's arguments;
QStringList ProbeArguments(const QString &fileName);
// parses ffmpeg's console lines and adds what the MediaInfo library says.
void FinishProbe(const QString &fileName, const QStringList &lines, TVideoFileInfo &vfi);
