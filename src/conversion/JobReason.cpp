/*
 * Turns what went wrong with a job into a TJobReason, a code with string arguments, and turns that
 * into text only when someone asks for it. Reasons come from a look at the input path, a failed
 * file step, a bad CUE track or the lines ffmpeg printed. ReasonShortText and ReasonFullText then
 * word them in whichever string table they are given, so one stored reason can be shown in another
 * language later. The makers and the readers share the order of Args: a change on one side needs
 * the same change on the other.
 */
#include "conversion/JobReason.h"

#include <QFileInfo>

#include "conversion/OutputFiles.h"
#include "cue/CUEFiles.h"
#include "cue/CuePage.h"
#include "settings/FileList.h"
#include "ui/AppStrings.h"
#include "platform/Platform.h"
#include "ui/FormatLangStr.h"

namespace {

// Texts that are whole sentences elsewhere ("the file does not exist.") lose their final
// stop in a status.
QString WithoutStop(QString text) {
  text = text.trimmed();
  // One stop at most is removed, so a text ending in "..." keeps two of them.
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  return text;
}

// An index past the end gives an empty string, not a failure, so a reason built without arguments
// can still be worded; a number read from it is 0.
QString Arg(const TJobReason &r, int i) { return r.Args.value(i); }

// A step's text with the cause FileStepReason kept, in the texts `M`.
QString WithFileCause(const QString &step, const TJobReason &r, const TMainModuleStrings &M) {
  QString cause;
  // Argument 0 is the TFileCause as a decimal number. Only Other reads argument 1, which holds the
  // system's own error text as it was when the step failed and does not follow the language of
  // `M`.
  switch (static_cast<TFileCause>(Arg(r, 0).toInt())) {
    case TFileCause::None:
      break;
    case TFileCause::NoSpace:
      cause = M.CauseNoSpace;
      break;
    case TFileCause::ReadOnlyFolder:
      cause = M.CauseReadOnlyFolder;
      break;
    case TFileCause::Other:
      cause = Arg(r, 1);
      break;
  }
  return cause.isEmpty() ? step : step + QStringLiteral(": ") + cause;
}

// A line of ffmpeg that names `file` as the one something went wrong with: "<file>: <what>"
// (not "Input #0, ape, from '<file>':").
bool NamesFile(const QString &line, const QString &file) {
  // An empty name is ruled out first, since otherwise any line with ": " in it would match.
  return !file.isEmpty() && line.contains(file + QStringLiteral(": "));
}

}  // namespace

QString ReasonShortText(const TJobReason &r, const TMainModuleStrings &M) {
  switch (r.Code) {
    case TReasonCode::None:
      return {};
    case TReasonCode::Text:
    case TReasonCode::StartFailed:
      return WithoutStop(Arg(r, 0));
    case TReasonCode::InputNotFound:
      return WithoutStop(M.FileNotFound);
    case TReasonCode::InputIsFolder:
      return WithoutStop(M.FileIsFolder);
    case TReasonCode::InputNotRegular:
      return WithoutStop(M.FileNotRegular);
    case TReasonCode::InputNameNotUtf8:
      return WithoutStop(M.FileNameNotUtf8);
    case TReasonCode::InputNotReadable:
      return M.ReasonInputNotReadable;
    case TReasonCode::InputNotAudio:
      // The argument is the upper-case suffix of the input; a file without one gets the text that
      // names no format.
      return Arg(r, 0).isEmpty() ? M.ReasonInputNotAudioFile
                                 : FormatLangStr(M.ReasonInputNotAudio, Arg(r, 0));
    case TReasonCode::InputNoAudio:
      return M.ReasonInputNoAudio;
    case TReasonCode::CueTrackTimes: {
      // Rebuilds the problem that CueTrackReason flattened: track number, kind, index text, then
      // the two times in milliseconds.
      TCueTrackProblem p;
      p.Kind = static_cast<TCueProblemKind>(Arg(r, 1).toInt());
      p.IndexText = Arg(r, 2);
      p.Ms = Arg(r, 3).toLongLong();
      p.OtherMs = Arg(r, 4).toLongLong();
      return WithoutStop(CueTrackProblemText(Arg(r, 0), p, M));
    }
    case TReasonCode::DiskFull:
      return M.ReasonDiskFull;
    case TReasonCode::OutputNotWritable:
      return M.ReasonOutputNotWritable;
    case TReasonCode::WriteError:
      return WithFileCause(M.ReasonWriteError, r, M);
    case TReasonCode::NoAudio:
      return M.ReasonNoAudio;
    case TReasonCode::NoProgress:
      return M.ReasonNoAudioReported;
    case TReasonCode::DecodeErrors:
      return M.ReasonDecodeErrors;
    case TReasonCode::ShortOutput:
      return FormatLangStr(M.ReasonShortOutput, Arg(r, 0), Arg(r, 1));
    case TReasonCode::TagNotWritten:
      return WithFileCause(M.ReasonTagNotWritten, r, M);
    case TReasonCode::CannotPlaceOutput:
      return WithFileCause(M.ReasonCannotPlaceOutput, r, M);
    case TReasonCode::EncoderMissing:
      return M.ReasonEncoderMissing;
    case TReasonCode::FFmpegFailed:
      return FormatLangStr(M.ReasonFFmpegFailed, QString::number(r.ExitCode));
  }
  return {};
}

QString ReasonFullText(const TJobReason &r, const TMainModuleStrings &M, bool withExitCode) {
  if (r.isEmpty()) return {};
  QStringList lines{ReasonShortText(r, M)};
  if (!r.KeptAs.isEmpty())
    lines[0] = FormatLangStr(M.ReasonPartialKeptAs, lines[0], r.KeptAs);
  // The short text of FFmpegFailed already has the exit code in it, so the line is left out there.
  if (withExitCode && r.ExitCode != 0 && r.Code != TReasonCode::FFmpegFailed)
    lines.append(FormatLangStr(M.ReasonExitCode, QString::number(r.ExitCode)));
  if (!r.Detail.isEmpty()) lines.append(QStringLiteral("ffmpeg: ") + r.Detail);
  return lines.join(QLatin1Char('\n'));
}

QString ReasonShortText(const TJobReason &r) {
  return ReasonShortText(r, CurrentAppStrings().Main);
}

QString ReasonFullText(const TJobReason &r) { return ReasonFullText(r, CurrentAppStrings().Main); }

TJobReason InputReason(const QString &path) {
  // Tested before existence, so that such a name gets its own reason and not "not found".
  if (HasUndecodedBytes(path)) return TJobReason(TReasonCode::InputNameNotUtf8);
  const QFileInfo fi(path);
  if (path.isEmpty() || !fi.exists()) return TJobReason(TReasonCode::InputNotFound);
  if (fi.isDir()) return TJobReason(TReasonCode::InputIsFolder);
  // What exists but is neither a folder nor a regular file ends here, a named pipe or a device for
  // example.
  if (!fi.isFile()) return TJobReason(TReasonCode::InputNotRegular);
  return {};
}

TJobReason FileStepReason(TReasonCode step, int error, const QString &folder) {
  const TFileCause kind = FileErrorCauseKind(error, folder);
  if (kind == TFileCause::None) return TJobReason(step);
  // The kind is kept as a number and worded later by WithFileCause; the system text is stored only
  // for Other, which has no text of its own in the string table.
  return TJobReason(step, {QString::number(static_cast<int>(kind)),
                           kind == TFileCause::Other ? platform::SystemErrorText(error) : QString()});
}

TJobReason CueTrackReason(const QString &no, const TCueTrackProblem &p) {
  if (p.Kind == TCueProblemKind::None) return {};
  return TJobReason(TReasonCode::CueTrackTimes,
                    {no, QString::number(static_cast<int>(p.Kind)), p.IndexText,
                     QString::number(p.Ms), QString::number(p.OtherMs)});
}

TJobReason FailureFromConsole(const QStringList &lines, quint32 exitCode, const QString &input,
                              const QString &tempOutput) {
  TJobReason r(TReasonCode::FFmpegFailed);
  QString detail;
  // The first line that tells a known cause wins: ffmpeg names the cause before what
  // follows from it ("Conversion failed!").
  for (const QString &line : lines) {
    // The same words mean different things by the file they name: "Permission denied" on the input
    // gives InputNotReadable, on any other line OutputNotWritable. The full-disk test comes before
    // all of them, because such a line may also name the output and would end as a plain
    // WriteError.
    const bool inputLine = NamesFile(line, input);
    const bool outputLine = NamesFile(line, tempOutput);
    TReasonCode code = TReasonCode::None;
    if (line.contains(QLatin1String("No space left on device")) ||
        line.contains(QLatin1String("Disk quota exceeded")))
      code = TReasonCode::DiskFull;
    else if (inputLine && !outputLine && line.contains(QLatin1String("No such file or directory")))
      code = TReasonCode::InputNotFound;
    else if (inputLine && !outputLine && line.contains(QLatin1String("Permission denied")))
      code = TReasonCode::InputNotReadable;
    else if (inputLine && !outputLine &&
             line.contains(QLatin1String("Invalid data found when processing input")))
      code = TReasonCode::InputNotAudio;
    else if (line.contains(QLatin1String("Permission denied")) ||
             line.contains(QLatin1String("Read-only file system")))
      code = TReasonCode::OutputNotWritable;
    else if (line.contains(QLatin1String("does not contain any stream")) ||
             line.contains(QLatin1String("matches no streams")))
      code = TReasonCode::InputNoAudio;
    else if (line.contains(QLatin1String("Unknown encoder")) ||
             line.contains(QLatin1String("Encoder not found")) ||
             line.contains(QLatin1String("Automatic encoder selection failed")))
      code = TReasonCode::EncoderMissing;
    else if (outputLine || line.contains(QLatin1String("Error writing trailer")) ||
             line.contains(QLatin1String("Error closing file")) ||
             line.startsWith(QLatin1String("av_interleaved_write_frame():")))
      code = TReasonCode::WriteError;
    if (code == TReasonCode::None) continue;
    r = TJobReason(code);
    // For an input "a.ape" this stores "APE".
    if (code == TReasonCode::InputNotAudio) r.Args = {QFileInfo(input).suffix().toUpper()};
    detail = line.trimmed();
    break;
  }
  // Set after the loop because a match replaces `r` as a whole. With no match the code stays
  // FFmpegFailed and Detail is empty.
  r.ExitCode = exitCode;
  r.Detail = detail;
  return r;
}
