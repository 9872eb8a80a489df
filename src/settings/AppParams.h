#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// Application-wide parameters: folders, tool paths, file names, colours and the
// parameters given on the command line.

// $00BBGGRR: low byte red, then green, then blue.
using TColor = std::uint32_t;

// What happens when an output file exists. opUpdate: an output that is newer than its input
// and was made with the same settings is kept (the row is skipped); any other is converted
// again and replaced.
enum class TOverwriteParams : std::uint8_t {
  opRename = 0,
  opOverwrite = 1,
  opSkip = 2,
  opUpdate = 3
};

struct TPanelProfileInfo {
  TColor ColorPanelBackground = 0;
  TColor ColorItem = 0;
  TColor ColorItemFocused = 0;
  TColor ColorFont = 0;
};

struct TRunParams {
  bool bAutoConvert = false;
  bool bAutoClose = false;
  TOverwriteParams Overwrite = TOverwriteParams::opRename;
  bool bOverwriteParams = false;
  QString OutFile;
  QString OutDir;
  int Silent = 0;
  bool bSaveHtml = true;
  // -VERIFY[=ON|OFF|AR|STOP,...]: the proof of a CUE split and its rip-log check for this run
  // (-1: as the settings say, 0 off, 1 on); AR also looks the image up in AccurateRip, STOP
  // stops the split when the image differs from its rip log.
  int Verify = -1;
  bool bVerifyAccurateRip = false;
  bool bVerifyStop = false;
  // -PARALLEL=N: conversions at the same time for this run; 0: the setting.
  int Parallel = 0;
  // -SLICE=i/n: this run takes the albums that fall to slice i (1..n) of n; 0/0: all.
  int SliceIndex = 0;
  int SliceCount = 0;
  // -PLAN, -PLAN=file: the jobs are written as JSON Lines (to standard output when PlanFile is
  // empty or "-") and nothing runs.
  bool bPlan = false;
  QString PlanFile;
  // -REPORT=file: one JSON line per finished job ("-": standard output).
  QString ReportFile;
  // Switches whose value cannot be used, each "switch: reason": the run cannot start.
  QStringList BadSwitches;
};

struct TAppParams {
  bool DeleteIncomplete = false;
  bool AcceptAllMediaFiles = false;
  QString LanguageIni;
  QString ffmpeg;
  QString ffplay;
  QString MediaInfoDll;
  QString ToolsDir;
  QString LangDir;
  QString DataDir;
  QString StylesDir;
  QString DirListFile;
  QString LastDir;
  QString IniName;
  QString LnkShortName;
  QString AudioBitratesFile;
  QString CueFileMaskFile;
  QString ProfilesDir;
  // The profiles shipped with the program (read-only when installed).
  QString ShippedProfilesDir;
  QString LastProfileFile;
  QString LogDir;
  TColor ColorProgressDark = 0;
  TColor ColorProgressLight = 0;
  TColor ColorOK = 0;
  TColor ColorError = 0;
  bool DragAcceptDirectories = false;
  TPanelProfileInfo PanelProfile;
  QString BatPreview;
  TRunParams RunParams;
  // How many conversions run at the same time: -1 one per processor core, else 1 to
  // MaxParallelConversions.
  int ParallelConversions = -1;
};

constexpr int MaxParallelConversions = 32;
// The most conversions a run starts at the same time (-PARALLEL= may ask for up to this).
constexpr int MaxRunParallel = 64;

// The colours of the status texts of a conversion under the system style.
constexpr TColor DefaultColorOK = 0x00FF0000;
constexpr TColor DefaultColorError = 0x000000FF;

// Process-wide globals that live from start-up to exit.
extern TAppParams AppParams;
extern QString AppDir;
// The program folder InitAppParams takes instead of the executable's folder when not empty
// (tests run the windows over a program folder of their own).
extern QString ProgramDirOverride;

// Fills `P` with the start-up values; AppDir is the folder of the executable. The read-only
// folders and the writable ones (IniName, ProfilesDir) are those of GetProgramFolders
// (ProgramFolders.h): share/velmora and ~/.config/Velmora when installed.
void InitAppParams(TAppParams &P);
// The same with a given program folder (tests).
void InitAppParams(TAppParams &P, const QString &appDir);

// The configured path made absolute when that file exists; else the one in
// ToolsDir/FFmpeg; else the one on PATH; else empty.
QString GetFFmpegExe(const TAppParams &P);
QString GetFFplayExe(const TAppParams &P);

// The tools inside a tools folder: FFmpeg/ffmpeg, FFmpeg/ffplay, MediaInfo/libmediainfo.so.
QString FFmpegInTools(const QString &toolsDir);
QString FFplayInTools(const QString &toolsDir);
QString MediaInfoInTools(const QString &toolsDir);

// The preview script in the temporary folder.
QString GetPreviewBatFileName();
