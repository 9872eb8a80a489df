#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "conversion/Batch.h"
#include "conversion/JobReason.h"
#include "settings/AppParams.h"
#include "tags/TagTransfer.h"

// One output file of a run: everything the engine needs to make it, decided before the run
// starts. A plain value; the planner fills it, the engine reads it.
struct TConversionJob {
  int RowIndex = -1;  // the row of the active list
  int No = 0;         // 1-based count of checked rows reached (skipped ones included)
  // Its place in the whole run (0-based), the same in every slice; the album it belongs to
  // (numbered in list order) and the part of the run (TRunPart).
  int Index = 0;
  int Unit = 0;
  int Part = 0;
  QString Input;  // absolute path
  // The name the overwrite policy was applied to, and the result: the final name.
  QString PlannedOutput;
  QString Output;  // empty when no free name was left (the row is skipped)
  TOutputExists Exists = TOutputExists::NotExisting;
  TOverwriteParams Policy = TOverwriteParams::opRename;
  // ffmpeg writes here; the output gets its final name only when everything succeeded.
  QString TempOutput;
  QStringList Args;     // what runs (writes TempOutput; its last argument)
  QString ParamsAudio;  // the audio part of the arguments (the TSSE frame)
  // What decides the output's bytes besides the source (SettingsFingerprint); MP3 outputs
  // carry it in their tag.
  QString Fingerprint;

  enum class TTag { None, Ape, Cue };
  TTag Tag = TTag::None;                    // where the output's tag comes from
  TTagFormat TagFormat = TTagFormat::None;  // which tag the output gets (with Tag)
  TCueTagTexts CueTags;                     // TTag::Cue
  QString CoverFile;                        // TTag::Cue: an image file that becomes the front cover
  bool AddToPlaylist = false;

  // The part of the input that is converted, for progress and the length check: a range or
  // a CUE track's length (-1: to the end of the input), from StartMs.
  qint64 StartMs = 0;
  qint64 DurationMs = -1;
  // Whole seconds shown as the total of this file; -1: the input's length minus StartMs.
  qint64 ProgressSeconds = -1;

  // ReplayGain: the child runs Args + MeasureArgs, a second output that sends the samples the
  // encoder gets as a WAV stream to ffmpeg's standard output, where they are measured.
  bool Measure = false;
  QStringList MeasureArgs;
  // The album the output belongs to (its tracks share the album values); -1: none. Album
  // outputs are placed when every job of the album is done.
  int Album = -1;
  QString AlbumName;  // the sheet or folder, for the log

  // Lossless CUE splits: one child reads a consecutive share of the image once and writes
  // the outputs of its tracks, each cut at exact sample positions. Group: the number of that
  // child (-1: the job has a child of its own); the group's first job carries its arguments.
  int Group = -1;
  QStringList GroupArgs;
  QStringList AudioArgs;        // the output options of the job's own conversion
  qint64 GroupOffsetMs = 0;     // where the track starts in the share
  qint64 ExpectedSamples = -1;  // the samples of a complete output; -1: to the image's end
  int GroupRate = 0;            // the image's sampling rate

  // A CUE track: its number in the sheet (-1 for a file-list row), and the start and length
  // ffmpeg gets (an empty length: to the end of the audio file).
  int Track = -1;
  QString CutStart;
  QString CutLength;

  // Set when the row fails before ffmpeg could start; no ffmpeg runs for it.
  TJobReason FailReason;
  // Skipped because -OVERWRITE=UPDATE found the output up to date.
  bool UpToDate = false;

  // A CUE track cut at its sheet's exact frames: where it lies in its audio file, in CD
  // frames (1/75 s); EndFrames -1: to the end of the file. -1 start: no exact cut (times
  // typed by hand), so no sample can be compared with the image.
  qint64 CutStartFrames = -1;
  qint64 CutEndFrames = -1;
  // The encoder settings change the samples themselves (the volume), not only their rate or
  // format: a lossless output then holds other samples than its source.
  bool SamplesAltered = false;

  bool Skipped() const { return Exists == TOutputExists::Skipped || Output.isEmpty(); }
  // The arguments with the final output name, as a script or a plan shows them.
  QStringList ScriptArgs() const;
};

// What the proof of a CUE split says of one output (its track against the image).
struct TOutputVerdict {
  enum class TKind {
    NotChecked,  // no proof was made (Reason may say why)
    Passed,      // the output holds what the image holds between the track's bounds
    Failed,      // it does not: Reason says how ("length differs by 3 samples")
  };
  TKind Kind = TKind::NotChecked;
  QString Reason;
};

// What became of a job, reported in list order.
struct TJobResult {
  enum class TKind { Done, Skipped, Failed, Aborted };
  TKind Kind = TKind::Done;
  TOutputExists Exists = TOutputExists::NotExisting;  // how the output got its name (Done)
  bool Ran = false;                                   // ffmpeg ran
  quint32 ExitCode = 0;
  TJobReason Reason;        // why it failed (Failed), in words when it is shown
  QString Output;           // the output's final name (the planned one when none was made)
  bool OutputMade = false;  // an output now stands under that name
  QString LogText;          // the error-log entry; empty when nothing is logged
  // Cover pictures too large for the tag (left out of it, the row still done).
  QList<TLeftOutCover> LeftOutCovers;
  // What a report of the run may tell of the row: the size of the output made (-1: none),
  // the audio ffmpeg wrote (-1: unknown) and how long the child ran, in ms (-1: none ran).
  qint64 OutputBytes = -1;
  qint64 AudioMs = -1;
  qint64 WallMs = -1;
  // The ReplayGain values written into the output's tag.
  TReplayGainValues Gain;
  // Notes for the error log (entries without a number) about a row that made its output:
  // covers left out, tag texts read in another code page, a loudness that could not be measured.
  QStringList Notes;
  // The proof of the output, decided on it before it was placed.
  TOutputVerdict Proof;
};
