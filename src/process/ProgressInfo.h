#pragma once

#include <QString>
#include <QStringList>

// Turning ffmpeg's console lines into the progress display; pure functions.

// What the progress lines of a console list carry.
struct TProgressValues {
  bool bStop = false;  // a "Multiple frames in a packet from stream" line: leave the display
  bool bTime = false, bSize = false, bBitrate = false;  // which texts were found
  QString Time;                                         // "00:01:05.43"
  QString Size;     // "1.21 MB" (or the raw text when it is not a kB count)
  QString Bitrate;  // "154.5 kbits/s"
  qint64 ElapsedSeconds = -1;
};

// Walks the lines from the last to the first. A line holding both "time=" and "size=" is a
// progress line; every one met overwrites the values it carries, so the one nearest the top
// wins.
TProgressValues ParseProgressLines(const QStringList &lines);

// The progress of one ffmpeg run, fed one console line at a time as the lines come: only the
// new line is parsed, and the latest progress line wins. After a "Multiple frames in a
// packet from stream" line the values stay as they are for the rest of the run.
class TProgressTracker {
 public:
  // Parses `line`; true when it changed the values.
  bool Feed(const QString &line);
  const TProgressValues &Values() const { return fValues; }
  // Characters looked at so far: the work grows with the output, never with its square.
  qint64 ParsedChars() const { return fParsedChars; }

 private:
  TProgressValues fValues;
  qint64 fParsedChars = 0;
};

// elapsed * 100 / total, to the nearest integer (ties to even), clamped to 0..100; 0 unless
// both are positive.
int ProgressPercent(qint64 elapsedSeconds, qint64 totalSeconds);

// "Converting file: 3 / 10  ::::  Complete: 45 %" (language texts from AppStrings).
QString ProgressStatusText(int fileNo, int files, int percent);
// "3 / 10  ::::  45% Velmora 1.0" (the application title).
QString ProgressAppTitle(int fileNo, int files, int percent);
// "Total: 23%  ::::  3 / 10  ::::  45% Velmora 1.0": the application title with the progress
// of the whole run in front, where a narrow task bar button still shows it.
QString ProgressRunTitle(int totalPercent, int fileNo, int files, int percent);
// "3 converted, 1 failed, 0 skipped" (the status line at the end of a run).
QString RunSummaryText(int converted, int failed, int skipped);
// "Progress: 45% (3 / 10)" (the window caption).
QString ProgressCaption(int fileNo, int files, int percent);
// "00:01:05.43 / 00:03:20"; the total is empty when it is 0.
QString ProgressTimeLabel(const QString &timeText, qint64 totalSeconds);
