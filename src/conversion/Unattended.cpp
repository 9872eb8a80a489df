#include "conversion/Unattended.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cstdio>
#include <exception>

#include "conversion/ConversionRun.h"
#include "conversion/RunReport.h"
#include "conversion/RunSetup.h"
#include "cue/CueTrackModel.h"
#include "media/FFmpegProbe.h"
#include "platform/Platform.h"
#include "process/ErrorLog.h"
#include "settings/AppParams.h"
#include "settings/FileList.h"
#include "settings/MainSettings.h"
#include "settings/PROCS.h"
#include "settings/ProgramFolders.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "ui/SystemLanguage.h"
#include "util/IniFile.h"
#include "util/KW_FileSystem.h"

namespace {

void PrintLine(const QString &text) {
  std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// Messages of the run: on standard error, as a message box would say them.
class TConsoleRunUser : public TRunUser {
 public:
  void Warn(const QString &text) override { PrintLine(QStringLiteral("Velmora: ") + text); }
};

// The program without its windows: what they would hold, as plain values.
class TUnattended {
 public:
  explicit TUnattended(TFetcher *fetcher) : fFetcher(fetcher) {}
  int Run(const QStringList &args);

 private:
  void StartUp(bool planOnly);
  void ReadCommandLine(const QStringList &args);
  void ReportProblem(const QString &file, const QString &reason, const QString &listFile = {});
  void AddFiles(const QStringList &files, const QString &listFile = {});
  void LoadFileList(const QString &fileName);
  void OpenCue(const QString &fileName, const QString &listFile = {});
  int Convert();
  int WritePlanOf(TConversionRun &conversion);

  TFetcher *fFetcher;
  TConsoleRunUser fUser;
  TRunSetup fSetup;
  // What the command line named, in its order: runs of file-list rows (every entry checked)
  // and the checked tracks of every CUE sheet.
  QList<TRunPart> fParts;
  int fRows = 0;
  QString fStartDir;  // the folder the command was started from
  int fProblems = 0;
};

int TUnattended::Run(const QStringList &args) {
  fStartDir = QDir::currentPath();
  StartUp(WantsPlan(args));
  ReadCommandLine(args);
  const TRunParams &run = AppParams.RunParams;
  if (!run.BadSwitches.isEmpty()) {
    // A run with a slice, report or plan it cannot honour would do other work than asked.
    for (const QString &line : run.BadSwitches) PrintLine(QStringLiteral("Velmora: ") + line);
    return 2;
  }
  if (!run.bAutoConvert && !run.bPlan) {
    // Nothing to do without a window to leave open: how to use the program.
    QString help = FormatLangStr(CurrentAppStrings().Main.CommandLineHelp);
    help.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    PrintLine(help);
    return 2;
  }
  return Convert();
}

void TUnattended::StartUp(bool planOnly) {
  InitAppParams(AppParams);
  delete AppStrings;
  AppStrings = new TAppStrings();
  AppParams.BatPreview = GetPreviewBatFileName();

  // The language: the settings file's, or on the first start the one of the user's locale.
  if (!IsFirstRun(AppParams.IniName)) {
    AppParams.LanguageIni =
        TIniFile(AppParams.IniName)
            .ReadString(QStringLiteral("MAIN"), QStringLiteral("LanguageIni"), QString());
    if (!AppParams.LanguageIni.isEmpty())
      AppStrings->LoadFromFile(AppParams.LangDir + QLatin1Char('/') + AppParams.LanguageIni);
  } else {
    const QString name = LangFileNameForLocale(QLocale::system());
    const QString path = AppParams.LangDir + QLatin1Char('/') + name;
    if (QFileInfo(path).isFile()) AppParams.LanguageIni = name;
    AppStrings->LoadFromFile(path);
  }

  fSetup = StartingRunSetup(AppParams.CueFileMaskFile);
  // A plan writes nothing but itself.
  if (!planOnly) PrepareProfilesDir(AppParams.ProfilesDir, AppParams.ShippedProfilesDir);
  if (QFileInfo::exists(AppParams.LastProfileFile))
    LoadProfileInto(fSetup, AppParams.LastProfileFile);

  // A settings file that is no regular file of a sane size is named with its cause and left
  // alone; the run goes on with the defaults.
  const TIniFile ini(AppParams.IniName);
  const QString problem = SettingsFileProblem(ini);
  if (!problem.isEmpty()) PrintLine(QStringLiteral("Velmora: ") + problem);
  if (ini.State() != TIniFile::TState::Ok) return;
  TMainSettings current;
  current.AcceptAllMediaFiles = AppParams.AcceptAllMediaFiles;
  current.ffmpeg = AppParams.ffmpeg;
  current.MediaInfoDll = AppParams.MediaInfoDll;
  current.ToolsDir = AppParams.ToolsDir;
  current.StylesDir = AppParams.StylesDir;
  current.LanguageIni = AppParams.LanguageIni;
  current.DragAcceptDirectories = AppParams.DragAcceptDirectories;
  current.ParallelConversions = AppParams.ParallelConversions;
  PutMainSettings(fSetup, current);
  // No screen: the window's bounds are not used here.
  const TMainSettings s =
      ReadMainSettings(ini, current, QSize(1920, 1080), AppDir);
  AppParams.AcceptAllMediaFiles = s.AcceptAllMediaFiles;
  AppParams.ffmpeg = s.ffmpeg;
  AppParams.MediaInfoDll = s.MediaInfoDll;
  AppParams.ToolsDir = s.ToolsDir;
  AppParams.StylesDir = s.StylesDir;
  AppParams.LanguageIni = s.LanguageIni;
  AppStrings->SetEN();
  if (!s.LanguageIni.isEmpty())
    AppStrings->LoadFromFile(AppParams.LangDir + QLatin1Char('/') + s.LanguageIni);
  AppParams.DragAcceptDirectories = s.DragAcceptDirectories;
  AppParams.ParallelConversions = s.ParallelConversions;
  ApplyMainSettings(fSetup, s);
}

void TUnattended::ReadCommandLine(const QStringList &args) {
  TRunParamsActions actions;
  actions.SetDefaultEncoderSettings = [this] { SetDefaultEncoder(fSetup); };
  actions.LoadProfile = [this](const QString &f) { LoadProfileInto(fSetup, f); };
  actions.ProfileNotFound = [](const QString &name) {
    PrintLine(FormatLangStr(CurrentAppStrings().Main.ProfileNotFound, name));
  };
  actions.LoadFileList = [this](const QString &f) { LoadFileList(f); };
  actions.AddToList = [this](const QString &f) { AddFiles({f}); };
  actions.OpenCue = [this](const QString &f) { OpenCue(f); };
  actions.ReportProblem = [this](const QString &f, const QString &reason) {
    ReportProblem(f, reason);
  };
  ParseRunParams(args, AppParams, actions);
}

void TUnattended::ReportProblem(const QString &file, const QString &reason,
                                const QString &listFile) {
  ++fProblems;
  PrintLine(QStringLiteral("Velmora: ") + InputProblemLine(file, reason, listFile));
}

void TUnattended::AddFiles(const QStringList &files, const QString &listFile) {
  // Room for every file at once: a list of many files is not moved in memory as it grows.
  auto filePart = [this, &files]() -> TRunPart & {
    if (fParts.isEmpty() || fParts.last().Cue) {
      fParts.append(TRunPart());
      fParts.last().Rows.reserve(files.size());
    }
    return fParts.last();
  };
  for (const QString &file : files) {
    if (file.isEmpty()) continue;
    // A sheet listed in a file list is an album of its own.
    if (!listFile.isEmpty() && IsCueSheetFileName(file)) {
      OpenCue(AbsolutePathFrom(file, fStartDir), listFile);
      continue;
    }
    if (!IsAcceptedFile(file, AppParams.AcceptAllMediaFiles)) continue;
    // One look at each file: a name that is gone, a folder or a named pipe (opening a pipe
    // would block) is reported and never becomes a row.
    const QString full = AbsolutePathFrom(file, fStartDir);
    const QString problem = InputFileProblem(full);
    if (!problem.isEmpty()) {
      ReportProblem(file, problem, listFile);
      continue;
    }
    TJobRow row;
    row.RowIndex = fRows++;
    row.Input = full;
    row.InputDir = NormalizeDir(full.left(full.lastIndexOf(QLatin1Char('/')) + 1));
    filePart().Rows.append(std::move(row));
  }
}

void TUnattended::LoadFileList(const QString &fileName) {
  QString problem = TextInputProblem(fileName);
  QStringList paths;
  if (problem.isEmpty() && !ReadFileListFile(fileName, paths)) {
    // It could be read a moment ago: ask the file system once more for the reason.
    QFile f(fileName);
    f.open(QIODevice::ReadOnly);
    problem = FormatLangStr(CurrentAppStrings().Main.FileUnreadable, f.errorString());
  }
  if (!problem.isEmpty()) {
    ReportProblem(fileName, problem);
    return;
  }
  // Entries whose file is missing are reported one by one and never become rows.
  AddFiles(paths, fileName);
}

void TUnattended::OpenCue(const QString &fileName, const QString &listFile) {
  // A disc image that carries its sheet is audio, not text.
  const bool image = !IsCueSheetFileName(fileName);
  const QString problem =
      image ? InputFileProblem(fileName) : TextInputProblem(fileName, MaxCueFileSize);
  if (!problem.isEmpty()) {
    ReportProblem(fileName, problem, listFile);
    return;
  }
  // No probe: nobody looks at the lengths here, and the tracks need none (the last one runs
  // to the end of its file, and the proof waits for the end of the image's decode), so the
  // first track starts without waiting for one. A track that starts past the end of its file
  // fails when ffmpeg finds no audio there.
  TCueTrackModel sheet;
  sheet.Open(fileName, QByteArray(), fSetup.CueGaps, fSetup.CueHiddenTrack, {});
  if (sheet.NoEmbeddedSheet())
    fUser.Warn(FormatLangStr(CurrentAppStrings().Main.CueNoEmbeddedSheet, sheet.SheetFile()));
  if (sheet.Count() == 0) {
    ReportProblem(fileName,
                  sheet.TooManyTracks() ? CueTooManyTracksText()
                                        : CurrentAppStrings().Main.CueSheetNoTracks,
                  listFile);
    return;
  }
  TRunPart part = CueRunPart(sheet);
  for (TJobRow &row : part.Rows) row.RowIndex = fRows++;
  fParts.append(part);
}

int TUnattended::Convert() {
  const TRunParams &run = AppParams.RunParams;
  const bool cueOnly = fParts.size() == 1 && fParts.first().Cue;
  // Whoever started the run learns why it cannot start, whatever -SILENT says; the named
  // files that were not usable have been reported while the arguments were read.
  if (fRows == 0)
    PrintLine(QStringLiteral("Velmora: ") + CurrentAppStrings().Main.NothingToConvert);

  TRunOptions options;
  options.Run = run;
  TEncoderControls controls = ControlsOf(fSetup);
  controls.IsCue = cueOnly;
  options.Settings =
      MakePlanSettings(controls, fSetup.OutDirIsInDir, run, fSetup.CueFileMask, fStartDir);
  options.FFmpeg = GetFFmpegExe(AppParams);
  options.Parallel =
      EffectiveParallelConversions(run.Parallel > 0 ? run.Parallel : AppParams.ParallelConversions);
  options.SavePlaylist = fSetup.CueSaveM3u;
  options.AfterConversion = fSetup.AfterConversion;
  options.Verify = EffectiveVerifyOptions(fSetup.CueVerify, fSetup.CueAccurateRip,
                                          fSetup.CueStopOnLogMismatch, run);
  options.Verify.Fetcher = fFetcher;

  TConversionRun conversion(fUser);
  conversion.SetOptions(options);
  options.PlanOnly = run.bPlan;
  conversion.SetOptions(options);
  conversion.SetParts(fParts);
  if (run.bPlan) return WritePlanOf(conversion);

  // The proof of a split is told track by track, and its notes (rip log, AccurateRip) as
  // they come, unless nothing but the exit status is wanted; the error log at the end then
  // holds the errors alone.
  const bool proofTold = cueOnly && options.Verify.Proof && run.Silent != 2;
  QStringList errorLines;
  if (proofTold) {
    QObject::connect(&conversion, &TConversionRun::jobFinished,
                     [](const TConversionJob &job, const TJobResult &r) {
                       if (r.Proof.Kind == TOutputVerdict::TKind::NotChecked) return;
                       PrintLine(QStringLiteral("Velmora: ") + QFileInfo(job.Output).fileName() +
                                 QStringLiteral(": ") + JobStatusText(r));
                     });
    QObject::connect(
        &conversion, &TConversionRun::logEntry, [&errorLines](const QString &text, int number) {
          if (number > 0) {
            errorLines += ErrorLogEntryLines(text, number, QDateTime::currentDateTime());
            return;
          }
          for (const QString &line : text.split(QStringLiteral("\r\n")))
            PrintLine(QStringLiteral("Velmora: ") + line);
        });
  }

  TRunReport report;
  if (!run.ReportFile.isEmpty()) {
    QString error;
    if (!report.Open(run.ReportFile, &error)) {
      PrintLine(QStringLiteral("Velmora: ") +
                FormatLangStr(CurrentAppStrings().Main.CannotWriteFile, run.ReportFile) +
                QLatin1Char(' ') + error);
      return 2;
    }
    QObject::connect(
        &conversion, &TConversionRun::jobFinished,
        [&report](const TConversionJob &job, const TJobResult &r) { report.AddJob(job, r); });
  }
  const TRunResult r = conversion.Run();
  if (!r.StartError.isEmpty()) fUser.Warn(r.StartError);
  if (!r.Error.isEmpty()) fUser.Warn(r.Error);
  // Nobody can look at an error window here: every entry of the log, the notes about files
  // that were made included, goes to standard error whatever -SILENT says.
  for (const QString &line : proofTold ? errorLines : conversion.LogLines()) PrintLine(line);

  int status = 0;
  if (r.Signal != 0) {
    // Ended by SIGINT, SIGTERM or SIGHUP: the shell's 128 + signal, so a job runner sees
    // an interrupted run, not a failed one, and may run it again.
    status = 128 + r.Signal;
  } else if (!r.Error.isEmpty()) {
    status = 1;
  } else if (!r.StartError.isEmpty() || !r.CloseProgram) {
    status = 2;
  } else {
    if (r.PowerOff) platform::PowerOff();
    // 0 when every row went through; 1 when a row failed, the run was aborted, or a file
    // named for it could not be used.
    status = r.ExitStatus == 0 && fProblems == 0 ? 0 : 1;
  }
  if (report.IsOpen()) {
    const QString slice = run.SliceCount > 0
                              ? QStringLiteral("%1/%2").arg(run.SliceIndex).arg(run.SliceCount)
                              : QString();
    report.Finish(r.Jobs, fProblems, slice, r.Signal, r.Stopped, status);
    // A report that lacks lines must not pass for a complete run.
    if (report.WriteFailed()) {
      PrintLine(QStringLiteral("Velmora: ") +
                FormatLangStr(CurrentAppStrings().Main.CannotWriteFile, run.ReportFile));
      if (status == 0) status = 1;
    }
  }
  return status;
}

int TUnattended::WritePlanOf(TConversionRun &conversion) {
  // The checks of a run: a plan says what a run would do, and a run without ffmpeg or
  // without rows would do nothing.
  const TRunOptions &options = conversion.Options();
  if (options.FFmpeg.isEmpty() || !QFileInfo(options.FFmpeg).isFile()) {
    fUser.Warn(FFmpegNotFoundText());
    return 2;
  }
  if (fRows == 0) return 2;
  const TPlan plan = conversion.Plan();
  const QString file = AppParams.RunParams.PlanFile;
  QString error;
  if (!WritePlan(file, PlanJson(plan), &error)) {
    PrintLine(QStringLiteral("Velmora: ") +
              FormatLangStr(CurrentAppStrings().Main.CannotWriteFile,
                            file.isEmpty() ? QStringLiteral("-") : file) +
              QLatin1Char(' ') + error);
    return 2;
  }
  bool fails = plan.SettingsError || fProblems > 0;
  for (const TConversionJob &job : plan.Jobs) fails = fails || !job.FailReason.isEmpty();
  return fails ? 1 : 0;
}

}  // namespace

QString InputProblemLine(const QString &file, const QString &reason, const QString &listFile) {
  const TMainModuleStrings &M = CurrentAppStrings().Main;
  const QString line = FormatLangStr(M.InputProblem, PrintableFileName(file), reason);
  if (listFile.isEmpty()) return line;
  return line + QLatin1Char(' ') + FormatLangStr(M.ListedIn, PrintableFileName(listFile));
}

int RunUnattended(const QStringList &args, TFetcher *fetcher) {
  try {
    TUnattended program(fetcher);
    return program.Run(args);
  } catch (const std::exception &e) {
    PrintLine(QStringLiteral("Velmora: ") + QString::fromUtf8(e.what()));
    return 1;
  }
}
