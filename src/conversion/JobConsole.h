#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "process/ConRun.h"
#include "process/ProgressInfo.h"

// What one ffmpeg conversion prints, read while it runs: the console lines for the error
// log, the latest progress, the input's length, and the signs of a failure that ffmpeg does
// not report through its exit code. Each line is looked at once, when it arrives.
class TJobConsole {
 public:
  // What is kept for the error log, in lines and in characters. Beyond either the oldest
  // lines after the head (the first KeptHeadLines, at most a quarter of MaxKeptChars) are
  // dropped, so a child that prints without end, or in very long lines, cannot fill the
  // memory: a job keeps about 2 MB of console at most.
  static constexpr qsizetype MaxKeptLines = 4000;
  static constexpr qsizetype KeptHeadLines = 200;
  static constexpr qsizetype MaxKeptChars = 1024 * 1024;

  // Takes output bytes of the child; true when the progress changed.
  bool Feed(const QByteArray &bytes);
  // The end of the run (the rest of the last line).
  bool Finish();

  const QStringList &Lines() const { return fLines; }
  const TProgressValues &Progress() const { return fProgress.Values(); }
  qint64 ParsedChars() const { return fProgress.ParsedChars(); }
  // Length of the input as ffmpeg's "Duration:" line gives it; -1 when unknown.
  qint64 InputDurationMs() const { return fInputDurationMs; }
  // Output position of the latest progress line; -1 before the first one.
  qint64 DecodedMs() const { return fDecodedMs; }
  // ffmpeg 5.1 ends with exit code 0 after these.
  bool WriteError() const { return fWriteError; }
  // The cause of the write error as ffmpeg named it (ENOSPC, EDQUOT, EROFS); 0 when unknown.
  int WriteErrorCause() const { return fWriteErrorCause; }
  bool EmptyOutput() const { return fEmptyOutput; }
  bool DecodeErrors() const { return fDecodeErrors; }

 private:
  bool TakeLine(const QByteArray &bytes, bool newEntry);

  TConsoleLineSplitter fSplitter;
  void Trim();

  QStringList fLines;
  qsizetype fKeptChars = 0;  // characters of fLines
  TProgressTracker fProgress;
  qint64 fInputDurationMs = -1;
  qint64 fDecodedMs = -1;
  bool fOutputSeen = false;
  bool fWriteError = false;
  int fWriteErrorCause = 0;
  bool fEmptyOutput = false;
  bool fDecodeErrors = false;
};

// The facts of one finished conversion that decide its result.
struct TJobFacts {
  quint32 ExitCode = 0;
  bool Aborted = false;  // the user (or a signal) stopped the run while it ran
  bool WriteError = false;
  bool EmptyOutput = false;
  bool DecodeErrors = false;
  qint64 DecodedMs = -1;   // -1: ffmpeg printed no progress
  qint64 ExpectedMs = -1;  // what the source promised; -1: unknown
  qint64 TempSize = -1;    // size of the temporary output; -1: missing
};

enum class TJobVerdict {
  Ok,
  Aborted,
  ExitCode,      // ffmpeg failed: the exit code says why
  WriteError,    // the output could not be written (a full disk)
  NoAudio,       // the output is missing, empty or holds no audio
  NoProgress,    // ffmpeg printed no progress line: nothing says it wrote any audio
  DecodeErrors,  // the source is damaged: what could be decoded is kept
  ShortOutput,   // the decoded length falls clearly short of the source's: kept as well
};

TJobVerdict JudgeConversion(const TJobFacts &facts);

// A failed row whose output is still worth keeping under its final name.
inline bool VerdictKeepsOutput(TJobVerdict v) {
  return v == TJobVerdict::Ok || v == TJobVerdict::DecodeErrors || v == TJobVerdict::ShortOutput;
}

// The decoded length falls clearly short of the expected one: more than 1 s and more than
// 2 % missing.
bool IsClearlyShort(qint64 decodedMs, qint64 expectedMs);
