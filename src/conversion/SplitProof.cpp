/*
 * Checks split tracks against checksums of the stretches they were cut from. Start reads the rip
 * log, plans one decode per input file and runs these one after another, while OutputWritten
 * collects what each output says of itself and has it decoded where that is not enough. The
 * changed signal tells the owner that CanJudge may answer differently; Judge then compares both
 * sides. Disc findings leave as notes from CheckDisc and from the AccurateRip answer. The work
 * continues in signal handlers, so members must be in order before a signal goes out.
 */
#include "conversion/SplitProof.h"

#include <QFileInfo>
#include <QHash>
#include <cstdlib>

#include "cue/CueRanges.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "util/Fetcher.h"

namespace {

// Jobs and sheet may spell the same file differently; absolute paths let PlanDecodes recognise it
// and decode it once.
QString Absolute(const QString &file) { return QFileInfo(file).absoluteFilePath(); }

TOutputVerdict Outcome(TOutputVerdict::TKind kind, const QString &reason = {}) {
  return {kind, reason};
}

// Problems tied to one track carry its number in the text; None gives an empty text.
QString LayoutProblemText(const TDiscLayoutError &e) {
  const TMainModuleStrings &M = CurrentAppStrings().Main;
  switch (e.Problem) {
    case TDiscLayoutProblem::SeveralFiles:
      return M.DiscSeveralFiles;
    case TDiscLayoutProblem::NoIndex01:
      return FormatLangStr(M.DiscNoIndex01, QString::number(e.TrackNo));
    case TDiscLayoutProblem::Backwards:
      return FormatLangStr(M.DiscBackwards, QString::number(e.TrackNo));
    case TDiscLayoutProblem::DataTrack:
      return FormatLangStr(M.DiscDataTrack, QString::number(e.TrackNo));
    case TDiscLayoutProblem::PartFrame:
      return M.DiscPartFrame;
    case TDiscLayoutProblem::None:
      break;
  }
  return {};
}

QString LogVerdictText(TLogVerdict v) {
  const TMainModuleStrings &M = CurrentAppStrings().Main;
  switch (v) {
    case TLogVerdict::Matches:
      return M.LogMatches;
    case TLogVerdict::Differs:
      return M.LogDiffers;
    case TLogVerdict::NotInLog:
      return M.LogNotInLog;
  }
  return {};
}

QString ArVerdictText(const TArTrackVerdict &v) {
  const TMainModuleStrings &M = CurrentAppStrings().Main;
  switch (v.Verdict) {
    case TArVerdict::Accurate:
      return FormatLangStr(M.ArAccurate, QString::number(v.Confidence));
    case TArVerdict::NotInDatabase:
      return M.ArNotInDatabase;
    case TArVerdict::Differs:
      return M.ArDiffers;
    case TArVerdict::NotChecked:
      break;
  }
  return {};
}

}  // namespace

// A stretch of 441000 samples at 44100 Hz is expected as 480000 at 48000 Hz, give or take 2. Equal
// rates, or a rate of zero or less, return the count unchanged. At 44100 Hz a CD frame is exactly
// 588 samples, so the tolerance is 0; 32000 does not divide by 75, so there it is 1.
qint64 ExpectedSamplesAt(qint64 samples, int decodedRate, int outputRate, int *tolerance) {
  if (decodedRate <= 0 || outputRate <= 0 || decodedRate == outputRate) {
    // The cut lands on a sample exactly when a CD frame is a whole number of samples.
    if (tolerance) *tolerance = decodedRate % 75 == 0 ? 0 : 1;
    return samples;
  }
  // Converted to another rate: the resampler rounds at both ends.
  if (tolerance) *tolerance = 2;
  return qRound64(double(samples) * outputRate / decodedRate);
}

// One decode: a file read once by one ffmpeg, with the stretches of the jobs cut from it
// and, for the sheet's image, the disc's tracks in the layouts of AccurateRip and the log.
struct TSplitProof::TDecode {
  // Absolute path, and the key by which PlanDecodes finds an existing decode of the same file.
  QString File;
  QList<TPcmRange> Ranges;    // at 44 100 Hz
  // Also tells DecodeOf which decode a job belongs to; a job is entered in at most one.
  QHash<int, int> JobRanges;  // job -> index into Ranges
  bool Disc = false;
  // TocFirst and GapsFirst are positions in Ranges where a run of Tracks entries begins. With 10
  // job ranges and 12 tracks, TocFirst is 10 and GapsFirst, if used, is 22.
  int TocFirst = -1;   // the disc's tracks as AccurateRip lays them out
  int GapsFirst = -1;  // as the rip log's gap handling does (-1: the same as TocFirst)
  int Tracks = 0;
  bool Ended = false;
  // Filled when the decode ends; until then the live figures come from fRunning.
  TPcmDecodeResult Result;
  int JobRangesComplete = 0;  // while it runs: the jobs' ranges it has passed
};

// What is known of one job's output.
struct TSplitProof::TOutput {
  bool Written = false;
  // Set after a failed read or decode as well, so that a broken output gets a verdict instead of
  // being waited for.
  bool Ready = false;  // everything needed for the verdict is known
  TAudioFileKind Kind = TAudioFileKind::Unknown;
  TWavFacts Wav;
  TFlacFacts Flac;
  bool HasMp3Facts = false;
  TMp3Facts Mp3;
  bool NeedsDecode = false;
  TPcmDecodeResult Decode;  // of the output itself, where it does not carry its proof
  QString Error;            // it could not be read
};

TSplitProof::TSplitProof(const TOptions &options, const QList<TConversionJob> &jobs,
                         const TCUE &sheet, const QString &sheetFile, const QList<TRow> &rows,
                         QObject *parent)
    : TOutputCheck(parent),
      fOptions(options),
      fJobs(jobs),
      fSheet(sheet),
      fSheetFile(sheetFile),
      fRows(rows) {
  fSheet.Probe = nullptr;
  // One entry per job, skipped ones included, so that a job number indexes fJobs and fOutputs
  // alike.
  for (int i = 0; i < fJobs.size(); ++i) fOutputs.push_back(std::make_unique<TOutput>());
}

// Defined here because the unique_ptr members need the complete TDecode and TOutput, which the
// header only declares.
TSplitProof::~TSplitProof() = default;

// Connect the signals before calling this: notes can be sent from here, and with nothing to decode
// finished is sent before it returns.
void TSplitProof::Start() {
  const TMainModuleStrings &M = CurrentAppStrings().Main;
  if (fOptions.RipLog && !fSheetFile.isEmpty()) {
    fLogFile = FindRipLog(fSheetFile);
    if (!fLogFile.isEmpty()) {
      TRipLog log;
      // Any failure leaves fLog empty and costs only a note; the tracks are still proved against
      // the image.
      switch (ReadRipLogFile(fLogFile, log)) {
        case TRipLogFileError::None:
          fLog = log;
          break;
        case TRipLogFileError::CannotRead:
          Q_EMIT note(FormatLangStr(M.LogNotRead, fLogFile, M.LogCannotRead));
          break;
        case TRipLogFileError::TooLarge:
          Q_EMIT note(FormatLangStr(M.LogNotRead, fLogFile, M.LogTooLarge));
          break;
        case TRipLogFileError::NotALog:
          Q_EMIT note(FormatLangStr(M.LogNotRead, fLogFile, M.LogNotALog));
          break;
      }
    }
  }
  // The log must have been read by now, since PlanDecodes takes from it whether the disc is
  // checked and which gap layout to add.
  PlanDecodes();
  StartNextDecode();
  EndIfDone();
}

void TSplitProof::PlanDecodes() {
  // A linear search is enough for a few files. The entries are held by pointer, so a returned
  // reference stays valid when the vector grows.
  auto decodeOf = [this](const QString &file) -> TDecode & {
    for (auto &d : fDecodes)
      if (d->File == file) return *d;
    fDecodes.push_back(std::make_unique<TDecode>());
    fDecodes.back()->File = file;
    return *fDecodes.back();
  };
  for (int i = 0; i < fJobs.size(); ++i) {
    const TConversionJob &job = fJobs.at(i);
    // Skipped or failed jobs and jobs without a cut from the sheet get no range. DecodeOf then
    // returns null for them and they end as not checked.
    if (job.Skipped() || !job.FailReason.isEmpty() || job.CutStartFrames < 0) continue;
    TDecode &d = decodeOf(Absolute(job.Input));
    TPcmRange r;
    // Frames are turned into samples at 44100 Hz: a cut starting at frame 150, two seconds in,
    // starts at sample 88200. An end of -1 means up to the end of the file.
    r.Start = job.CutStartFrames * kCdFrameSamples;
    r.End = job.CutEndFrames < 0 ? -1 : job.CutEndFrames * kCdFrameSamples;
    // The MD5 is asked for only where a FLAC output can be compared with it.
    r.Md5 = QFileInfo(job.Output).suffix().compare(QLatin1String("flac"), Qt::CaseInsensitive) == 0;
    d.JobRanges.insert(i, static_cast<int>(d.Ranges.size()));
    d.Ranges.append(r);
  }

  // The disc: the rip log and AccurateRip compare the image's tracks as the disc has them.
  if (!fLog && !fOptions.AccurateRip) return;
  QList<TPcmRange> toc;
  TDiscLayoutError problem;
  // AppendToPrevious is the layout AccurateRip is compared in. If the sheet gives no valid layout,
  // only the disc check is dropped; the job ranges planned above remain.
  if (!DiscTrackRanges(fSheet, TCueGaps::AppendToPrevious, toc, &problem)) {
    Q_EMIT note(FormatLangStr(CurrentAppStrings().Main.DiscNotChecked, LayoutProblemText(problem)));
    return;
  }
  const QString image = Absolute(fSheet.DiscInfo.Tracks.constFirst().FileName);
  if (!QFileInfo(image).isFile()) return;
  // Normally this finds the decode the jobs already use, so the disc's ranges join it and the
  // image is still read once.
  TDecode &d = decodeOf(image);
  d.Disc = true;
  d.Tracks = static_cast<int>(toc.size());
  d.TocFirst = static_cast<int>(d.Ranges.size());
  d.Ranges += toc;
  if (fLog && fLog->Gaps != TCueGaps::AppendToPrevious) {
    QList<TPcmRange> byGaps;
    // If this layout cannot be built, GapsFirst stays -1 and CheckDisc falls back to the table of
    // contents ranges.
    if (DiscTrackRanges(fSheet, fLog->Gaps, byGaps)) {
      d.GapsFirst = static_cast<int>(d.Ranges.size());
      d.Ranges += byGaps;
    }
  }
}

void TSplitProof::StartNextDecode() {
  // One image decode at a time; DecodeEnded calls this again for the next one.
  if (fAborted || fRunning || fNextDecode >= static_cast<int>(fDecodes.size())) return;
  TDecode &d = *fDecodes[static_cast<size_t>(fNextDecode++)];
  fRunningDecode = &d;
  fRunning = std::make_unique<TPcmChecksumJob>(fOptions.FFmpeg);
  fRunning->SetKeepSourceRate(true);
  connect(fRunning.get(), &TPcmChecksumJob::progress, this, [this] {
    // A job waiting for its range may be judged now.
    TDecode &running = *fRunningDecode;
    // Counting the passed ranges limits changed to the moments when another job's stretch is
    // complete, instead of sending it on every progress report.
    int complete = 0;
    for (const int r : std::as_const(running.JobRanges))
      if (PassedWhileRunning(running, r)) ++complete;
    if (complete == running.JobRangesComplete) return;
    running.JobRangesComplete = complete;
    Q_EMIT changed();
  });
  connect(fRunning.get(), &TPcmChecksumJob::finished, this,
          [this] { DecodeEnded(*fRunningDecode); });
  fRunning->Start(d.File, d.Ranges);
}

void TSplitProof::DecodeEnded(TDecode &d) {
  // The job is taken out of fRunning first, so that StartNextDecode below finds the place free. It
  // is the sender of the signal being handled, so it is left to deleteLater rather than destroyed
  // here.
  std::unique_ptr<TPcmChecksumJob> job = std::move(fRunning);
  fRunningDecode = nullptr;
  d.Result = job->Result();
  d.Ended = true;
  job->disconnect(this);
  job.release()->deleteLater();
  if (d.Disc) CheckDisc(d);
  // CheckDisc may ask the run to stop, and a handler of that signal may already have called Abort.
  if (fAborted) return;
  StartNextDecode();
  Q_EMIT changed();
  EndIfDone();
}

void TSplitProof::CheckDisc(const TDecode &d) {
  const TMainModuleStrings &M = CurrentAppStrings().Main;
  const TPcmDecodeResult &r = d.Result;
  // Set before the early returns, so that a failed disc check also releases the tracks that
  // CanJudge holds back.
  fDiscChecked = true;
  if (!r.Ok()) {
    Q_EMIT note(FormatLangStr(M.DiscNotChecked, PcmDecodeErrorText(r, d.File)));
    return;
  }
  if (!r.SourceIsCdAudio()) {
    Q_EMIT note(FormatLangStr(M.DiscNotChecked, M.DiscNotCdAudio));
    return;
  }
  // Cuts the disc's tracks out of the results, which are in the order in which PlanDecodes
  // appended the ranges.
  const QList<TPcmChecksums> byToc = r.Ranges.mid(d.TocFirst, d.Tracks);
  const QList<TPcmChecksums> byGaps =
      d.GapsFirst >= 0 ? r.Ranges.mid(d.GapsFirst, d.Tracks) : byToc;
  if (fLog) {
    // Both layouts are handed over, the one for the log's gap handling first.
    fLogVerdicts = CompareWithRipLog(*fLog, byGaps, byToc);
    const TLogVerdict whole = CompareImageWithRipLog(*fLog, r.Whole);
    const QString kind =
        fLog->Kind == TRipLogKind::Eac ? QStringLiteral("EAC") : QStringLiteral("XLD");
    QString text = FormatLangStr(M.LogHeader, QFileInfo(fLogFile).fileName(),
                                 QString(kind + QLatin1Char(' ') + fLog->Version).trimmed());
    // A difference in the whole image or in a single track is enough to ask for a stop; tracks not
    // in the log do not count.
    bool differs = whole == TLogVerdict::Differs;
    for (int i = 0; i < fLogVerdicts.size(); ++i) {
      if (fLogVerdicts.at(i).Verdict == TLogVerdict::Differs) differs = true;
      text += QStringLiteral("\r\n") + FormatLangStr(M.TrackNote, QString::number(i + 1),
                                                     LogVerdictText(fLogVerdicts.at(i).Verdict));
    }
    if (whole != TLogVerdict::NotInLog)
      text += QStringLiteral("\r\n") +
              (whole == TLogVerdict::Matches ? M.LogImageMatches : M.LogImageDiffers);
    Q_EMIT note(text);
    if (differs && fOptions.StopOnLogMismatch && !fAborted)
      Q_EMIT stopRequested(FormatLangStr(M.LogStopped, QFileInfo(fLogFile).fileName()));
  }
  // The stop request above can have led to Abort, in which case no lookup is begun.
  if (fOptions.AccurateRip && fOptions.Fetcher && !fAborted) {
    TArDiscId id;
    TDiscLayoutError problem;
    // The disc id needs the length of the whole image, which is known only now that the decode has
    // ended.
    if (!ArDiscIdOfImage(fSheet, r.Whole.Samples, id, &problem)) {
      Q_EMIT note(FormatLangStr(M.ArNotChecked, LayoutProblemText(problem)));
    } else {
      // Raised before the lookup starts, so that Finished holds back until the answer is in. Abort
      // clears it.
      fArPending = true;
      LookUpAccurateRip(
          *fOptions.Fetcher, id, this,
          [this, id, byToc](const TArLookupResult &answer) {
            // An answer that arrives after Abort is dropped here.
            if (!fArPending) return;
            const TMainModuleStrings &M = CurrentAppStrings().Main;
            QString text = FormatLangStr(M.ArHeader, id.Text());
            switch (answer.Kind) {
              case TArLookupResult::TKind::Found:
              // Not found takes the same path as found, so that each track still gets a verdict to
              // show.
              case TArLookupResult::TKind::NotFound: {
                fArVerdicts = CompareWithArDatabase(id, answer.Records, byToc);
                for (int i = 0; i < fArVerdicts.size(); ++i)
                  text +=
                      QStringLiteral("\r\n") + FormatLangStr(M.TrackNote, QString::number(i + 1),
                                                             ArVerdictText(fArVerdicts.at(i)));
                break;
              }
              case TArLookupResult::TKind::TimedOut:
                text += QLatin1Char(' ') + M.ArTimedOut;
                break;
              case TArLookupResult::TKind::Offline:
                text += QLatin1Char(' ') + M.ArOffline;
                break;
              case TArLookupResult::TKind::Damaged:
                text += QLatin1Char(' ') + M.ArDamaged;
                break;
              case TArLookupResult::TKind::Failed:
                text += QLatin1Char(' ') + FormatLangStr(M.ArFailed, answer.Error);
                break;
            }
            Q_EMIT note(text);
            // Must be cleared before EndIfDone, or Finished would still see a pending answer.
            fArPending = false;
            ShowRowNotes();
            EndIfDone();
          },
          fOptions.ArBase, fOptions.ArTimeoutMs);
    }
  }
  ShowRowNotes();
}

// Called after the disc check and again after the AccurateRip answer. Each call rebuilds the whole
// text from both verdict lists, so the later note replaces the earlier one instead of adding to
// it.
void TSplitProof::ShowRowNotes() {
  for (const TRow &row : std::as_const(fRows)) {
    // SheetNo counts from 1 and the verdict lists from 0; the audio before track 1 has no entry in
    // them.
    if (row.SheetNo < 1) continue;
    QStringList parts;
    if (row.SheetNo <= fLogVerdicts.size())
      parts.append(LogVerdictText(fLogVerdicts.at(row.SheetNo - 1).Verdict));
    if (row.SheetNo <= fArVerdicts.size())
      parts.append(FormatLangStr(CurrentAppStrings().Main.ArNote,
                                 ArVerdictText(fArVerdicts.at(row.SheetNo - 1))));
    // Verdicts without a text are removed, so that no stray separator is joined in.
    parts.removeAll(QString());
    if (!parts.isEmpty()) Q_EMIT trackNote(row.RowIndex, parts.join(QStringLiteral("; ")));
  }
}

bool TSplitProof::Finished() const {
  if (fAborted) return true;
  if (fRunning || fOutputDecode || fArPending) return false;
  // Also covers decodes that are planned but not yet started.
  for (const auto &d : fDecodes)
    if (!d->Ended) return false;
  return true;
}

// Called wherever a piece of work ends; the flag keeps the signal to a single one however often
// that happens.
void TSplitProof::EndIfDone() {
  if (fFinishedSent || !Finished()) return;
  fFinishedSent = true;
  Q_EMIT finished();
}

// Between 0 and 2: the image decode and the decode of an output may run side by side.
int TSplitProof::RunningChildren() const { return (fRunning ? 1 : 0) + (fOutputDecode ? 1 : 0); }

const TSplitProof::TDecode *TSplitProof::DecodeOf(int job) const {
  for (const auto &d : fDecodes)
    if (d->JobRanges.contains(job)) return d.get();
  return nullptr;
}

void TSplitProof::OutputWritten(int job, const QString &file) {
  // Without a decode of its source there is nothing to compare the output with, so it is not
  // examined.
  if (job < 0 || job >= fJobs.size() || !DecodeOf(job)) return;
  TOutput &o = *fOutputs[static_cast<size_t>(job)];
  o.Written = true;
  const QByteArray head = ReadAudioFileHead(file);
  // The kind is taken from the file's first bytes, not from its name.
  o.Kind = AudioFileKindOf(head);
  switch (o.Kind) {
    case TAudioFileKind::Wav:
      if (!ReadWavFacts(file, o.Wav, &o.Error) && o.Error.isEmpty())
        o.Error = QStringLiteral("no WAV file");
      o.Ready = true;
      break;
    case TAudioFileKind::Flac:
      // The MD5 of its samples is the proof; without it (or without a sample count) it is
      // decoded.
      ReadFlacFacts(head, o.Flac);
      o.NeedsDecode = o.Flac.Samples <= 0 || !o.Flac.Md5Set();
      o.Ready = !o.NeedsDecode;
      break;
    case TAudioFileKind::Mp3:
      o.HasMp3Facts = ReadMp3Facts(head, o.Mp3);
      // Ready even without the facts: Verdict then reports the missing header as not checked.
      o.Ready = true;
      break;
    case TAudioFileKind::Unknown:
      o.NeedsDecode = true;
      break;
  }
  if (o.NeedsDecode) StartNextOutputDecode();
}

// Starts the waiting output with the lowest job number. Every end of a decode scans again from the
// first job, which picks up outputs written in the meantime.
void TSplitProof::StartNextOutputDecode() {
  if (fAborted || fOutputDecode) return;
  for (int i = 0; i < fJobs.size(); ++i) {
    TOutput &o = *fOutputs[static_cast<size_t>(i)];
    if (!o.Written || !o.NeedsDecode || o.Ready) continue;
    fOutputDecodeJob = i;
    fOutputDecode = std::make_unique<TPcmChecksumJob>(fOptions.FFmpeg);
    fOutputDecode->SetKeepSourceRate(true);
    connect(fOutputDecode.get(), &TPcmChecksumJob::finished, this, [this] {
      // Emptying fOutputDecode first lets the call to StartNextOutputDecode below pass its own
      // guard.
      std::unique_ptr<TPcmChecksumJob> job = std::move(fOutputDecode);
      TOutput &out = *fOutputs[static_cast<size_t>(fOutputDecodeJob)];
      out.Decode = job->Result();
      // Set whether or not the decode succeeded; Verdict looks at the result and reports an error
      // as not checked.
      out.Ready = true;
      job->disconnect(this);
      job.release()->deleteLater();
      StartNextOutputDecode();
      Q_EMIT changed();
      EndIfDone();
    });
    fOutputDecode->Start(fJobs.at(i).TempOutput);
    return;
  }
}

bool TSplitProof::PassedWhileRunning(const TDecode &d, int range) const {
  // A stretch to the end of the file is complete only when the decode has ended: until then
  // the stream may still go on.
  return &d == fRunningDecode && fRunning && range >= 0 && range < d.Ranges.size() &&
         d.Ranges.at(range).End >= 0 && fRunning->Checksums().RangeComplete(range);
}

// Needs both sides: the output's facts and the end of the job's stretch in the image decode. Jobs
// without a decode, and all jobs after Abort, are answered with true so that nobody waits for
// them.
bool TSplitProof::CanJudge(int job) const {
  const TDecode *d = DecodeOf(job);
  if (!d || fAborted) return true;
  // Nothing is placed before the image is known to match its log.
  if (fOptions.StopOnLogMismatch && fLog && !fDiscChecked) {
    // If no disc decode was planned there is nothing to wait for, and the tracks go on to the
    // usual checks.
    for (const auto &other : fDecodes)
      if (other->Disc && !other->Ended) return false;
  }
  const TOutput &o = *fOutputs[static_cast<size_t>(job)];
  if (!o.Ready) return false;
  if (d->Ended) return true;
  return d == fRunningDecode && PassedWhileRunning(*d, d->JobRanges.value(job));
}

TOutputVerdict TSplitProof::Judge(int job, const QString &) { return Verdict(job); }

// Compares from general to strict: first whether both sides are known, then the length, then the
// samples where they can be equal. Whatever cannot be established gives NotChecked; Failed is kept
// for a proven difference.
TOutputVerdict TSplitProof::Verdict(int job) const {
  using K = TOutputVerdict::TKind;
  const TMainModuleStrings &M = CurrentAppStrings().Main;
  const TDecode *d = DecodeOf(job);
  if (!d)
    return fJobs.at(job).CutStartFrames < 0 ? Outcome(K::NotChecked, M.ProofTimesTyped)
                                            : Outcome(K::NotChecked);
  // The image's stretch: complete in the running decode, or from the decode's result.
  const int range = d->JobRanges.value(job);
  TPcmChecksums want;
  bool complete = false;
  int rate = 44100;
  if (d->Ended) {
    if (range < d->Result.Ranges.size()) want = d->Result.Ranges.at(range);
    complete = range < d->Result.RangeComplete.size() && d->Result.RangeComplete.at(range);
    rate = d->Result.SampleRate;
    // A decode that broke off later does not matter to a stretch it had already completed; the
    // error is reported only where this one is incomplete.
    if (!complete && !d->Result.Ok())
      return Outcome(K::NotChecked, PcmDecodeErrorText(d->Result, d->File));
  } else if (d == fRunningDecode && fRunning) {
    want = fRunning->Checksums().Range(range);
    complete = PassedWhileRunning(*d, range);
    rate = fRunning->Result().SampleRate;
  }
  if (!complete) return Outcome(K::NotChecked, M.ProofImageShort);

  const TOutput &o = *fOutputs[static_cast<size_t>(job)];
  if (!o.Error.isEmpty()) return Outcome(K::NotChecked, FormatLangStr(M.ProofCannotRead, o.Error));
  const bool altered = fJobs.at(job).SamplesAltered;
  // The length at the output's rate, then where nothing changed the samples, the samples.
  auto length = [&](qint64 have, int outputRate) -> std::optional<TOutputVerdict> {
    int tolerance = 0;
    const qint64 expected = ExpectedSamplesAt(want.Samples, rate, outputRate, &tolerance);
    const qint64 off = std::llabs(have - expected);
    if (off <= tolerance) return std::nullopt;
    const QString why = FormatLangStr(M.ProofLengthDiffers, QString::number(off));
    // ffmpeg's cut of some compressed images (APE) can land one sample off the sheet's
    // frame: the track is kept, said to be unproved, not failed.
    if (off == tolerance + 1) return Outcome(K::NotChecked, why);
    return Outcome(K::Failed, why);
  };
  auto sameSamples = [&](int outputRate, int channels, int bits) {
    // Checksums can agree only if nothing touched the samples and both sides are 16-bit stereo at
    // one rate. That rate must also divide by 75, or the cut may fall between two samples.
    return !altered && outputRate == rate && rate % 75 == 0 && channels == 2 && bits == 16;
  };
  const TOutputVerdict passed = Outcome(K::Passed);
  const TOutputVerdict differ = Outcome(K::Failed, M.ProofSamplesDiffer);

  if (o.Kind == TAudioFileKind::Wav) {
    if (const auto v = length(o.Wav.Samples, o.Wav.SampleRate)) return *v;
    // Where the samples are not comparable, the matching length alone is the proof.
    if (o.Wav.Pcm && sameSamples(o.Wav.SampleRate, o.Wav.Channels, o.Wav.Bits) &&
        o.Wav.Crc != want.Crc)
      return differ;
    return passed;
  }
  if (o.Kind == TAudioFileKind::Flac && !o.NeedsDecode) {
    if (const auto v = length(o.Flac.Samples, o.Flac.SampleRate)) return *v;
    // The image's MD5 exists only if PlanDecodes asked for it; without its 16 bytes the length
    // decides.
    if (sameSamples(o.Flac.SampleRate, o.Flac.Channels, o.Flac.Bits) && want.Md5.size() == 16 &&
        o.Flac.Md5 != want.Md5)
      return differ;
    return passed;
  }
  // Lossy, so only the length can be compared.
  if (o.Kind == TAudioFileKind::Mp3) {
    if (!o.HasMp3Facts) return Outcome(K::NotChecked, M.ProofNoLameHeader);
    if (const auto v = length(o.Mp3.Samples(), o.Mp3.SampleRate)) return *v;
    return passed;
  }
  // Decoded: its samples as 16-bit stereo at its own rate.
  const TPcmDecodeResult &r = o.Decode;
  if (!r.Ok()) return Outcome(K::NotChecked, PcmDecodeErrorText(r, fJobs.at(job).TempOutput));
  if (const auto v = length(r.Whole.Samples, r.SampleRate)) return *v;
  const bool lossless = o.Kind == TAudioFileKind::Flac;
  // The prefix also matches s16p, the planar form of the same 16-bit samples.
  const bool s16 = r.SourceSampleFormat.startsWith(QLatin1String("s16"));
  // Only a FLAC file is held to the CRC here; outputs of unknown kind pass on their length.
  if (lossless && s16 && sameSamples(r.SampleRate, r.SourceChannels, 16) && r.Whole.Crc != want.Crc)
    return differ;
  return passed;
}

void TSplitProof::Abort() {
  if (fAborted) return;
  // Set first, so that no handler running from here on starts another decode and Finished answers
  // true at once.
  fAborted = true;
  fArPending = false;
  for (std::unique_ptr<TPcmChecksumJob> *job : {&fRunning, &fOutputDecode}) {
    if (!*job) continue;
    (*job)->disconnect(this);
    // Ended quietly when it goes; it may be the sender of the signal being handled.
    (*job)->Abort();
    job->release()->deleteLater();
  }
  // PassedWhileRunning and Verdict recognise the running decode by this pointer, so it must not
  // outlive the job.
  fRunningDecode = nullptr;
  EndIfDone();
}
