#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The error log's logic: cleaning a failed run's console output and the layout of one entry.

// Removes from `lines` every line that is empty after trimming and every known noise line of
// ffmpeg (version banner, library lines, harmless warnings). Prefix tests ignore case,
// substring tests respect it. A line in which ffmpeg names one of `keepFiles` with its
// reason ("<file>: Invalid data found when processing input") always stays: it is the cause.
void FilterConsoleOutput(QStringList &lines, const QStringList &keepFiles = {});

// The log lines of one entry: "Error # N" and ten hyphens (only when number > 0), the date
// and time line, the lines of `text`, and 69 hyphens.
QStringList ErrorLogEntryLines(const QString &text, int number, const QDateTime &when);

// The line above one run's entries: `format` ("Conversion of %s") with the date and time in
// the form of the entries' date line, between runs of "=".
QString ErrorLogRunHeading(const QString &format, const QDateTime &when);

// "ExitCode: N" and the console lines, each ended by CR LF: the text of an entry.
QString ErrorLogEntryText(quint32 exitCode, const QStringList &consoleLines);

// What one failed row puts into the log.
struct TErrorLogEntry {
  bool Ran = true;  // ffmpeg ran: the entry gives its exit code
  quint32 ExitCode = 0;
  QString Input;
  QString Output;
  QString Reason;       // why the row failed, in words (may hold several lines)
  QStringList Console;  // ffmpeg's lines, already filtered
};

// The text of an entry, every line ended by CR LF: Velmora's reason first, then the input
// and the output file on lines of their own, "ExitCode: N" (when ffmpeg ran), then the
// console lines.
QString ErrorLogEntryText(const TErrorLogEntry &entry);
