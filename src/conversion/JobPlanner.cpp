#include "conversion/JobPlanner.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "conversion/OutputFiles.h"
#include "conversion/OutputFormats.h"
#include "cue/CUEFiles.h"
#include "cue/CueTrackModel.h"
#include "media/ProcessLoudnessReader.h"
#include "settings/FileList.h"
#include "tags/ID3v2Library.h"
#include "tags/TagTransfer.h"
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

// The 1/75-s frames of an exact CUE time text ("00:03:25.453333").
qint64 FramesOf(const QString &exactTime) {
  return static_cast<qint64>(std::llround(TimeStrToSeconds(exactTime) * 75.0));
}

// A track of a lossless CUE split: its job and its cut in frames (Frames -1: to the end).
struct TSplitTrack {
  int Job = -1;
  qint64 StartFrames = 0;
  qint64 Frames = -1;
  int Rate = 0;
};

// Consecutive tracks of one image become shares of about equal length, one child each; a
// share of a single track keeps its own child, so nothing changes for it.
void GroupLosslessSplits(TPlan &plan, const QList<TSplitTrack> &tracks, int parallel) {
  int group = 0;
  qsizetype i = 0;
  while (i < tracks.size()) {
    // A run of tracks of consecutive jobs with the same input, rate and known lengths but
    // perhaps the last.
    qsizetype end = i + 1;
    auto sameRun = [&](qsizetype k) {
      const TSplitTrack &a = tracks.at(k - 1), &b = tracks.at(k);
      return b.Job == a.Job + 1 && a.Frames >= 0 && b.Rate == a.Rate &&
             plan.Jobs.at(b.Job).Input == plan.Jobs.at(a.Job).Input;
    };
    while (end < tracks.size() && sameRun(end)) ++end;
    const qsizetype count = end - i;
    qint64 known = 0;
    for (qsizetype k = i; k < end; ++k) known += std::max<qint64>(0, tracks.at(k).Frames);
    const qint64 average = known / std::max<qsizetype>(1, count);
    auto lengthOf = [&](qsizetype k) {
      return tracks.at(k).Frames >= 0 ? tracks.at(k).Frames : average;
    };
    const qint64 total = known + (tracks.at(end - 1).Frames < 0 ? average : 0);
    const int shares = static_cast<int>(std::clamp<qsizetype>(parallel, 1, count));
    qsizetype first = i;
    qint64 sum = 0;
    for (int share = 0; share < shares && first < end; ++share) {
      // Up to the share's part of the total; every later share keeps at least one track.
      qsizetype last = first;
      sum += lengthOf(last);
      const qint64 goal = total * (share + 1) / shares;
      while (last + 1 < end && (end - (last + 1)) > (shares - share - 1) && sum < goal)
        sum += lengthOf(++last);
      if (share == shares - 1)
        while (last + 1 < end) sum += lengthOf(++last);
      if (last > first) {
        const int rate = tracks.at(first).Rate;
        const qint64 perFrame = rate / 75;
        qint64 shareStart = tracks.at(first).StartFrames;
        for (qsizetype k = first; k <= last; ++k)
          shareStart = std::min(shareStart, tracks.at(k).StartFrames);
        TConversionJob &lead = plan.Jobs[tracks.at(first).Job];
        QStringList graph, outputs;
        const qsizetype n = last - first + 1;
        const QString source = QStringLiteral("[0:a:0]");
        if (n > 1) {
          QString split = source + QStringLiteral("asplit=%1").arg(n);
          for (qsizetype k = 0; k < n; ++k) split += QStringLiteral("[s%1]").arg(k);
          graph << split;
        }
        for (qsizetype k = first; k <= last; ++k) {
          const TSplitTrack &t = tracks.at(k);
          TConversionJob &job = plan.Jobs[t.Job];
          const qint64 from = (t.StartFrames - shareStart) * perFrame;
          // Timestamps count samples from the share's start (the seek cuts there exactly),
          // so a frame the decoder drops shortens its own track only.
          QString trim = QStringLiteral("atrim=start_pts=%1").arg(from);
          if (t.Frames >= 0) trim += QStringLiteral(":end_pts=%1").arg(from + t.Frames * perFrame);
          graph << (n > 1 ? QStringLiteral("[s%1]").arg(k - first) : source) + trim +
                       QStringLiteral(",asetpts=PTS-STARTPTS[o%1]").arg(k - first);
          outputs << QStringLiteral("-map") << QStringLiteral("[o%1]").arg(k - first)
                  << job.AudioArgs << job.TempOutput;
          job.Group = group;
          job.GroupOffsetMs = (t.StartFrames - shareStart) * 1000 / 75;
          job.ExpectedSamples = t.Frames >= 0 ? t.Frames * perFrame : -1;
          job.GroupRate = rate;
        }
        lead.GroupArgs = QStringList{QStringLiteral("-y"),
                                     QStringLiteral("-ss"),
                                     FramesToTimeStrUs(shareStart),
                                     QStringLiteral("-i"),
                                     lead.Input,
                                     QStringLiteral("-filter_complex"),
                                     graph.join(QLatin1Char(';'))} +
                         outputs;
        ++group;
      }
      first = last + 1;
    }
    i = end;
  }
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

namespace {

// Arguments that are the same for many jobs (the encoder's) are kept once: the jobs' lists
// share them, so a long list costs little memory.
class TSharedTexts {
 public:
  void Share(QStringList &list) {
    for (QString &t : list) Share(t);
  }
  void Share(QString &text) {
    if (text.isEmpty() || text.size() > 64) return;
    const auto it = fTexts.constFind(text);
    if (it != fTexts.cend())
      text = *it;
    else
      fTexts.insert(text);
  }

 private:
  QSet<QString> fTexts;
};

}  // namespace

QString SettingsFingerprint(const QStringList &args, const QString &formatName,
                            TConversionJob::TTag tag, int replayGain) {
  // What is hashed, one item a line; a new item that changes the output's bytes (a tag
  // setting, a loudness mode) goes here, so older outputs are made again. Without ReplayGain
  // the text is what it was before there was any, so those outputs stay up to date.
  QByteArray text = "velmora-settings 1\nformat " + formatName.toUtf8() + "\ntag " +
                    QByteArray::number(static_cast<int>(tag)) + '\n';
  if (replayGain != enc::rgOff) text += "replaygain " + QByteArray::number(replayGain) + '\n';
  for (qsizetype i = 0; i + 1 < args.size(); ++i) {  // the last argument is the output
    const bool input = i > 0 && args.at(i - 1) == QLatin1String("-i");
    text += (input ? QByteArray("<input>") : args.at(i).toUtf8()) + '\n';
  }
  return QString::fromLatin1(
      QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(16));
}

bool OutputUpToDate(const QString &output, const QString &input, const QString &sheet,
                    const QString &fingerprint) {
  const QFileInfo out(output);
  if (!out.isFile()) return false;
  const QDateTime made = out.lastModified();
  if (!(made > QFileInfo(input).lastModified())) return false;
  if (!sheet.isEmpty() && sheet != input && !(made > QFileInfo(sheet).lastModified())) return false;
  if (fingerprint.isEmpty()) return true;
  QString stored;
  return ReadSettingsFingerprint(output, stored) && stored == fingerprint;
}

TPlan PlanConversionJobs(const QList<TJobRow> &rows, const TPlanSettings &settings) {
  TRunPart part;
  part.Rows = rows;
  part.Cue = settings.Controls.IsCue;
  part.CueCover = settings.CueCover;
  return PlanConversionJobs(QList<TRunPart>{part}, settings);
}

TPlan PlanConversionJobs(const QList<TRunPart> &parts, const TPlanSettings &settings) {
  TPlan plan;
  const TOutputFormat &format = OutputFormatAt(settings.Controls.OutputFormat);
  const QString ext = GetExt(settings.Controls, true);
  const TOutputNaming naming = AbsoluteNaming(settings.Naming, settings.StartDir);
  const bool update = settings.Policy == TOverwriteParams::opUpdate;
  // Under "Update" an output that is not up to date is made again and replaces the old one.
  const TOverwriteParams policy = update ? TOverwriteParams::opOverwrite : settings.Policy;
  const bool sliced = settings.SliceCount > 1;
  QSet<QString> claimed;  // final names of earlier rows
  const TNameTaken takenByEarlierRows = [&claimed](const QString &n) {
    return claimed.contains(n);
  };
  // A run decides a name that only an earlier row planned when the row is released, against
  // what the rows before it really made. A script cannot wait for that, slices must name
  // their outputs alike whichever slices run, and a plan shows the names a run makes when
  // nothing fails: for them a planned name counts as taken.
  const TNameTaken taken = settings.ForScript || sliced ? takenByEarlierRows : TNameTaken();
  TRenameCounters renameCounters;
  QHash<QString, int> folderUnits;  // album numbers of the file-list folders
  int units = 0;
  TSharedTexts shared;

  qsizetype rows = 0;
  for (const TRunPart &part : parts) rows += part.Rows.size();
  plan.Jobs.reserve(sliced ? rows / settings.SliceCount + 64 : rows);

  QHash<QString, int> albums;  // folder (empty for a sheet) -> album number
  QList<TSplitTrack> splits;   // tracks a lossless split may cut from a shared decode
  int counter = 0;
  for (qsizetype p = 0; p < parts.size() && !plan.SettingsError; ++p) {
    const TRunPart &part = parts.at(p);
    TPlanPart info;
    info.Cue = part.Cue;
    info.SheetFile = part.SheetFile;
    info.DiscTitle = part.DiscTitle;
    info.CueCover = part.CueCover;
    const bool cue = part.Cue;
    TEncoderControls controls = settings.Controls;
    controls.IsCue = cue;
    const int sheetUnit = cue && !part.Rows.isEmpty() ? units++ : -1;
    if (cue) info.InSlice = !sliced || sheetUnit % settings.SliceCount == settings.SliceIndex - 1;

    for (const TJobRow &row : part.Rows) {
      ++counter;
      TConversionJob job;
      job.RowIndex = row.RowIndex;
      job.No = counter;
      job.Index = plan.TotalJobs++;
      job.Part = static_cast<int>(p);
      if (cue) {
        job.Unit = sheetUnit;
      } else {
        auto it = folderUnits.find(row.InputDir);
        if (it == folderUnits.end()) it = folderUnits.insert(row.InputDir, units++);
        job.Unit = it.value();
      }
      const bool inSlice = !sliced || job.Unit % settings.SliceCount == settings.SliceIndex - 1;
      job.Input = AbsolutePathFrom(row.Input, settings.StartDir);
      job.Policy = policy;
      job.Track = row.CueTrack;

      const TOutputPlan out = PlanOutputFile(naming, job.Input, row.InputDir, ext);
      QString output =
          cue ? GetCueOutFileName(row.CueName, settings.CueMask, ext, out.CueFolder) : out.FileName;
      output = AbsolutePathFrom(output, settings.StartDir);
      plan.LastOutput = output;
      info.LastOutput = output;
      job.PlannedOutput = output;

      if (!row.FailReason.isEmpty()) {
        job.Output = output;
        job.FailReason = row.FailReason;
        if (inSlice) plan.Jobs.append(job);
        continue;
      }

      // Named by an earlier row of this run: then it is not an old output of this one.
      const bool earlier = claimed.contains(output);
      job.Exists =
          ApplyOverwritePolicy(output, job.Input, policy, taken, taken ? &renameCounters : nullptr);
      job.Output = output;
      if (job.Skipped()) {
        job.Exists = TOutputExists::Skipped;
        if (inSlice) plan.Jobs.append(job);
        continue;
      }
      if (!inSlice) {
        // Another slice makes it; its name counts as taken here as it does there.
        claimed.insert(output);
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
      // FLAC keeps the source's bit depth; the loudness is measured on the samples its encoder
      // gets.
      const TSourceAudio source = settings.Sources.value(job.Input);
      ep.SourceSampleFormat = source.SampleFormat;
      QStringList errors;
      BuildConversionParams(c, ep, &errors);
      if (ep.ParamsAudio == ParamsErrorMarker()) {
        plan.SettingsError = true;
        plan.ErrorRowIndex = row.RowIndex;
        plan.ErrorNo = counter;
        plan.ErrorJobIndex = job.Index;
        plan.ErrorInput = job.Input;
        plan.SettingsErrorText = errors.join(QLatin1Char(' '));
        break;
      }
      claimed.insert(output);

      job.TempOutput = TempOutputName(output, settings.RunId, counter);
      job.Args = ep.Args_OnePass;
      shared.Share(job.Args);
      job.Args.last() = job.TempOutput;
      job.ParamsAudio = ep.ParamsAudio;
      shared.Share(job.ParamsAudio);
      job.AudioArgs = ep.ArgsAudio;
      shared.Share(job.AudioArgs);
      // A stream in another container (-OUTFILE=x.wav) gets no tag.
      const bool tagged = format.Tags != TTagFormat::None && HasFormatExtension(format, output);
      job.Tag = !tagged ? TConversionJob::TTag::None
                : cue   ? TConversionJob::TTag::Cue
                        : TConversionJob::TTag::Ape;
      job.TagFormat = tagged ? format.Tags : TTagFormat::None;
      const int replayGain = tagged ? controls.ReplayGain : enc::rgOff;
      if (replayGain != enc::rgOff) {
        // Measured as it is converted: the samples the encoder gets also go to the standard
        // output. Scripts, plans and the command-line view show the conversion alone.
        job.Measure = true;
        job.MeasureArgs = TProcessLoudnessReader::OutputArgs(
            ep.ArgsSampleOptions,
            TProcessLoudnessReader::PcmCodec(ep.AudioCodec, source.SampleFormat));
        shared.Share(job.MeasureArgs);
        if (replayGain == enc::rgAlbum) {
          // An album: the tracks of the sheet, or the files of one folder.
          const QString key =
              cue ? QStringLiteral("\n%1").arg(p) : QFileInfo(job.Input).absolutePath();
          if (!albums.contains(key)) albums.insert(key, static_cast<int>(albums.size()));
          job.Album = albums.value(key);
          job.AlbumName = cue ? job.Input : key;
        }
      }
      // The settings alone, without what the look at the source added (a FLAC output's sample
      // format follows from the source, which is the same for an up-to-date output): a plan
      // and an "Update" run decide without starting ffmpeg for it.
      QStringList settingsArgs = ep.Args_OnePass;
      if (!ep.SourceSampleFormat.isEmpty()) {
        TEncodingParams bare = ep;
        bare.SourceSampleFormat.clear();
        BuildConversionParams(c, bare);
        settingsArgs = bare.Args_OnePass;
      }
      job.Fingerprint = SettingsFingerprint(settingsArgs, format.Name, job.Tag, replayGain);
      job.CueTags = row.CueTags;
      if (cue) job.CoverFile = part.CueCover;
      job.AddToPlaylist = cue && format.Playlist;
      job.SamplesAltered = ep.AudioVolume != 100;
      if (cue && row.CueCutStartFrames >= 0) {
        job.CutStartFrames = row.CueCutStartFrames;
        job.CutEndFrames = row.CueCutEndFrames;
      }

      if (cue) {
        job.CutStart = c.CueExactStart.value_or(SubItem(row.CueSubItems, 2));
        job.CutLength = c.CueExactDuration.value_or(SubItem(row.CueSubItems, 4));
        job.StartMs = std::max<qint64>(0, CueTimeMs(SubItem(row.CueSubItems, 2)));
        const QString duration = SubItem(row.CueSubItems, 4);
        if (!duration.isEmpty()) {
          job.DurationMs = CueTimeMs(duration);
          job.ProgressSeconds = RoundHalfEven(StrToFloatAnySep(TimeStrToSecStr(duration), -1));
        }
      } else {
        // The range alone: the builder sets DurationMs from a probed length too.
        TEncodingParams range;
        GetAdditionalParamsStr(c, range);
        job.StartMs = std::max(0, range.StartOffsetMs);
        job.DurationMs = range.DurationMs;
        if (range.DurationMs >= 0) job.ProgressSeconds = range.DurationMs / 1000;
      }

      // "Update": an output that is newer than its source and was made with these settings
      // stays; the tag keeps them for formats that have one.
      if (update && job.Exists == TOutputExists::Overwritten && !earlier &&
          output == job.PlannedOutput &&
          OutputUpToDate(output, job.Input, part.SheetFile,
                         job.Tag == TConversionJob::TTag::None ? QString() : job.Fingerprint)) {
        job.Exists = TOutputExists::Skipped;
        job.UpToDate = true;  // the name stays taken: it is this row's output
      }
      plan.Jobs.append(std::move(job));
      if (cue && format.Lossless && !plan.Jobs.last().Measure && !plan.Jobs.last().Skipped() &&
          row.CueExactStart) {
        // A track cut at exact frames whose output keeps the image's samples and rate.
        const bool sameRate = ep.AudioSampling <= 0 || ep.AudioSampling == source.SampleRate;
        if (source.SampleRate > 0 && source.SampleRate % 75 == 0 && sameRate) {
          TSplitTrack t;
          t.Job = static_cast<int>(plan.Jobs.size()) - 1;
          t.StartFrames = FramesOf(*row.CueExactStart);
          t.Frames = row.CueExactDuration && !row.CueExactDuration->isEmpty()
                         ? FramesOf(*row.CueExactDuration)
                         : -1;
          t.Rate = source.SampleRate;
          splits.append(t);
        }
      }
    }
    plan.Parts.append(info);
  }
  GroupLosslessSplits(plan, splits, settings.Parallel);
  return plan;
}

QList<TOutputMark> MarkOutputs(const QList<TJobRow> &rows, const TPlanSettings &settings) {
  const bool cue = settings.Controls.IsCue;
  const QString ext = GetExt(settings.Controls, true);
  const TOutputNaming naming = AbsoluteNaming(settings.Naming, settings.StartDir);
  QSet<QString> claimed;  // as in the plan: a name an earlier row takes counts as taken
  const TNameTaken takenByEarlierRows = [&claimed](const QString &n) {
    return claimed.contains(n);
  };
  QList<TOutputMark> checks;
  for (const TJobRow &row : rows) {
    TOutputMark c;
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
    lines.append(ScriptCommandLine(job.ScriptArgs()));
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
    r.CueTrack = t.SheetNo;
    r.CueExactStart = t.ExactStart();
    r.CueExactDuration = t.ExactDuration();
    if (t.CutIsExact()) {
      r.CueCutStartFrames = t.CutStartFrames;
      r.CueCutEndFrames = t.CutEndFrames;
    }
    // A track whose sheet gives it unusable times, and an input that is gone, a folder or a
    // named pipe, fail with the reason and no ffmpeg run.
    r.FailReason = CueTrackReason(QString::number(t.SheetNo), t.Problem);
    if (r.FailReason.isEmpty()) r.FailReason = InputReason(r.Input);
    rows.append(r);
  }
  return rows;
}

QStringList TConversionJob::ScriptArgs() const {
  QStringList args = Args;
  if (!args.isEmpty()) args.last() = Output;
  return args;
}
