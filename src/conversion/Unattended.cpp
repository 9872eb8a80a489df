#include "conversion/Unattended.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cstdio>
#include <exception>

#include "conversion/ConversionRun.h"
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
  void StartUp();
  void ReadCommandLine(const QStringList &args);
  void ReportProblem(const QString &file, const QString &reason, const QString &listFile = {});
  void AddFiles(const QStringList &files, const QString &listFile = {});
  void LoadFileList(const QString &fileName);
  void OpenCue(const QString &fileName);
  int Convert();

  TFetcher *fFetcher;
  TConsoleRunUser fUser;
  TRunSetup fSetup;
  QList<TJobRow> fRows;  // the file list; every entry checked
  TCueTrackModel fCue;
  bool fCuePage = false;  // the CUE page is the active one
  int fProblems = 0;
};

int TUnattended::Run(const QStringList &args) {
  StartUp();
  ReadCommandLine(args);
  const TRunParams &run = AppParams.RunParams;
  if (!run.bAutoConvert) {
    // Nothing to do without a window to leave open: how to use the program.
    QString help = FormatLangStr(CurrentAppStrings().Main.CommandLineHelp);
    help.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    PrintLine(help);
    return 2;
  }
  return Convert();
}

void TUnattended::StartUp() {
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
  PrepareProfilesDir(AppParams.ProfilesDir, AppParams.ShippedProfilesDir);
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
  for (const QString &file : files) {
    if (file.isEmpty() || !IsAcceptedFile(file, AppParams.AcceptAllMediaFiles)) continue;
    // A name that is gone, a folder or a named pipe: opening a pipe would block.
    const QString problem = InputFileProblem(file);
    if (!problem.isEmpty()) {
      ReportProblem(file, problem, listFile);
      continue;
    }
    const TLiRec rec = MakeLiRec(file, QString());
    fRows.append(FileJobRow(static_cast<int>(fRows.size()), LiFullPath(rec.Directory, rec.FileName),
                            rec.Directory));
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

void TUnattended::OpenCue(const QString &fileName) {
  // A disc image that carries its sheet is audio, not text.
  const bool image = !IsCueSheetFileName(fileName);
  const QString problem =
      image ? InputFileProblem(fileName) : TextInputProblem(fileName, MaxCueFileSize);
  if (!problem.isEmpty()) {
    ReportProblem(fileName, problem);
    return;
  }
  const bool page = fCuePage;
  const QString ffmpeg = GetFFmpegExe(AppParams);
  fCue.Open(fileName, QByteArray(), fSetup.CueGaps, fSetup.CueHiddenTrack,
            [&ffmpeg](const QString &audioFile, TCueAudioLength &length) {
              TVideoFileInfo vfi;
              ProbeMediaFile(audioFile, ffmpeg, vfi);
              length.DurationMs = vfi.Duration;
              length.DurationStr = vfi.DurationStr;
              return vfi.Duration > 0;
            });
  fCuePage = true;
  if (fCue.NoEmbeddedSheet())
    fUser.Warn(FormatLangStr(CurrentAppStrings().Main.CueNoEmbeddedSheet, fCue.SheetFile()));
  if (fCue.Count() == 0) {
    ReportProblem(fileName, fCue.TooManyTracks() ? CueTooManyTracksText()
                                                 : CurrentAppStrings().Main.CueSheetNoTracks);
    fCuePage = page;
  }
}

int TUnattended::Convert() {
  const TRunParams &run = AppParams.RunParams;
  const int checked = fCuePage ? fCue.CheckedCount() : static_cast<int>(fRows.size());
  // Whoever started the run learns why it cannot start, whatever -SILENT says; the named
  // files that were not usable have been reported while the arguments were read.
  if (checked == 0)
    PrintLine(QStringLiteral("Velmora: ") + CurrentAppStrings().Main.NothingToConvert);

  TRunOptions options;
  options.Run = run;
  TEncoderControls controls = ControlsOf(fSetup);
  controls.IsCue = fCuePage;
  options.Settings = MakePlanSettings(controls, fSetup.OutDirIsInDir, run, fSetup.CueFileMask,
                                      QDir::currentPath());
  options.FFmpeg = GetFFmpegExe(AppParams);
  options.Parallel = EffectiveParallelConversions(AppParams.ParallelConversions);
  options.SavePlaylist = fSetup.CueSaveM3u;
  options.AfterConversion = fSetup.AfterConversion;
  options.Verify = EffectiveVerifyOptions(fSetup.CueVerify, fSetup.CueAccurateRip,
                                          fSetup.CueStopOnLogMismatch, run);
  options.Verify.Fetcher = fFetcher;

  TConversionRun conversion(fUser);
  conversion.SetOptions(options);
  if (fCuePage)
    conversion.SetCueTracks(fCue);
  else
    conversion.SetRows(fRows);
  // The proof of a split is told track by track, and its notes (rip log, AccurateRip) as
  // they come, unless nothing but the exit status is wanted; the error log at the end then
  // holds the errors alone.
  const bool proofTold = fCuePage && options.Verify.Proof && run.Silent != 2;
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
  const TRunResult r = conversion.Run();
  if (!r.StartError.isEmpty()) fUser.Warn(r.StartError);
  if (!r.Error.isEmpty()) fUser.Warn(r.Error);
  // Nobody can look at an error window here: every entry of the log, the notes about files
  // that were made included, goes to standard error whatever -SILENT says.
  for (const QString &line : proofTold ? errorLines : conversion.LogLines()) PrintLine(line);
  if (!r.Error.isEmpty()) return 1;
  if (!r.StartError.isEmpty() || !r.CloseProgram) return 2;
  if (r.PowerOff) platform::PowerOff();
  // 0 when every row went through; 1 when a row failed, the run was aborted, or a file named
  // for it could not be used.
  return r.ExitStatus == 0 && fProblems == 0 ? 0 : 1;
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
