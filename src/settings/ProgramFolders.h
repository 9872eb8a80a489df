#pragma once

#include <QString>

// Where Velmora keeps the files it writes: the settings file "Velmora.ini", profiles/ and
// logs. A portable program folder (one Velmora may write into) keeps them itself; an
// installed program (a read-only folder under /usr) keeps them in $XDG_CONFIG_HOME/Velmora,
// that is ~/.config/Velmora.

// True when a file can be created in `dir` (tried, not guessed from permission bits).
bool IsWritableDir(const QString &dir);

// $XDG_CONFIG_HOME when it is an absolute path, otherwise ~/.config.
QString UserConfigHome();

// The choice itself: `programDir` when writable, otherwise `configHome` + "/Velmora".
QString ChooseSettingsDir(const QString &programDir, bool programDirWritable,
                          const QString &configHome);

// ChooseSettingsDir for the real folders.
QString SettingsDir(const QString &programDir);

// Makes the profiles folder when it does not exist (errors are ignored). When it had to be
// made and it is not the shipped one, the shipped profiles ("*.ini" in `shippedDir`) are
// copied into it, so an installed program starts with them too.
void PrepareProfilesDir(const QString &profilesDir, const QString &shippedDir);
