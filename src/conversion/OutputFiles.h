#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "conversion/Batch.h"

// Putting finished outputs in place without ever losing a file: outputs are written under a
// hidden temporary name in their own folder and renamed onto their final name only when they
// are complete. The overwrite policy is decided against what exists at that moment, and a
// name that another program took meanwhile is never replaced by accident.

// The hidden temporary name of `finalName` in the same folder, keeping its extension so that
// ffmpeg picks the same format: ".x.mp3.<pid>-<no>.part.mp3". `pid` and `no` keep the names
// of concurrent runs and of rows of one run apart. However long the final name, the
// temporary one stays short (the name's first 48 bytes, cut between characters): others
// that write beside it (the tag writer) add suffixes of their own.
QString TempOutputName(const QString &finalName, qint64 pid, int no);

struct TPlaceResult {
  bool Ok = false;
  bool Skipped = false;  // "Skip": the name exists now; the temporary file was removed
  QString Output;        // the name the file got
  TOutputExists Exists = TOutputExists::NotExisting;
  int Error = 0;  // errno when !Ok
};

// Renames `temp` onto `output`. `planned` is the name the policy was applied to when the run
// was planned (a.mp3 for a planned a_001.mp3): when a name is taken under "Rename file",
// the next free number of that name is used. The input is never replaced.
TPlaceResult PlaceOutput(const QString &temp, const QString &output, const QString &planned,
                         const QString &input, TOverwriteParams policy);

// What a failed write into `folder` ran into: a full disk, a read-only folder, or another
// system error (errno `error`); None for 0.
enum class TFileCause { None, NoSpace, ReadOnlyFolder, Other };
TFileCause FileErrorCauseKind(int error, const QString &folder);

// The cause of a failed write into `folder` as the user reads it: "no space left on the
// device", "the folder is read-only", else the system's text of `error` (errno); empty
// for 0.
QString FileErrorCause(int error, const QString &folder);

// Writes `bytes` to `path` under the overwrite policy, through a temporary file that is
// renamed into place. Returns the name written (MakeUniqueFileName's under "Rename file"), or
// an empty string when "Skip" kept an existing file or the file could not be written
// (`failed` tells which).
QString WriteFileSafely(const QString &path, const QByteArray &bytes, TOverwriteParams policy,
                        bool *failed = nullptr);

// The playlist of a CUE run: one full path a line, CR LF after each, UTF-8.
QByteArray PlaylistBytes(const QStringList &outputs);
