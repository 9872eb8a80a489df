#pragma once

#include <QString>

// Where Velmora's own files live. A portable Velmora keeps everything in the folder of its
// executable (lang/, data/, styles/, tools/, profiles/, Velmora.ini). An installed one (a
// package: the executable in <prefix>/bin) finds its read-only parts in
// <prefix>/share/velmora. What Velmora writes (the settings file "Velmora.ini", profiles/,
// logs) stays in the program folder when Velmora may write there, otherwise it goes to
// $XDG_CONFIG_HOME/Velmora, that is ~/.config/Velmora.
struct TProgramFolders {
  // lang/, data/, styles/, tools/ and the shipped profiles.
  QString ReadOnlyDir;
  // Velmora.ini and the user's profiles.
  QString WritableDir;
  // The installed layout was found.
  bool bInstalled = false;
};

// `exeDir`: the executable's folder; `userConfigDir`: the per-user folder Velmora writes to
// when it cannot write beside itself ($XDG_CONFIG_HOME/Velmora). The installed layout is
// taken when `exeDir` holds no data/ folder of its own and <exeDir>/../share/velmora exists;
// an installed executable's folder (/usr/bin) is never written to, even by root.
TProgramFolders GetProgramFolders(const QString &exeDir, const QString &userConfigDir);

// True when a file can be created in `dir` (tried, not guessed from permission bits).
bool IsWritableDir(const QString &dir);

// $XDG_CONFIG_HOME when it is an absolute path, otherwise ~/.config.
QString UserConfigHome();
// UserConfigHome() + "/Velmora".
QString UserConfigDir();

// Makes the profiles folder when it does not exist (errors are ignored). When it had to be
// made and it is not the shipped one, the shipped profiles ("*.ini" in `shippedDir`) are
// copied into it, so an installed program starts with them too.
void PrepareProfilesDir(const QString &profilesDir, const QString &shippedDir);
