#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include "conversion/ConversionJob.h"
#include "conversion/JobPlanner.h"

// What a run tells job runners and scripts: its plan and its report as JSON Lines, one object
// a line, UTF-8, file names as they are.
//
// A plan line (one per job of the run, or of its slice, in list order):
//   job (its place in the whole run, 0-based), unit (the album), input, sheet and track (a CUE
//   track: the sheet and the track's number in it; null otherwise), start and length (the
//   exact cut ffmpeg gets; length null: to the end of the audio file), output, action
//   ("convert", "skip", "rename" or "fail"), replaces (an existing output is replaced),
//   reason (why it is skipped or fails; null otherwise), args (ffmpeg's arguments with the
//   final output name), fingerprint (the settings fingerprint; null when nothing runs).
// A report line (one per finished job, written as soon as it is reported):
//   job, unit, input, track, output, status ("done", "renamed", "skipped", "failed",
//   "aborted"), replaced, reason, exit_code (ffmpeg's; null when none ran), output_bytes,
//   audio_seconds, wall_seconds (null when unknown).
// The report's last line: summary (true), slice ("i/n" or null), jobs, done, renamed, skipped,
//   failed, aborted, not_run, unusable_inputs, signal (0: none), stopped (why an invalid
//   setting ended the run, or null), exit_status.

// The plan's action word of a job, and the report's status word of a result.
QString PlanAction(const TConversionJob &job);
QString ReportStatus(const TConversionJob &job, const TJobResult &result);

QByteArray PlanJsonLine(const TConversionJob &job, const TPlan &plan);
// Every line of the plan; after the jobs, the row at which an invalid encoder setting ends
// the run (action "fail").
QByteArray PlanJson(const TPlan &plan);
QByteArray ReportJsonLine(const TConversionJob &job, const TJobResult &result);

// The report file of a run: "-" is standard output. Each line is written whole, in one write,
// as soon as it comes, so a run that is killed leaves the lines written so far and never half a
// line; a line that cannot be written whole is taken back out of the file.
class TRunReport {
 public:
  // Opens (creates or empties) the file; false with the reason in `error`.
  bool Open(const QString &path, QString *error = nullptr);
  bool IsOpen() const { return fOpen; }
  void AddJob(const TConversionJob &job, const TJobResult &result);
  // The summary line: `jobs` of this run, the named files that could not be used, the slice
  // ("i/n", empty for the whole run), the termination signal, why an invalid setting ended the
  // run (empty: it did not) and the program's exit status.
  void Finish(int jobs, int unusableInputs, const QString &slice, int signal,
              const QString &stopped, int exitStatus);
  // A line could not be written (a full disk): the report is not complete.
  bool WriteFailed() const { return fWriteFailed; }

 private:
  bool Write(const QByteArray &line);
  QFile fFile;
  bool fOpen = false;
  bool fToStandardOutput = false;
  bool fWriteFailed = false;
  int fDone = 0, fRenamed = 0, fSkipped = 0, fFailed = 0, fAborted = 0;
};

// Writes a whole plan to `path` ("-" or empty: standard output); a file is written under a
// temporary name and renamed into place. False with the reason in `error`.
bool WritePlan(const QString &path, const QByteArray &json, QString *error = nullptr);
