#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// Application-wide parameters: folders, tool paths, file names, colours and the
// parameters given on the command line.

// $00BBGGRR: low byte red, then green, then blue.
using TColor = std::uint32_t;

enum class TOverwriteParams : std::uint8_t { opRename = 0, opOverwrite = 1, opSkip = 2 };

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
