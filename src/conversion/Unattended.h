#pragma once

#include <QString>
#include <QStringList>

class TFetcher;

// The command line run without any window: `velmora -AUTOCONVERT ...` on a machine without a
// display, and the velmora-cli program. The program's start-up is done as the main window
// does it (folders and tool paths, language, last session's profile, settings file), then the
// command line is read and the run carried out; messages and the error log go to standard
// error. `args` are the arguments without the program name. Needs a QCoreApplication.
//
// Exit status: 0 when every entry was converted, skipped or renamed; 1 when an entry failed,
// the run was aborted, could not go on, or a file named for it could not be used; 2 when it
// could not start (no ffmpeg, nothing to convert, no -AUTOCONVERT) or would have left the
// program open (no -AUTOCLOSE). `fetcher` is the network for the AccurateRip lookup of a CUE
// split (none: it is not looked up).
//
// A CUE split that proves its tracks prints each track's verdict ("Done, verified") and what
// the rip log and AccurateRip say of the image on standard error (not with -SILENT=2).
int RunUnattended(const QStringList &args, TFetcher *fetcher = nullptr);

// The line that reports a named file that cannot be used: "\"file\": reason", with
// "(listed in \"list\")" after it when it came from a file list.
QString InputProblemLine(const QString &file, const QString &reason, const QString &listFile = {});
