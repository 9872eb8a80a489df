/*
 * Carries a conversion from its first check to the decision whether the program closes. Run()
 * tests for ffmpeg, for rows and for the output folder, plans the jobs, then hands the plan to the
 * script writer or to the engine; both fill the same TRunResult by reference. Signals of the
 * engine and of the optional split proof become counters, log entries and playlists on the way.
 * Options and parts are read during the run, so they must be set before it. fEngine and fProof
 * point to objects local to RunEngine, through which Abort() reaches them.
 */
#include "conversion/ConversionRun.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>

#include "conversion/OutputFiles.h"
#include "cue/CueTrackModel.h"
#include "cue/CueUtils.h"
#include "platform/Platform.h"
#include "process/ErrorLog.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "util/KW_FileSystem.h"
#include "util/KW_Strings.h"

// ForScript is not set here: Plan() decides it from the run options each time it is called.
TPlanSettings MakePlanSettings(const TEncoderControls &c, bool outDirIsInDir, const TRunParams &run,
                               const QString &cueMask, const QString &startDir) {
  TPlanSettings s;
  s.Controls = c;
  // A plan is the plan of the unattended run of the same command line: -OUTDIR= and -OUTFILE=
  // count there too.
  s.Naming.bAutoConvert = run.bAutoConvert || run.bPlan;
  s.Naming.OutFile = run.OutFile;
  s.Naming.OutDir = run.OutDir;
  s.Naming.bOutDirIsInDir = outDirIsInDir;
  s.Naming.edOutDir = c.OutDir;
  s.Policy = EffectiveOverwritePolicy(run, c.OutputExists);
  s.CueMask = cueMask;
  s.StartDir = startDir;
  s.RunId = platform::ProcessId();
  s.SliceIndex = run.SliceIndex;
  s.SliceCount = run.SliceCount;
  return s;
}

TVerifyOptions EffectiveVerifyOptions(bool proof, bool accurateRip, bool stopOnLogMismatch,
                                      const TRunParams &run) {
  TVerifyOptions v;
  // A negative Verify leaves the choice to the setting; 1 switches the proof on and any other
  // value switches it off. With `proof` true and Verify 0, Proof is false, and so are the two
  // options below, whatever was asked for.
  v.Proof = run.Verify < 0 ? proof : run.Verify == 1;
  // For these two the command line can add to the settings but not take away from them.
  v.AccurateRip = v.Proof && (accurateRip || run.bVerifyAccurateRip);
  v.StopOnLogMismatch = v.Proof && (stopOnLogMismatch || run.bVerifyStop);
  return v;
}

TRunPart CueRunPart(const TCueTrackModel &tracks) {
  TRunPart part;
  part.Rows = CueJobRows(tracks);
  part.Cue = true;
  part.SheetFile = tracks.SheetFile();
  part.DiscTitle = tracks.Disc().Title;
  part.CueCover = tracks.CoverFile();
  part.Sheet = std::make_shared<const TCUE>(tracks.Sheet());
  // Unchecked tracks get an entry too, so a position in SheetNos is the track's row index.
  // RunEngine relies on this when it pairs rows with sheet numbers for the proof.
  for (int i = 0; i < tracks.Count(); ++i) part.SheetNos.append(tracks.Track(i).SheetNo);
  return part;
}

QString FFmpegNotFoundText() {
  return FormatLangStr(CurrentAppStrings().Main.FFmpegNotExists,
                       QStringLiteral("Velmora_PORTABLE.zip"), QStringLiteral("Velmora"));
}

bool SaveCuePlaylist(const QString &folder, const QString &discTitle, const QStringList &outputs,
                     TOverwriteParams policy) {
  QString name = FixFileName(discTitle, QStringLiteral("_"));
  if (name.isEmpty()) name = QStringLiteral("playlist");
  name = FitFileNameBase(name, QStringLiteral(".m3u"));
  QString dir = NormalizeDir(folder);
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  bool failed = false;
  if (policy == TOverwriteParams::opUpdate) policy = TOverwriteParams::opOverwrite;
  // The call's return value is dropped: success is judged by `failed` alone, which stays false
  // unless the call sets it.
  WriteFileSafely(dir + name + QStringLiteral(".m3u"), PlaylistBytes(outputs), policy, &failed);
  return !failed;
}

TConversionRun::TConversionRun(TRunUser &user, QObject *parent) : QObject(parent), fUser(user) {}

TConversionRun::~TConversionRun() = default;

// Replaces whatever parts were set before, as the two setters below do; they do not add up.
void TConversionRun::SetRows(const QList<TJobRow> &rows) {
  TRunPart part;
  part.Rows = rows;
  fParts = {part};
}

void TConversionRun::SetCueTracks(const TCueTrackModel &tracks) { fParts = {CueRunPart(tracks)}; }

void TConversionRun::SetParts(const QList<TRunPart> &parts) { fParts = parts; }

// Counts the rows of the whole run, before a slice is taken: parts of 12 and 3 rows give 15 even
// when this process plans a share of them.
int TConversionRun::FilesToConvert() const {
  qsizetype n = 0;
  for (const TRunPart &p : fParts) n += p.Rows.size();
  return static_cast<int>(n);
}

TPlan TConversionRun::Plan() const {
  TPlanSettings settings = fOptions.Settings;
  settings.ForScript = fOptions.ScriptOnly || fOptions.PlanOnly;
  return PlanConversionJobs(fParts, settings);
}

// Callers pass ++fErrorCount for an error and 0 for a note. Errors are thus numbered 1, 2, 3
// without gaps, and notes change neither the count nor the exit status.
void TConversionRun::AddLogEntry(const QString &text, int number) {
  fLogLines += ErrorLogEntryLines(text, number, QDateTime::currentDateTime());
  Q_EMIT logEntry(text, number);
}

// A call outside a run is dropped, not remembered for the next one, and a repeated call does
// nothing. Both pointers can be null during a run: before and after RunEngine, and fProof also
// when nothing is proved.
void TConversionRun::Abort() {
  if (!fRunning || fAbortRequested) return;
  fAbortRequested = true;
  if (fEngine) fEngine->Abort();
  if (fProof) fProof->Abort();
}

TRunResult TConversionRun::Run() {
  TRunResult result;
  // The event loop turns during a run, so a handler could call Run() again. It gets a default
  // result (exit status 1) and no runFinished, and the run under way is not disturbed.
  if (fRunning) return result;
  fRunning = true;
  fAbortRequested = false;
  fErrorCount = 0;
  fLogLines.clear();
  // The destructor acts on every return below, so early ends send runFinished too. The running
  // flag is cleared before the signal: a handler already sees IsRunning() false.
  struct TEnd {
    TConversionRun *run;
    TRunResult &result;
    ~TEnd() {
      run->fRunning = false;
      run->fAbortRequested = false;
      result.ErrorCount = run->fErrorCount;
      Q_EMIT run->runFinished(result);
    }
  } end{this, result};

  // Script mode needs the program as well, since its path goes into the script lines. isFile()
  // also turns down a folder of that name.
  if (fOptions.FFmpeg.isEmpty() || !QFileInfo(fOptions.FFmpeg).isFile()) {
    fUser.Warn(FFmpegNotFoundText());
    return result;
  }
  if (FilesToConvert() == 0) return result;
  Q_EMIT runStarted(FilesToConvert());
  if (!MakeOutputFolder(result)) return result;

  const TPlan plan = Plan();
  result.Jobs = static_cast<int>(plan.Jobs.size());
  if (fOptions.ScriptOnly)
    RunScript(plan, result);
  else
    RunEngine(plan, result);
  DecideEnd(result);
  return result;
}

// True means go on. A folder from the settings that cannot be made ends the run but leaves the
// program open; one from the command line also closes it, unless -SILENT=2 lets the rows fail.
bool TConversionRun::MakeOutputFolder(TRunResult &result) {
  // A chosen output folder must exist; an empty one names no folder at all (the output
  // would land in the root folder).
  const TPlanSettings &s = fOptions.Settings;
  bool fromCommandLine = false;
  QString folder;
  if (!OutputFolderNeeded(AbsoluteNaming(s.Naming, s.StartDir), folder, &fromCommandLine) ||
      ForceDirectories(folder))
    return true;
  const QString msg = FormatLangStr(CurrentAppStrings().Main.CantCreateDirectory, folder);
  if (!fromCommandLine) {
    fUser.Warn(msg);
    return false;
  }
  // -SILENT=2: nobody is told, and the rows fail one by one.
  if (fOptions.Run.Silent >= 2) return true;
  fUser.Warn(msg);
  // Set here because Run() returns on false before DecideEnd is reached.
  result.CloseProgram = true;
  return false;
}

void TConversionRun::RunScript(const TPlan &plan, TRunResult &result) {
  if (plan.SettingsError) {
    // No script is written; the user who asked for one learns why.
    TEncodingParams ep;
    QStringList errors;
    // The settings are evaluated once more just for their messages, one for each bad value, and
    // `ep` is thrown away. The copy is needed to set IsCue, which selects the CUE branches.
    TEncoderControls c = fOptions.Settings.Controls;
    c.IsCue = IsCue();
    GetEncodingParams(c, ep, &errors);
    for (const QString &e : errors) fUser.Warn(e);
    return;
  }
  QString error;
  if (!fOptions.ScriptFile.isEmpty() &&
      !WriteScriptFile(fOptions.ScriptFile, ScriptLines(plan, fOptions.FFmpeg), &error)) {
    fUser.Warn(FormatLangStr(CurrentAppStrings().Main.CannotWriteFile, fOptions.ScriptFile) +
               QLatin1Char('\n') + error);
    return;
  }
  // The exit status starts at 1, so the early returns above report failure without setting
  // anything.
  result.ExitStatus = 0;
  result.ReachedEnd = true;
}

// The handlers connected here hold references to `plan`, `result` and locals of this function, so
// the engine has to do all its work within this call. Job numbers in its signals are positions in
// plan.Jobs.
void TConversionRun::RunEngine(const TPlan &plan, TRunResult &result) {
  TConversionEngine engine;
  fEngine = &engine;
  // Clears fEngine on every way out, so that a later Abort() cannot reach the destroyed engine.
  // TForgetProof does the same for fProof.
  struct TForget {
    TConversionEngine *&engine;
    ~TForget() { engine = nullptr; }
  } forget{fEngine};

  connect(&engine, &TConversionEngine::jobStarted, this,
          [&](int job) { Q_EMIT jobStarted(plan.Jobs.at(job)); });
  connect(&engine, &TConversionEngine::jobProgress, this,
          [&](int job, const TJobProgress &p) { Q_EMIT jobProgress(plan.Jobs.at(job), p); });
  connect(&engine, &TConversionEngine::totalProgress, this, &TConversionRun::totalProgress);
  connect(&engine, &TConversionEngine::abortForced, this, [&] {
    result.AbortForced = true;
    Q_EMIT abortForced();
  });
  // The proof of a CUE split: the image's decode runs beside the tracks, and every track is
  // judged before it is placed.
  std::unique_ptr<TSplitProof> proof;
  // One sheet at a time: a run of several sheets (the command line's) is not proved.
  const TRunPart *cuePart =
      fParts.size() == 1 && fParts.first().Cue && fParts.first().Sheet ? &fParts.first() : nullptr;
  if (cuePart && fOptions.Verify.Proof) {
    TSplitProof::TOptions po;
    po.FFmpeg = fOptions.FFmpeg;
    po.StopOnLogMismatch = fOptions.Verify.StopOnLogMismatch;
    po.AccurateRip = fOptions.Verify.AccurateRip;
    po.Fetcher = fOptions.Verify.Fetcher;
    po.ArBase = fOptions.Verify.ArBase;
    po.ArTimeoutMs = fOptions.Verify.ArTimeoutMs;
    QList<TSplitProof::TRow> rows;
    for (int i = 0; i < cuePart->SheetNos.size(); ++i) rows.append({i, cuePart->SheetNos.at(i)});
    proof = std::make_unique<TSplitProof>(po, plan.Jobs, *cuePart->Sheet, cuePart->SheetFile, rows);
    connect(proof.get(), &TSplitProof::note, this,
            [this](const QString &text) { AddLogEntry(text, 0); });
    connect(proof.get(), &TSplitProof::trackNote, this, &TConversionRun::cueTrackNote);
    // Counting the reason as an error makes the exit status 1, and the engine's abort request
    // later sets AbortSeen.
    connect(proof.get(), &TSplitProof::stopRequested, this, [&](const QString &reason) {
      // Nothing has been placed yet: the split stops here.
      AddLogEntry(reason, ++fErrorCount);
      engine.Abort();
    });
    engine.SetOutputCheck(proof.get());
  }
  fProof = proof.get();
  struct TForgetProof {
    TSplitProof *&proof;
    ~TForgetProof() { proof = nullptr; }
  } forgetProof{fProof};

  // What each sheet's playlist lists: its tracks made now, and those an "Update" run kept.
  QList<QStringList> playlists(plan.Parts.size());
  // Counts new outputs only, while a playlist also lists kept ones. A sheet whose 10 tracks were
  // all up to date has 10 entries but made 0, and no playlist is written.
  QList<int> made(plan.Parts.size(), 0);
  connect(&engine, &TConversionEngine::jobFinished, this, [&](int job, const TJobResult &r) {
    const TConversionJob &j = plan.Jobs.at(job);
    // Counts aborted jobs too, which none of the three counters below includes: 5 converted, 1
    // failed and 2 aborted give Reported 8.
    ++result.Reported;
    if (r.OutputMade) ++made[j.Part];
    if (j.AddToPlaylist && (r.OutputMade || j.UpToDate)) playlists[j.Part].append(r.Output);
    if (!r.LogText.isEmpty()) AddLogEntry(r.LogText, ++fErrorCount);
    // Notes, not errors: the file itself was converted and tagged.
    for (const QString &note : r.Notes) AddLogEntry(note, 0);
    // A track that was converted but could not be proved: said, not failed.
    if (r.Kind == TJobResult::TKind::Done && r.Proof.Kind == TOutputVerdict::TKind::NotChecked &&
        !r.Proof.Reason.isEmpty())
      AddLogEntry(FormatLangStr(CurrentAppStrings().Main.ProofNotMade,
                                QFileInfo(r.Output).fileName(), r.Proof.Reason),
                  0);
    switch (r.Kind) {
      case TJobResult::TKind::Done:
        ++result.Converted;
        break;
      case TJobResult::TKind::Skipped:
        ++result.Skipped;
        break;
      case TJobResult::TKind::Failed:
        ++result.Failed;
        break;
      case TJobResult::TKind::Aborted:
        result.AbortSeen = true;
        break;
    }
    // Sent last, so a handler that reads ErrorCount() or LogLines() finds this job's entries
    // there.
    Q_EMIT jobFinished(plan.Jobs.at(job), r);
  });

  engine.SetJobs(plan.Jobs);
  engine.SetFFmpeg(fOptions.FFmpeg);
  engine.SetParallel(fOptions.Parallel);
  engine.SetAbortGraceMs(fOptions.AbortGraceMs);
  // Must come before engine.Run(), which returns only when the jobs are over; the image would
  // otherwise be decoded after the tracks instead of beside them.
  if (proof) proof->Start();
  engine.Run();
  result.Signal = engine.TerminatedBySignal();
  if (proof) {
    if (result.Signal != 0 || engine.AbortRequested() || fAbortRequested)
      proof->Abort();
    else
      WaitForProof(*proof, result);
  }
  // Asked after the wait as well, because Abort() can arrive while only the proof is still
  // working.
  if (engine.AbortRequested() || fAbortRequested) result.AbortSeen = true;
  // The returns from here on leave ReachedEnd false and the exit status at 1. No playlist is
  // written then, and -AUTOCLOSE and the after-conversion choice have no effect.
  if (!engine.StartError().isEmpty()) {
    // ffmpeg could not be started: the run ended.
    result.StartError = engine.StartError();
    result.StartErrorCode = engine.StartErrorCode();
    return;
  }
  if (!engine.Error().isEmpty()) {
    result.Error = engine.Error();
    return;
  }
  if (plan.SettingsError) {
    // An invalid encoder setting ends the run at its row.
    result.Stopped = plan.SettingsErrorText;
    // After a signal or an abort the run may have ended before that row, so no row is named.
    if (!result.Signal && !result.AbortSeen) Q_EMIT stoppedAtRow(plan.ErrorRowIndex);
    return;
  }
  // After the last row or the abort. A sheet's playlist goes beside its last output, only
  // when the run made one of its tracks; it is empty when the format lists nothing.
  for (qsizetype p = 0; p < plan.Parts.size(); ++p) {
    const TPlanPart &part = plan.Parts.at(p);
    if (part.Cue && part.InSlice && fOptions.SavePlaylist && !part.LastOutput.isEmpty() &&
        made.at(p) > 0)
      SaveCuePlaylist(QFileInfo(part.LastOutput).path(), part.DiscTitle, playlists.at(p),
                      fOptions.Settings.Policy);
  }
  result.ReachedEnd = true;
  result.ExitStatus = (fErrorCount > 0 || result.AbortSeen || result.Signal != 0) ? 1 : 0;
}

void TConversionRun::WaitForProof(TSplitProof &proof, TRunResult &result) {
  if (proof.Finished()) return;
  platform::TTerminationSignals signalWatch([&](int sig) {
    result.Signal = sig;
    proof.Abort();
  });
  QEventLoop loop;
  connect(&proof, &TSplitProof::finished, &loop, &QEventLoop::quit);
  // Asked again after connecting: a proof that finished in between has already sent its signal,
  // and the loop would never quit.
  if (!proof.Finished()) loop.exec();
}

void TConversionRun::DecideEnd(TRunResult &result) const {
  // Stands before the ReachedEnd test, so a signal closes the program even when the run broke off
  // early.
  if (result.Signal != 0) result.CloseProgram = true;
  if (!result.ReachedEnd) return;
  // Decided before errors are looked at: -AUTOCLOSE closes after a failed or aborted run too, and
  // it never switches the computer off.
  if (fOptions.Run.bAutoClose) {
    result.CloseProgram = true;
    return;
  }
  // The after-conversion choice: only after a real conversion that was not aborted and in
  // which nothing failed.
  if (fOptions.ScriptOnly || result.AbortSeen || fErrorCount > 0) return;
  if (fOptions.AfterConversion == enc::acCloseApp) result.CloseProgram = true;
  if (fOptions.AfterConversion == enc::acShutdown) result.CloseProgram = result.PowerOff = true;
}
