#pragma once

#include <QSize>
#include <QString>
#include <array>

class TIniFile;

// What the settings file keeps of the main window in section MAIN, as plain values. The
// window reads its controls into this record before saving and applies it after loading.
struct TMainSettings {
  // Read only: never written, so values set by hand survive.
  bool AcceptAllMediaFiles = false;
  QString ffmpeg;
  QString MediaInfoDll;
  QString ToolsDir;

  QString StylesDir;
  QString CueFileMask;
  bool CueSaveM3u = true;
  int CueGaps = 0;              // TCueGaps: 0 leave out, 1 append to the previous track, 2 start
  bool CueHiddenTrack = false;  // the audio before track 1 becomes track 0
  // A CUE split proves its tracks against the image (and the image against its rip log),
  // looks the image up in the AccurateRip database, stops when it differs from its rip log.
  bool CueVerify = true;
  bool CueAccurateRip = false;
  bool CueStopOnLogMismatch = false;
  bool cpOutputCollapsed = false;
  bool cpProfileCollapsed = false;
  bool cpAudioCollapsed = false;
  bool cpAdditionalCollapsed = true;
  QString LanguageIni;
  // Normal bounds of the main window: frame position, client size.
  int Left = 0;
  int Top = 0;
  int Width = 918;
  int Height = 615;
  bool Maximized = false;
  int cbOutputExists = 0;     // 0 rename, 1 overwrite, 2 skip, 3 update
  int cbAfterConversion = 0;  // 0 nothing, 1 close the program, 2 power off
  bool OutIn = true;          // output folder = input folder
  QString OutDir;
  std::array<int, 5> lvColumn{40, 120, 120, 60, 60};
  std::array<int, 7> lvCueColumn{40, 40, 40, 40, 40, 40, 40};
  bool GridLines = false;
  QString LastDir;  // initial folder of the Add files dialog
  // The last folders of the other dialogs, each its own: Add folder, Open CUE sheet, the
  // file-list dialogs, the script dialog.
  QString LastDirAddFolder;
  QString LastDirCue;
  QString LastDirFileList;
  QString LastDirScript;
  bool DragAcceptDirectories = true;
  QString StyleName = QStringLiteral("Windows");
  int ParallelConversions = -1;  // -1 one per processor core
};

// True unless the settings file exists and its MAIN/Left reads as 0 (a Boolean, default
// true): the first-run test that decides how the language is chosen.
bool IsFirstRun(const QString &iniName);

// Reads section MAIN over `current` (the values in force), key by key with each key's rule:
// a missing key or an unusable value keeps the current value; a window edge beyond the
// primary screen becomes 0; column widths out of range take fixed widths; folders are taken
// only when they exist; a tool path that does not name a file becomes the tool inside
// `programDir`/tools. Relative tool paths are taken relative to `programDir`.
TMainSettings ReadMainSettings(const TIniFile &ini, const TMainSettings &current,
                               QSize primaryScreen, const QString &programDir);

// Why the settings file is not used although something stands under its name (a named
// pipe, a device, a file too large or unreadable); empty when it is read or missing.
QString SettingsFileProblem(const TIniFile &ini);

// Writes the keys the program saves, in their order (the bounds only when not maximised).
// Stops at the first key that cannot be written and returns false; the keys before it
// stay written.
bool WriteMainSettings(TIniFile &ini, const TMainSettings &s);

// Where a file dialog starts before the user has chosen a folder in it: the user's Music
// folder (XDG user dirs), else the home folder.
QString DefaultDialogFolder();
