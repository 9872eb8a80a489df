#include "conversion/JobPlanner.h"

#include <QSet>
#include <cmath>

#include "conversion/OutputFiles.h"
#include "conversion/OutputFormats.h"
#include "cue/CueTrackModel.h"
#include "settings/FileList.h"
#include "util/KW_Strings.h"
#include "util/TimeStrings.h"

namespace {

QString SubItem(const QStringList &items, int i) {
  return i >= 0 && i < items.size() ? items.at(i) : QString();
}

// The milliseconds of a CUE row's time text ("00:03:25.453"); -1 when it is no time.
qint64 CueTimeMs(const QString &text) {
  const double secs = StrToFloatAnySep(TimeStrToSecStr(text), -1);
  return secs < 0 ? -1 : static_cast<qint64>(std::llround(secs * 1000.0));
}

}  // namespace

TOutputNaming AbsoluteNaming(const TOutputNaming &naming, const QString &startDir) {
  TOutputNaming n = naming;
  n.OutDir = AbsolutePathFrom(n.OutDir, startDir);
  n.edOutDir = AbsolutePathFrom(n.edOutDir, startDir);
  // A bare -OUTFILE= name goes into the output folder or beside the input.
  if (n.OutFile.contains(QLatin1Char('/'))) n.OutFile = AbsolutePathFrom(n.OutFile, startDir);
  return n;
}

bool OutputFolderNeeded(const TOutputNaming &n, QString &folder, bool *commandLine) {
  if (commandLine) *commandLine = false;
  folder.clear();
  if (n.bAutoConvert && !n.OutFile.isEmpty()) return false;
  if (n.bAutoConvert && !n.OutDir.isEmpty()) {
    if (commandLine) *commandLine = true;
    folder = n.OutDir;
    return true;
  }
  if (n.bOutDirIsInDir) return false;
  folder = n.edOutDir;
  return true;
}

TPlan PlanConversionJobs(const QList<TJobRow> &rows, const TPlanSettings &settings) {
  TPlan plan;
  const TEncoderControls &controls = settings.Controls;
  const bool cue = controls.IsCue;
  const TOutputFormat &format = OutputFormatAt(controls.OutputFormat);
  const QString ext = GetExt(controls, true);
  const TOutputNaming naming = AbsoluteNaming(settings.Naming, settings.StartDir);
  QSet<QString> claimed;  // final names of earlier rows (scripts only)
  const TNameTaken takenByEarlierRows = [&claimed](const QString &n) {
    return claimed.contains(n);
  };
  const TNameTaken taken = settings.ForScript ? takenByEarlierRows : TNameTaken();

  int counter = 0;
  for (const TJobRow &row : rows) {
    ++counter;
    TConversionJob job;
    job.RowIndex = row.RowIndex;
    job.No = counter;
    job.Input = AbsolutePathFrom(row.Input, settings.StartDir);
    job.Policy = settings.Policy;

    const TOutputPlan out = PlanOutputFile(naming, job.Input, row.InputDir, ext);
    QString output =
        cue ? GetCueOutFileName(row.CueName, settings.CueMask, ext, out.CueFolder) : out.FileName;
    output = AbsolutePathFrom(output, settings.StartDir);
    plan.LastOutput = output;
    job.PlannedOutput = output;

    if (!row.FailReason.isEmpty()) {
      job.Output = output;
      job.FailReason = row.FailReason;
      plan.Jobs.append(job);
      continue;
    }

    job.Exists = ApplyOverwritePolicy(output, job.Input, settings.Policy, taken);
    job.Output = output;
    if (job.Skipped()) {
      job.Exists = TOutputExists::Skipped;
      plan.Jobs.append(job);
      continue;
    }

    TEncoderControls c = controls;
    TEncodingParams ep;
    if (cue) {
      c.CueRowCaption = row.CueCaption;
      c.CueSubItems = row.CueSubItems;
      c.CueExactStart = row.CueExactStart;
      c.CueExactDuration = row.CueExactDuration;
      ep.li = &row;  // only "a row is given" is read
    }
    ep.fIn = job.Input;
    ep.fOut = output;
    GetEncodingParams(c, ep);
    if (ep.ParamsAudio == ParamsErrorMarker()) {
      plan.SettingsError = true;
      plan.ErrorRowIndex = row.RowIndex;
      plan.ErrorNo = counter;
      break;
    }
    claimed.insert(output);

    job.TempOutput = TempOutputName(output, settings.RunId, counter);
    job.ScriptArgs = ep.Args_OnePass;
    job.Args = ep.Args_OnePass;
    job.Args.last() = job.TempOutput;
    job.CommandText = ep.Params_OnePass;
    job.ParamsAudio = ep.ParamsAudio;
    // An MP3 stream in another container (-OUTFILE=x.wav) gets no ID3 tag.
    const bool tagged = format.Tags == TTagWriter::ID3v2 && HasFormatExtension(format, output);
    job.Tag = !tagged ? TConversionJob::TTag::None
              : cue   ? TConversionJob::TTag::Cue
                      : TConversionJob::TTag::Ape;
    job.CueTags = row.CueTags;
    if (cue) job.CoverFile = settings.CueCover;
    job.AddToPlaylist = cue && format.Playlist;

    if (cue) {
      job.StartMs = std::max<qint64>(0, CueTimeMs(SubItem(row.CueSubItems, 2)));
      const QString duration = SubItem(row.CueSubItems, 4);
      if (!duration.isEmpty()) {
        job.DurationMs = CueTimeMs(duration);
        job.ProgressSeconds = RoundHalfEven(StrToFloatAnySep(TimeStrToSecStr(duration), -1));
      }
    } else {
      // The range alone; GetEncodingParams fills DurationMs from an earlier probe too.
      TEncodingParams range;
      GetAdditionalParamsStr(c, range);
      job.StartMs = std::max(0, range.StartOffsetMs);
      job.DurationMs = range.DurationMs;
      if (range.DurationMs >= 0) job.ProgressSeconds = range.DurationMs / 1000;
    }
    plan.Jobs.append(job);
  }
  return plan;
}

QList<TOutputCheck> CheckOutputs(const QList<TJobRow> &rows, const TPlanSettings &settings) {
  const bool cue = settings.Controls.IsCue;
  const QString ext = GetExt(settings.Controls, true);
  const TOutputNaming naming = AbsoluteNaming(settings.Naming, settings.StartDir);
  QSet<QString> claimed;  // as in the plan: a name an earlier row takes counts as taken
  const TNameTaken takenByEarlierRows = [&claimed](const QString &n) {
    return claimed.contains(n);
  };
  QList<TOutputCheck> checks;
  for (const TJobRow &row : rows) {
    TOutputCheck c;
    const QString input = AbsolutePathFrom(row.Input, settings.StartDir);
    const TOutputPlan out = PlanOutputFile(naming, input, row.InputDir, ext);
    QString output =
        cue ? GetCueOutFileName(row.CueName, settings.CueMask, ext, out.CueFolder) : out.FileName;
    c.Planned = c.Final = AbsolutePathFrom(output, settings.StartDir);
    if (row.FailReason.isEmpty()) {
      c.Exists = ApplyOverwritePolicy(c.Final, input, settings.Policy, takenByEarlierRows);
      if (c.Exists != TOutputExists::Skipped) claimed.insert(c.Final);
    }
    checks.append(c);
  }
  return checks;
}

QStringList ScriptLines(const TPlan &plan, const QString &ffmpegPath) {
  QStringList lines = ScriptHeaderLines(ffmpegPath);
  for (const TConversionJob &job : plan.Jobs) {
    if (job.Skipped() || !job.FailReason.isEmpty()) continue;
    lines.append(ScriptRowCommentLine(job.No));
    lines.append(ScriptCommandLine(job.ScriptArgs));
  }
  lines.append(ScriptFooterLines());
  return lines;
}

TJobRow FileJobRow(int rowIndex, const QString &input, const QString &inputDir) {
  TJobRow r;
  r.RowIndex = rowIndex;
  r.Input = input;
  r.InputDir = inputDir;
  // An input that is gone, a folder or a named pipe (which would block ffmpeg for ever) fails
  // with the reason and no ffmpeg run.
  r.FailReason = InputReason(input);
  return r;
}

QList<TJobRow> CueJobRows(const TCueTrackModel &tracks, bool checkedOnly) {
  QList<TJobRow> rows;
  for (int i = 0; i < tracks.Count(); ++i) {
    const TCueTrack &t = tracks.Track(i);
    if (checkedOnly && !t.Checked) continue;
    TJobRow r;
    r.RowIndex = i;
    r.Input = t.AudioFile;
    r.CueCaption = t.No;
    r.CueSubItems = {t.Title, t.Performer, t.Start, t.End, t.Duration, t.AudioFile};
    r.CueName = tracks.NameInfo(i);
    r.CueTags = tracks.TagTexts(i);
    r.CueExactStart = t.ExactStart();
    r.CueExactDuration = t.ExactDuration();
    // A track whose sheet gives it unusable times, and an input that is gone, a folder or a
    // named pipe, fail with the reason and no ffmpeg run.
    r.FailReason = CueTrackReason(QString::number(t.SheetNo), t.Problem);
    if (r.FailReason.isEmpty()) r.FailReason = InputReason(r.Input);
    rows.append(r);
  }
  return rows;
}
