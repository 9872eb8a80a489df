#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

#include "settings/AppParams.h"

// The decisions of a conversion run that need no window: output names, the overwrite policy
// and the length of the part being converted. The planner (JobPlanner.h) applies them row by
// row.

// Tells whether a file name is taken (by a file on disk, or by an output planned earlier).
using TNameTaken = std::function<bool(const QString &)>;

// Where the search for a free numbered name goes on, by name: while a run is planned taken
// names never come free, so the next search for a name starts after the number found last,
// and many outputs of one name cost no more than one each.
using TRenameCounters = QHash<QString, int>;

// `name` itself when it is not taken; else the first free base + separator + counter +
// extension (counter 1 .. 100000, zero-padded to `digits`): a.mp3 -> a_001.mp3. The extension
// starts at the last dot of the file name, also at its start (".mp3" -> "_001.mp3"); a base
// too long for the folder is shortened. Empty when every name is taken. Without `taken`, a
// name is taken when such a file exists.
QString MakeUniqueFileName(const QString &name, const QString &separator, int digits,
                           const TNameTaken &taken = {}, TRenameCounters *counters = nullptr);

// Where the output of one row goes.
struct TOutputNaming {
  bool bAutoConvert = false;   // command-line run: OutFile / OutDir apply
  QString OutFile;             // -OUTFILE= (auto-convert only)
  QString OutDir;              // -OUTDIR= (auto-convert only)
  bool bOutDirIsInDir = true;  // settings panel: output folder = input folder
  QString edOutDir;            // settings panel: the chosen output folder
};

enum class TOutputNameCase {
  OutFile,   // a: the command line's output file name
  OutDir,    // b: the command line's output folder
  Settings,  // c: the settings panel's choice
};

struct TOutputPlan {
  TOutputNameCase Case = TOutputNameCase::Settings;
  // Folder that must exist before the row runs (created with its parents); empty when the
  // output goes beside the input or into the folder of an explicit OutFile.
  QString FolderToCreate;
  // Folder a CUE track's output name is built in.
  QString CueFolder;
  // Output file of a file-list row.
  QString FileName;
};

// The output of a file-list row or CUE row. `input` is the row's input file, `inputDir`
// its Directory column (file list), `ext` ".mp3" or ".wav". In case a the extension of
// OutFile is kept; in cases b and c the output takes `ext`.
TOutputPlan PlanOutputFile(const TOutputNaming &naming, const QString &input,
                           const QString &inputDir, const QString &ext);

// What happened to an output name because of the overwrite policy.
enum class TOutputExists { NotExisting, Skipped, Overwritten, Renamed };

// The policy in force: the command line's when it gave one, else the settings box index
// (0 rename, 1 overwrite, 2 skip, 3 update, anything else rename).
TOverwriteParams EffectiveOverwritePolicy(const TRunParams &run, int cbOutputExistsIndex);

// Applies the policy to `output` (which may be changed). The input is never overwritten:
// with "overwrite" an output that is the input file itself gets a numbered name. An empty
// `output` afterwards means no free name was found; the row is then skipped. `taken` adds
// names planned for earlier rows of the run to the files on disk.
TOutputExists ApplyOverwritePolicy(QString &output, const QString &input, TOverwriteParams policy,
                                   const TNameTaken &taken = {},
                                   TRenameCounters *counters = nullptr);

// The same file on disk: the same path, or the same device and inode (a link, a hard link).
bool IsSameFile(const QString &a, const QString &b);

// `path` made absolute against `startDir` (the folder the program was started from) and
// cleaned; empty stays empty.
QString AbsolutePathFrom(const QString &path, const QString &startDir);

// Whole seconds of the part of a file-list row that is converted (for the progress
// percentage): durationMs div 1000, but a start without an end converts from the start to
// the end of the probed file.
qint64 ListEntrySeconds(qint64 durationMs, qint64 startOffsetMs, qint64 endOffsetMs,
                        qint64 probedSeconds);

// Creates `folder` with its missing parents; true when it exists afterwards.
bool ForceDirectories(const QString &folder);

// The batch script as a POSIX shell script: header, one block per converted row, footer.
// `'text'` with every single quote written as '\''.
QString ShellQuote(const QString &text);
QStringList ScriptHeaderLines(const QString &ffmpegPath);
// "# //////// file N " and 93 slashes, then "$ffmpeg" with every argument quoted.
QString ScriptRowCommentLine(int counter);
QString ScriptCommandLine(const QStringList &args);
QStringList ScriptFooterLines();
// Writes the script (UTF-8, LF line ends) under a temporary name, renames it into place and
// sets its run bits. False, with the reason in `error`, when it cannot be written; a file
// that stood under the name is then left as it was.
bool WriteScriptFile(const QString &path, const QStringList &lines, QString *error = nullptr);
