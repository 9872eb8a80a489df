#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "settings/AppParams.h"

// The command line of the program.

// What the command line may ask the program to do beyond setting parameters.
struct TRunParamsActions {
  std::function<void()> SetDefaultEncoderSettings;
  std::function<void(const QString &)> LoadProfile;
  // A -PROFILE= value that names no profile file (the value as given).
  std::function<void(const QString &)> ProfileNotFound;
  std::function<void(const QString &)> LoadFileList;
  std::function<void(const QString &)> AddToList;
  // A ".cue" argument opens the sheet on the CUE page (not added to the list); with the
  // switch -CUE every other file argument (but ".lst") opens there too, as an audio file
  // that carries its sheet.
  std::function<void(const QString &)> OpenCue;
  // A named file that cannot be used, with the reason (a text of TAppStrings).
  std::function<void(const QString &file, const QString &reason)> ReportProblem;
};

// Applies the command-line arguments (without the program name) in order. Switch names
// are case-insensitive, values keep their case and lose every double quote; the first
// matching rule wins. A switch whose value cannot be used (-PARALLEL=0.5, -SLICE=5/4) is
// noted in P.RunParams.BadSwitches with the reason: a run must not start with it. An argument that
// names no usable file (missing, a folder, a named pipe, a type the list does not accept, a name
// that was not UTF-8) is reported through actions.ReportProblem, never dropped silently.
void ParseRunParams(const QStringList &args, TAppParams &P, const TRunParamsActions &actions);

// One command-line argument from its bytes. Valid UTF-8 is decoded as Qt decodes file
// names; each byte that is not part of valid UTF-8 becomes the character U+DC00 + byte,
// so the argument keeps every byte and such a name is recognised (InputFileProblem) and
// shown (PrintableFileName) instead of silently turning into another name.
QString DecodeArgument(const QByteArray &bytes);

// The bytes of an argument DecodeArgument made.
QByteArray EncodeArgument(const QString &arg);
// A regular file named by an argument that is not UTF-8 (its folder's name being UTF-8):
// the path of a link to it named by the decoded name (DecodeText's code-page detection),
// empty when there is none.
QString LinkForUndecodedName(const QString &arg);

// The arguments of main() as the bytes they are (DecodeArgument), without the program name.
QStringList ArgumentsOf(int argc, char **argv);

// The arguments ask only for the usage text (--help, -h, -?) or the version (--version).
enum class TInfoRequest { None, Help, Version };
TInfoRequest InfoRequestOf(const QStringList &args);

// Prints the usage text or "Velmora <version>" on standard output; the exit status (0, or 1
// when the output could not be written). Needs no window and no display.
int PrintInfo(TInfoRequest request, const QString &version);

// True when the arguments ask for an unattended conversion (-AUTOCONVERT).
bool WantsAutoConvert(const QStringList &args);
// True when the arguments ask for the plan of a run (-PLAN, -PLAN=file): it is printed
// without any window and nothing runs.
bool WantsPlan(const QStringList &args);

// "i/n" with 1 <= i <= n: the slice of -SLICE=. False, nothing changed, for anything else.
bool ParseSlice(const QString &text, int &index, int &count);
