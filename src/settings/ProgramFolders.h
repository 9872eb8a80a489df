#pragma once

#include <QString>

// Where Velmora's own files live. A portable Velmora keeps everything in the folder of its
// executable (lang/, data/, styles/, tools/, profiles/, Velmora.ini). An installed one (a
// package: the executable in <prefix>/bin) finds its read-only parts in
// <prefix>/share/velmora and keeps what it writes in the user's configuration folder.
struct TProgramFolders {
  // lang/, data/, styles/, tools/ and the shipped profiles.
  QString ReadOnlyDir;
  // Velmora.ini and the user's profiles.
  QString WritableDir;
  // The installed layout was found.
  bool bInstalled = false;
};

// `exeDir`: the executable's folder; `userConfigDir`: the per-user folder Velmora writes to
// when it is installed ($XDG_CONFIG_HOME/Velmora). The installed layout is taken when
// `exeDir` holds no data/ folder of its own and <exeDir>/../share/velmora exists; a
// portable folder is written to when it is writable, otherwise `userConfigDir` is used.
TProgramFolders GetProgramFolders(const QString &exeDir, const QString &userConfigDir);

// $XDG_CONFIG_HOME/Velmora (~/.config/Velmora).
QString UserConfigDir();
