#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "conversion/Batch.h"
#include "conversion/ConversionJob.h"
#include "conversion/EncodingParams.h"
#include "conversion/JobReason.h"
#include "cue/CuePage.h"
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
  // What ffmpeg gets in place of the start and duration texts (TEncoderControls).
  std::optional<QString> CueExactStart;
  std::optional<QString> CueExactDuration;
  // Set when the row cannot be converted (a CUE track whose times are invalid, an input that
  // is not a regular file): it fails with this reason and no ffmpeg runs for it.
  TJobReason FailReason;
};

// A row of the file list: its input and Directory column.
TJobRow FileJobRow(int rowIndex, const QString &input, const QString &inputDir);
// The checked tracks of a CUE sheet (every track when `checkedOnly` is false), with their
// texts as the user left them.
QList<TJobRow> CueJobRows(const TCueTrackModel &tracks, bool checkedOnly = true);

struct TPlanSettings {
  TEncoderControls Controls;  // the encoder snapshot; Controls.IsCue: the rows are CUE rows
  TOutputNaming Naming;
  TOverwriteParams Policy = TOverwriteParams::opRename;
  QString CueMask;         // the CUE file-name mask
  QString StartDir;        // the folder the program was started from: relative paths start there
  qint64 RunId = 0;        // keeps the temporary names of concurrent runs apart (the process id)
  QString CueCover;        // CUE rows: the cover image beside the sheet, put into every track's tag
  bool ForScript = false;  // the plan becomes a script: nothing runs
};

struct TPlan {
  QList<TConversionJob> Jobs;
  // An invalid encoder setting: the run ends at the row ErrorRowIndex (its job is not in
  // Jobs) without converting anything.
  bool SettingsError = false;
  int ErrorRowIndex = -1;
  int ErrorNo = 0;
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

TPlan PlanConversionJobs(const QList<TJobRow> &rows, const TPlanSettings &settings);

// How a run of `rows` would meet the files that exist now, row by row, without building a
// command: the name planned and what the overwrite policy makes of it (Exists is
// NotExisting when no file has that name; Final is the name a renamed output would get).
// A row that cannot run gets NotExisting.
struct TOutputCheck {
  QString Planned;
  QString Final;
  TOutputExists Exists = TOutputExists::NotExisting;
};
QList<TOutputCheck> CheckOutputs(const QList<TJobRow> &rows, const TPlanSettings &settings);

// The batch script of a plan: header, one block per job that would run, footer.
QStringList ScriptLines(const TPlan &plan, const QString &ffmpegPath);
