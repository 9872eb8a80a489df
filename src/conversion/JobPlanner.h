#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "conversion/Batch.h"
#include "conversion/ConversionJob.h"
#include "conversion/EncodingParams.h"
#include "conversion/JobReason.h"
#include "cue/CUEFiles.h"
#include "cue/CuePage.h"
#include "media/FFmpegProbe.h"
#include "tags/TagTransfer.h"

class TCueTrackModel;

// Planning a run: the checked rows of the active list, the encoder settings and the naming
// and overwrite settings in, the jobs out. Output names are planned here, in list order,
// against the files that exist. A name that only an earlier row of the run plans to take is
// decided when the row is released (PlaceOutput), in list order, against what the rows
// before it really made, so the names are the same however many conversions run at once
// and a row that failed takes no name from the ones after it. A script cannot wait for
// that: planned for a script, a name planned for an earlier row counts as taken.

// One checked row of the active list, as the window shows it.
struct TJobRow {
  int RowIndex = -1;
  QString Input;     // the input file
  QString InputDir;  // file list: the Directory column
  // CUE rows: the row caption and sub-items (0 title, 1 performer, 2 start, 3 end,
  // 4 duration, 5 audio file), the texts of its output name and of its tag.
  QString CueCaption;
  QStringList CueSubItems;
  TCueOutNameInfo CueName;
  TCueTagTexts CueTags;
  int CueTrack = -1;  // the track's number in its sheet
  // What ffmpeg gets in place of the start and duration texts (TEncoderControls).
  std::optional<QString> CueExactStart;
  std::optional<QString> CueExactDuration;
  // The exact cut in CD frames when ffmpeg gets it (TConversionJob::CutStartFrames).
  qint64 CueCutStartFrames = -1;
  qint64 CueCutEndFrames = -1;
  // Set when the row cannot be converted (a CUE track whose times are invalid, an input that
  // is not a regular file): it fails with this reason and no ffmpeg runs for it.
  TJobReason FailReason;
};

// A row of the file list: its input and Directory column.
TJobRow FileJobRow(int rowIndex, const QString &input, const QString &inputDir);
// The checked tracks of a CUE sheet (every track when `checkedOnly` is false), with their
// texts as the user left them.
QList<TJobRow> CueJobRows(const TCueTrackModel &tracks, bool checkedOnly = true);

// One part of a run: the rows of the file list, or the checked tracks of one CUE sheet. A run
// without windows may hold several parts (every sheet named, and the files), in the order
// they were named.
struct TRunPart {
  QList<TJobRow> Rows;
  bool Cue = false;
  QString SheetFile;  // CUE: the sheet (a .cue file, or the image that carries it)
  QString DiscTitle;  // CUE: the playlist's name
  QString CueCover;   // CUE: the cover image beside the sheet, put into every track's tag
  // CUE: the parsed sheet and, for every row of its list, the sheet's track number (what the
  // proof of the split needs).
  std::shared_ptr<const TCUE> Sheet;
  QList<int> SheetNos;
};

struct TPlanSettings {
  TEncoderControls Controls;  // the encoder snapshot; Controls.IsCue: the rows are CUE rows
  TOutputNaming Naming;
  // -OVERWRITE=UPDATE is planned here: an up-to-date output skips its row, any other existing
  // output is overwritten.
  TOverwriteParams Policy = TOverwriteParams::opRename;
  QString CueMask;   // the CUE file-name mask
  QString StartDir;  // the folder the program was started from: relative paths start there
  qint64 RunId = 0;  // keeps the temporary names of concurrent runs apart (the process id)
  QString CueCover;  // CUE rows: the cover image beside the sheet, put into every track's tag
  // What the probe said of each input (by absolute path): FLAC outputs keep its bit depth,
  // the loudness is measured on the samples its encoder gets.
  QHash<QString, TSourceAudio> Sources;
  // Children at the same time: a lossless CUE split cuts the image into as many shares.
  int Parallel = 1;
  // The plan becomes a script or a written plan: nothing runs, and a name planned for an
  // earlier row counts as taken.
  bool ForScript = false;
  // -SLICE=i/n: only the jobs of the albums that fall to slice SliceIndex (1..SliceCount) are
  // kept; 0/0 or 1/1: every job.
  int SliceIndex = 0;
  int SliceCount = 0;
};

// What the plan knows of each part of the run.
struct TPlanPart {
  bool Cue = false;
  QString SheetFile;
  QString DiscTitle;
  QString CueCover;
  QString LastOutput;  // the last output name worked out for it (its playlist goes beside it)
  bool InSlice = true;
};

struct TPlan {
  // The jobs of the run (of its slice), in list order.
  QList<TConversionJob> Jobs;
  QList<TPlanPart> Parts;
  // Jobs of the whole run, the slices that are not this run's included.
  int TotalJobs = 0;
  // An invalid encoder setting: the run ends at the row ErrorRowIndex (its job is not in
  // Jobs) without converting anything; SettingsErrorText says why.
  bool SettingsError = false;
  int ErrorRowIndex = -1;
  int ErrorNo = 0;
  int ErrorJobIndex = -1;
  QString ErrorInput;
  QString SettingsErrorText;
  QString LastOutput;  // the last output name worked out (the playlist goes beside it)
};

// `naming` with every folder and output file made absolute against `startDir`.
TOutputNaming AbsoluteNaming(const TOutputNaming &naming, const QString &startDir);

// Whether the run needs an output folder that must exist first (command-line -OUTDIR=, or
// the chosen output folder), and which (it may be empty: an empty chosen folder names none).
// Outputs beside their inputs or into an explicit -OUTFILE= need none. `commandLine` tells
// that it came from -OUTDIR=.
bool OutputFolderNeeded(const TOutputNaming &absoluteNaming, QString &folder,
                        bool *commandLine = nullptr);

// The plan of a run of several parts. Names, rename numbers and skips are decided over the
// whole run in list order, in every slice the same way: a slice keeps only its own jobs, but
// the names planned for the others count as taken. Albums are numbered in list order (a CUE
// sheet is one album, the file-list rows of one folder are one); album k falls to slice
// (k mod n) + 1.
TPlan PlanConversionJobs(const QList<TRunPart> &parts, const TPlanSettings &settings);
// One part: the rows are CUE rows when settings.Controls.IsCue, with settings.CueCover.
TPlan PlanConversionJobs(const QList<TJobRow> &rows, const TPlanSettings &settings);

// How a run of `rows` would meet the files that exist now, row by row, without building a
// command: the name planned and what the overwrite policy makes of it (Exists is
// NotExisting when no file has that name; Final is the name a renamed output would get).
// A row that cannot run gets NotExisting.
struct TOutputMark {
  QString Planned;
  QString Final;
  TOutputExists Exists = TOutputExists::NotExisting;
};
QList<TOutputMark> MarkOutputs(const QList<TJobRow> &rows, const TPlanSettings &settings);
// Whether an existing output may stay under -OVERWRITE=UPDATE: it is newer than its input (and
// than the CUE sheet `sheet`, when given) and, when `fingerprint` is not empty, its tag carries
// that settings fingerprint.
bool OutputUpToDate(const QString &output, const QString &input, const QString &sheet,
                    const QString &fingerprint);

// The settings fingerprint of a job: the first 16 hex digits of the SHA-256 of what decides
// the output's bytes besides the source: the ffmpeg arguments without the input and output
// names, the output format, how the output is tagged and the ReplayGain choice (enc::rgOff,
// rgTrack, rgAlbum).
QString SettingsFingerprint(const QStringList &args, const QString &formatName,
                            TConversionJob::TTag tag, int replayGain = 0);

// The batch script of a plan: header, one block per job that would run, footer.
QStringList ScriptLines(const TPlan &plan, const QString &ffmpegPath);
