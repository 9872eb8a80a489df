#include "conversion/JobPlanner.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "conversion/OutputFiles.h"
#include "conversion/OutputFormats.h"
#include "cue/CUEFiles.h"
#include "cue/CueTrackModel.h"
#include "media/ProcessLoudnessReader.h"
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

TPlan PlanConversionJobs(const QList<TJobRow> &rows, const TPlanSettings &settings) {
  TPlan plan;
  const TEncoderControls &controls = settings.Controls;
  const bool cue = controls.IsCue;
  const TOutputFormat &format = OutputFormatAt(controls.OutputFormat);
  const QString ext = GetExt(controls, true);
  const TOutputNaming naming = AbsoluteNaming(settings.Naming, settings.StartDir);
  QSet<QString> claimed;  // final names of earlier rows
  const TNameTaken takenByEarlierRows = [&claimed](const QString &n) {
    return claimed.contains(n);
  };

  QHash<QString, int> albums;  // folder (empty for a sheet) -> album number
  QList<TSplitTrack> splits;   // tracks a lossless split may cut from a shared decode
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

    job.Exists = ApplyOverwritePolicy(output, job.Input, settings.Policy, takenByEarlierRows);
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
    const TSourceAudio source = settings.Sources.value(job.Input);
    ep.SourceSampleFormat = source.SampleFormat;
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
    job.AudioArgs = ep.ArgsAudio;
    // A stream in another container (-OUTFILE=x.wav) gets no tag.
    const bool tagged = format.Tags != TTagFormat::None && HasFormatExtension(format, output);
    job.Tag = !tagged ? TConversionJob::TTag::None
              : cue   ? TConversionJob::TTag::Cue
                      : TConversionJob::TTag::Ape;
    job.TagFormat = tagged ? format.Tags : TTagFormat::None;
    if (tagged && controls.ReplayGain != enc::rgOff) {
      // Measured as it is converted: the samples the encoder gets also go to the standard
      // output. Scripts and the command-line view show the conversion alone.
      job.Measure = true;
      job.Args += TProcessLoudnessReader::OutputArgs(
          ep.ArgsSampleOptions,
          TProcessLoudnessReader::PcmCodec(ep.AudioCodec, source.SampleFormat));
      if (controls.ReplayGain == enc::rgAlbum) {
        // An album: the tracks of the sheet, or the files of one folder.
        const QString key = cue ? QString() : QFileInfo(job.Input).absolutePath();
        if (!albums.contains(key)) albums.insert(key, static_cast<int>(albums.size()));
        job.Album = albums.value(key);
        job.AlbumName = cue ? job.Input : key;
      }
    }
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
    if (cue && format.Lossless && !job.Measure && row.CueExactStart) {
      // A track cut at exact frames whose output keeps the image's samples and rate.
      const TSourceAudio &src = settings.Sources.value(job.Input);
      const bool sameRate = ep.AudioSampling <= 0 || ep.AudioSampling == src.SampleRate;
      if (src.SampleRate > 0 && src.SampleRate % 75 == 0 && sameRate) {
        TSplitTrack t;
        t.Job = static_cast<int>(plan.Jobs.size()) - 1;
        t.StartFrames = FramesOf(*row.CueExactStart);
        t.Frames = row.CueExactDuration && !row.CueExactDuration->isEmpty()
                       ? FramesOf(*row.CueExactDuration)
                       : -1;
        t.Rate = src.SampleRate;
        splits.append(t);
      }
    }
  }
  GroupLosslessSplits(plan, splits, settings.Parallel);
  return plan;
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
  r.FailReason = InputFileProblem(input);
  return r;
}

QList<TJobRow> CueJobRows(const TCueTrackModel &tracks) {
  QList<TJobRow> rows;
  for (int i = 0; i < tracks.Count(); ++i) {
    const TCueTrack &t = tracks.Track(i);
    if (!t.Checked) continue;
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
    r.FailReason = t.Problem;
    if (r.FailReason.isEmpty()) r.FailReason = InputFileProblem(r.Input);
    rows.append(r);
  }
  return rows;
}
