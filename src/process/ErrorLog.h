#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The error log's logic: cleaning a failed run's console output and the layout of one entry.

// Removes from `lines` every line that is empty after trimming and every known noise line of
// ffmpeg (version banner, library lines, harmless warnings). Prefix tests ignore case,
// substring tests respect it.
void FilterConsoleOutput(QStringList &lines);

// The log lines of one entry: "Error # N" and ten hyphens (only when number > 0), the date
// and time line, the lines of `text`, and 69 hyphens.
QStringList ErrorLogEntryLines(const QString &text, int number, const QDateTime &when);

// "ExitCode: N" and the console lines, each ended by CR LF: the text of an entry.
QString ErrorLogEntryText(quint32 exitCode, const QStringList &consoleLines);
