/*
 * Works out where the program finds its tools and data and where it writes, and keeps the result
 * in the global AppParams. InitAppParams fills a parameter set from one program folder, split into
 * a read-only and a writable part. The GetFFmpegExe and GetFFplayExe lookups then read that set
 * and check the disk at each call, so a tool added or removed later is noticed.
 */
#include "settings/AppParams.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/Platform.h"
#include "settings/ProgramFolders.h"
#include "util/KW_FileSystem.h"

TAppParams AppParams;
QString AppDir;
QString ProgramDirOverride;

namespace {

QString ToolPath(const QString &toolsDir, const QString &sub, const QString &name) {
  return toolsDir + QLatin1Char('/') + sub + QLatin1Char('/') + name;
}

bool IsFile(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

// A relative configured path is taken from the current directory, and a folder of that name does
// not count. A configured file that is gone is no error: the search just moves on.
QString ResolveTool(const QString &configured, const QString &inTools, const QString &onPath) {
  if (!configured.isEmpty()) {
    const QString full = QFileInfo(configured).absoluteFilePath();
    if (IsFile(full)) return full;
  }
  if (IsFile(inTools)) return inTools;
  return QStandardPaths::findExecutable(onPath);
}

}  // namespace

QString FFmpegInTools(const QString &toolsDir) {
  return ToolPath(toolsDir, QStringLiteral("FFmpeg"),
                  platform::ExecutableName(QStringLiteral("ffmpeg")));
}

QString FFplayInTools(const QString &toolsDir) {
  return ToolPath(toolsDir, QStringLiteral("FFmpeg"),
                  platform::ExecutableName(QStringLiteral("ffplay")));
}

QString MediaInfoInTools(const QString &toolsDir) {
  return ToolPath(toolsDir, QStringLiteral("MediaInfo"), platform::MediaInfoLibraryName());
}

void InitAppParams(TAppParams &P) {
  // The global is set here alone; the overload with a given folder leaves AppDir as it was.
  AppDir = ProgramDirOverride.isEmpty() ? ExeDir() : ProgramDirOverride;
  InitAppParams(P, AppDir);
}

void InitAppParams(TAppParams &P, const QString &appDir) {
  // Installed from a package, the read-only parts stand in <prefix>/share/velmora and what
  // Velmora writes goes to ~/.config/Velmora.
  const TProgramFolders folders = GetProgramFolders(appDir, UserConfigDir());
  const QString shared = folders.ReadOnlyDir;
  // Resets everything, including the command-line values in RunParams, so those have to be filled
  // in after this call. Fields not assigned below keep their defaults: ffplay stays empty, and
  // GetFFplayExe then starts with the tools folder.
  P = TAppParams{};
  P.RunParams = TRunParams{};
  P.ToolsDir = shared + QStringLiteral("/tools");
  P.LangDir = shared + QStringLiteral("/lang");
  P.DataDir = shared + QStringLiteral("/data");
  P.StylesDir = shared + QStringLiteral("/styles");
  P.ShippedProfilesDir = shared + QStringLiteral("/profiles");
  P.ffmpeg = FFmpegInTools(P.ToolsDir);
  P.MediaInfoDll = MediaInfoInTools(P.ToolsDir);
  P.LastDir = appDir;
  P.LanguageIni.clear();
  const QString writable = folders.WritableDir;
  P.IniName = writable + QStringLiteral("/Velmora.ini");
  P.AudioBitratesFile = P.DataDir + QStringLiteral("/audio_bitrates.txt");
  P.CueFileMaskFile = P.DataDir + QStringLiteral("/cue_file_mask.txt");
  P.ProfilesDir = writable + QStringLiteral("/profiles");
  P.LastProfileFile = P.ProfilesDir + QStringLiteral("/__Last.ini");
  P.ColorProgressDark = 0x00683F2D;
  P.ColorProgressLight = 0x00FF0000;
  P.ColorOK = DefaultColorOK;
  P.ColorError = DefaultColorError;
  P.DragAcceptDirectories = true;
  P.AcceptAllMediaFiles = false;
}

QString GetFFmpegExe(const TAppParams &P) {
  return ResolveTool(P.ffmpeg, FFmpegInTools(P.ToolsDir),
                     platform::ExecutableName(QStringLiteral("ffmpeg")));
}

QString GetFFplayExe(const TAppParams &P) {
  return ResolveTool(P.ffplay, FFplayInTools(P.ToolsDir),
                     platform::ExecutableName(QStringLiteral("ffplay")));
}

QString GetPreviewBatFileName() {
  QString dir = NormalizeDir(GetTempDir());
  if (dir.isEmpty()) dir = QStringLiteral("/tmp");
  // For the root folder the name is dropped, so the result starts with one slash instead of two.
  if (dir == QLatin1String("/")) dir.clear();
  return dir + QStringLiteral("/korvath_velmora_preview.sh");
}
