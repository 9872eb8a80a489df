#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtGlobal>

struct TMainModuleStrings;
struct TCueTrackProblem;

// Why a row failed, as a code with its arguments. The words are chosen when the reason is
// shown, in the language of that moment, so a status written before a language switch is
// worded anew after it.
enum class TReasonCode {
  None,
  Text,              // Args[0] is shown as it is (a message of the system)
  InputNotFound,     // the input file does not exist
  InputIsFolder,
  InputNotRegular,   // a named pipe, a device or a socket
  InputNameNotUtf8,  // a name no file can be opened by
  InputNotReadable,  // no permission to read it
  InputNotAudio,     // ffmpeg cannot read it; Args[0]: its extension in upper case (may be empty)
  InputNoAudio,      // it holds no audio stream
  CueTrackTimes,     // Args: track number, problem kind, INDEX text, start ms, other ms
  DiskFull,
  OutputNotWritable,  // no permission to write into the output folder
  WriteError,         // Args: see FileStepReason
  NoAudio,            // the output is missing, empty or holds no audio
  NoProgress,         // ffmpeg ended with 0 without reporting any audio written
  DecodeErrors,
  ShortOutput,        // Args: decoded and expected length ("00:01:02.000")
  TagNotWritten,      // Args: see FileStepReason
  CannotPlaceOutput,  // Args: see FileStepReason
  EncoderMissing,     // this ffmpeg has no encoder for the output format
  FFmpegFailed,       // nothing is known but ffmpeg's exit code
  StartFailed,        // ffmpeg could not be started; Args[0]: the system's message
};

struct TJobReason {
  TReasonCode Code = TReasonCode::None;
  QStringList Args;
  // ffmpeg ran and ended with this exit code (0: it did not run, or ended with 0).
  quint32 ExitCode = 0;
  // The line of ffmpeg's output that tells the cause, as ffmpeg wrote it (without the
  // hidden temporary name); empty when there is none.
  QString Detail;
  // What could be decoded was kept under this file name (DecodeErrors, ShortOutput).
  QString KeptAs;

  TJobReason() = default;
  TJobReason(TReasonCode code, QStringList args = {}) : Code(code), Args(std::move(args)) {}
  // A reason that is a text of its own (shown as it is, in every language).
  static TJobReason Free(const QString &text) {
    return text.isEmpty() ? TJobReason() : TJobReason(TReasonCode::Text, {text});
  }
  bool isEmpty() const { return Code == TReasonCode::None; }
  bool operator==(const TJobReason &) const = default;
};
Q_DECLARE_METATYPE(TJobReason)

// The short reason for a row's status: "not a valid APE file", "the disk is full".
QString ReasonShortText(const TJobReason &reason, const TMainModuleStrings &texts);
// The whole reason for a tooltip and the error log: the short one, where a partial result
// went, ffmpeg's exit code (unless `withExitCode` is false) and ffmpeg's own line about the
// cause, one a line.
QString ReasonFullText(const TJobReason &reason, const TMainModuleStrings &texts,
                       bool withExitCode = true);
// The same in the texts in force now.
QString ReasonShortText(const TJobReason &reason);
QString ReasonFullText(const TJobReason &reason);

// Why `path` cannot be an input (it is gone, a folder, a pipe, a name that is not UTF-8);
// empty when it names a regular file. See InputFileProblem.
TJobReason InputReason(const QString &path);

// A step (WriteError, TagNotWritten, CannotPlaceOutput) that failed writing into `folder`
// with errno `error`: the short text names the step and the cause ("the tag could not be
// written: no space left on the device"). Args: the kind of cause (TFileCause) and the
// system's text of `error`.
TJobReason FileStepReason(TReasonCode step, int error, const QString &folder);

// Why a CUE track cannot be cut: track `no` and the sheet's problem with its times.
TJobReason CueTrackReason(const QString &no, const TCueTrackProblem &problem);

// Why ffmpeg failed, read from its console lines: the input (gone, unreadable, not audio,
// no audio stream), the output (a full disk, no permission, a write error), a missing
// encoder; FFmpegFailed when the lines tell nothing known. `input` and `tempOutput` tell
// which file a line names; ExitCode and Detail are filled.
TJobReason FailureFromConsole(const QStringList &lines, quint32 exitCode, const QString &input,
                              const QString &tempOutput);
