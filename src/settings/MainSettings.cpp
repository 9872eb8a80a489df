/*
 * Carries the main window's settings between section MAIN of the settings file and a plain
 * TMainSettings record. Loading starts from the values in force and overlays the entries that pass
 * their own tests, so a bad entry costs one setting and not the whole load. Saving goes key by key
 * and ends at the first failed write. Reading and writing spell the key names separately, so a
 * renamed key has to change in both.
 */
#include "settings/MainSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/Platform.h"
#include "settings/AppParams.h"
#include "ui/AppStrings.h"
#include "ui/FormatLangStr.h"
#include "util/IniFile.h"
#include "util/KW_FileSystem.h"
#include "util/KW_Strings.h"

namespace {

// The one section that reading, writing and the first-run test share; if they differed, saved
// values would not come back.
const QString kMain = QStringLiteral("MAIN");

// A path from the settings file made absolute against the program folder, so a relative
// entry means the same wherever Velmora is started from.
QString FullPath(const QString &path, const QString &programDir) {
  // An empty entry has to stay empty: absoluteFilePath would turn it into the program folder
  // itself, and ToolPath could no longer tell that nothing was set.
  if (path.isEmpty()) return path;
  return QDir::cleanPath(QDir(programDir).absoluteFilePath(path));
}

// Takes the configured tool only when its full path names an existing file. The fallback is
// returned without a test, so the result need not exist.
QString ToolPath(const QString &value, const QString &fallback, const QString &programDir) {
  const QString full = FullPath(value, programDir);
  return !full.isEmpty() && QFileInfo(full).isFile() ? full : fallback;
}

}  // namespace

// Missing and Ok give an empty text, since neither needs a message. The other states pick a
// reason, which is then put into one sentence with the file name; a new state needs its own case,
// or that reason stays empty.
QString SettingsFileProblem(const TIniFile &ini) {
  const TMainModuleStrings &M = CurrentAppStrings().Main;
  QString reason;
  switch (ini.State()) {
    case TIniFile::TState::Missing:
    case TIniFile::TState::Ok:
      return {};
    case TIniFile::TState::NotRegular:
      reason = M.FileNotRegular;
      break;
    case TIniFile::TState::TooLarge:
      reason = FormatLangStr(M.FileLargerThan, FormatSize(TIniFile::MaxFileBytes));
      break;
    case TIniFile::TState::Unreadable:
      reason = FormatLangStr(M.FileUnreadable, platform::SystemErrorText(ini.ReadError()));
      break;
  }
  return FormatLangStr(M.SettingsFileNotUsed, ini.FileName(), reason);
}

bool IsFirstRun(const QString &iniName) {
  // A folder or a device under this name counts as a first run too, because isFile holds only for
  // regular files and links to them.
  if (!QFileInfo(iniName).isFile()) return true;
  return TIniFile(iniName).ReadBool(kMain, QStringLiteral("Left"), true);
}

TMainSettings ReadMainSettings(const TIniFile &ini, const TMainSettings &current,
                               QSize primaryScreen, const QString &programDir) {
  TMainSettings s = current;
  auto str = [&](const char *key, const QString &def) {
    return ini.ReadString(kMain, QLatin1String(key), def);
  };
  auto integer = [&](const char *key, int def) {
    return ini.ReadInteger(kMain, QLatin1String(key), def);
  };
  auto boolean = [&](const char *key, bool def) {
    return ini.ReadBool(kMain, QLatin1String(key), def);
  };

  s.AcceptAllMediaFiles = boolean("AcceptAllMediaFiles", s.AcceptAllMediaFiles);
  // The tools inside the program folder are the fallback. (A path relative to the folder
  // Velmora was started from would let that folder decide what runs.)
  const QString tools = programDir + QStringLiteral("/tools");
  // An absent key hands in the tool path already in force, which goes through the same file test;
  // a tool that has since been removed therefore also gives way to the one in the tools folder.
  s.ffmpeg = ToolPath(str("ffmpeg", s.ffmpeg), FFmpegInTools(tools), programDir);
  s.MediaInfoDll =
      ToolPath(str("MediaInfoDll", s.MediaInfoDll), MediaInfoInTools(tools), programDir);
  // Made absolute before the test, so the folder that is checked is exactly the one that is
  // stored.
  const QString toolsDir = NormalizeDir(FullPath(str("ToolsDir", s.ToolsDir), programDir));
  if (DirExists(toolsDir)) s.ToolsDir = toolsDir;
  const QString stylesDir = str("StylesDir", s.StylesDir);
  if (DirExists(stylesDir)) s.StylesDir = stylesDir;

  // A mask of blanks alone counts as unset and leaves the mask in force.
  const QString mask = str("CueFileMask", s.CueFileMask).trimmed();
  if (!mask.isEmpty()) s.CueFileMask = mask;
  s.CueSaveM3u = boolean("CueSaveM3u", s.CueSaveM3u);
  const int gaps = integer("CueGaps", s.CueGaps);
  if (gaps >= 0 && gaps <= 2) s.CueGaps = gaps;
  s.CueHiddenTrack = boolean("CueHiddenTrack", s.CueHiddenTrack);
  s.CueVerify = boolean("CueVerify", s.CueVerify);
  s.CueAccurateRip = boolean("CueAccurateRip", s.CueAccurateRip);
  s.CueStopOnLogMismatch = boolean("CueStopOnLogMismatch", s.CueStopOnLogMismatch);
  s.cpOutputCollapsed = boolean("cpOutputCollapsed", s.cpOutputCollapsed);
  s.cpProfileCollapsed = boolean("cpProfileCollapsed", s.cpProfileCollapsed);
  s.cpAudioCollapsed = boolean("cpAudioCollapsed", s.cpAudioCollapsed);
  s.cpAdditionalCollapsed = boolean("cpAdditionalCollapsed", s.cpAdditionalCollapsed);
  s.LanguageIni = str("LanguageIni", s.LanguageIni);

  s.Left = integer("Left", s.Left);
  // A monitor to the left of the primary one gives negative positions, so Left may go down by one
  // primary width: at 1920, -1920 stays and -1921 becomes 0.
  if (s.Left > primaryScreen.width() || s.Left < -primaryScreen.width()) s.Left = 0;
  s.Top = integer("Top", s.Top);
  // Top has no negative range: -1 becomes 0, as does 1081 on a screen 1080 high, while 1080 itself
  // stays.
  if (s.Top < 0 || s.Top > primaryScreen.height()) s.Top = 0;
  s.Width = integer("Width", s.Width);
  s.Height = integer("Height", s.Height);
  s.Maximized = boolean("Maximized", s.Maximized);

  // The overwrite list has four entries, the after-conversion list three; another index
  // would leave the box without a choice.
  const int outputExists = integer("cbOutputExists", s.cbOutputExists);
  if (outputExists >= 0 && outputExists <= 3) s.cbOutputExists = outputExists;
  const int after = integer("cbAfterConversion", s.cbAfterConversion);
  if (after >= 0 && after <= 2) s.cbAfterConversion = after;
  s.OutIn = boolean("OutIn", s.OutIn);
  s.OutDir = str("OutDir", s.OutDir);

  // The same widths as the defaults of TMainSettings::lvColumn; a change to one list belongs in
  // the other as well.
  static const int kLvFallback[5] = {40, 120, 120, 60, 60};
  for (int i = 0; i < 5; ++i) {
    // Keys count from 1 and the array from 0: lvColumn5 fills lvColumn[4], where a stored 0 or 801
    // gives 60.
    const QByteArray key = "lvColumn" + QByteArray::number(i + 1);
    const int w = integer(key.constData(), s.lvColumn[i]);
    s.lvColumn[i] = (w < 1 || w > 800) ? kLvFallback[i] : w;
  }
  for (int i = 0; i < 7; ++i) {
    const QByteArray key = "lvCueColumn" + QByteArray::number(i + 1);
    const int w = integer(key.constData(), s.lvCueColumn[i]);
    // Two different replacements: 10 or less becomes 20, more than 800 becomes 40, and 11 to 800
    // stay as stored.
    s.lvCueColumn[i] = w < 11 ? 20 : (w > 800 ? 40 : w);
  }
  s.GridLines = boolean("GridLines", s.GridLines);
  const QString lastDir = str("LastDir", QString());
  if (DirExists(lastDir)) s.LastDir = lastDir;
  // Each pair ties a key to the field of the local record it fills; another remembered folder
  // needs one more pair here and its key in WriteMainSettings.
  for (const auto &[key, field] : {std::pair{"LastDirAddFolder", &s.LastDirAddFolder},
                                   std::pair{"LastDirCue", &s.LastDirCue},
                                   std::pair{"LastDirFileList", &s.LastDirFileList},
                                   std::pair{"LastDirScript", &s.LastDirScript}}) {
    const QString dir = str(key, QString());
    if (DirExists(dir)) *field = dir;
  }
  s.DragAcceptDirectories = boolean("DragAcceptDirectories", s.DragAcceptDirectories);
  s.StyleName = str("StyleName", s.StyleName);
  const int parallel = integer("ParallelConversions", s.ParallelConversions);
  // -1 is the only value below 1 that passes; 0, or a number above MaxParallelConversions, leaves
  // the setting in force.
  if (parallel == -1 || (parallel >= 1 && parallel <= MaxParallelConversions))
    s.ParallelConversions = parallel;
  return s;
}

// The && chains run from left to right and stop at the first false, which gives both the key order
// and the early end. A key added to a chain is written at the place where it stands.
bool WriteMainSettings(TIniFile &ini, const TMainSettings &s) {
  auto str = [&](const char *key, const QString &v) {
    return ini.WriteString(kMain, QLatin1String(key), v);
  };
  auto integer = [&](const char *key, int v) {
    return ini.WriteInteger(kMain, QLatin1String(key), v);
  };
  auto boolean = [&](const char *key, bool v) {
    return ini.WriteBool(kMain, QLatin1String(key), v);
  };
  if (!str("LanguageIni", s.LanguageIni) || !boolean("Maximized", s.Maximized)) return false;
  // While maximised the file keeps the last normal bounds.
  if (!s.Maximized && !(integer("Left", s.Left) && integer("Top", s.Top) &&
                        integer("Width", s.Width) && integer("Height", s.Height)))
    return false;
  if (!(integer("cbOutputExists", s.cbOutputExists) &&
        integer("cbAfterConversion", s.cbAfterConversion) && boolean("OutIn", s.OutIn) &&
        str("OutDir", s.OutDir) && str("CueFileMask", s.CueFileMask) &&
        boolean("CueSaveM3u", s.CueSaveM3u) && integer("CueGaps", s.CueGaps) &&
        boolean("CueHiddenTrack", s.CueHiddenTrack) && boolean("CueVerify", s.CueVerify) &&
        boolean("CueAccurateRip", s.CueAccurateRip) &&
        boolean("CueStopOnLogMismatch", s.CueStopOnLogMismatch)))
    return false;
  // One-based key numbers, as ReadMainSettings looks them up; the array sizes are repeated as loop
  // limits in both functions.
  for (int i = 0; i < 5; ++i)
    if (!integer(QByteArray("lvColumn" + QByteArray::number(i + 1)).constData(), s.lvColumn[i]))
      return false;
  for (int i = 0; i < 7; ++i)
    if (!integer(QByteArray("lvCueColumn" + QByteArray::number(i + 1)).constData(),
                 s.lvCueColumn[i]))
      return false;
  return boolean("GridLines", s.GridLines) && str("LastDir", s.LastDir) &&
         boolean("DragAcceptDirectories", s.DragAcceptDirectories) &&
         str("StylesDir", s.StylesDir) && str("StyleName", s.StyleName) &&
         boolean("cpOutputCollapsed", s.cpOutputCollapsed) &&
         boolean("cpProfileCollapsed", s.cpProfileCollapsed) &&
         boolean("cpAudioCollapsed", s.cpAudioCollapsed) &&
         boolean("cpAdditionalCollapsed", s.cpAdditionalCollapsed) &&
         integer("ParallelConversions", s.ParallelConversions) &&
         str("LastDirAddFolder", s.LastDirAddFolder) && str("LastDirCue", s.LastDirCue) &&
         str("LastDirFileList", s.LastDirFileList) && str("LastDirScript", s.LastDirScript);
}

// writableLocation may return an empty string or a folder that does not exist, so both are tested
// before Music is offered.
QString DefaultDialogFolder() {
  const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  if (!music.isEmpty() && QFileInfo(music).isDir()) return music;
  return QDir::homePath();
}
