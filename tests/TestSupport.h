#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <utility>

#include "conversion/JobPlanner.h"

// Helpers shared by every test executable.
namespace testsupport {

// Sets QT_QPA_PLATFORM=offscreen when it is unset: ctest's discovery runs the test
// executables at build time without the test environment.
void PrepareEnvironment();

// Folder of the real-world fixture files; empty when it is not there.
QString FixturesDir();
// Full path of a fixture file (e.g. "ape/taglib_mac-399.ape"); empty when missing.
QString Fixture(const QString &relative);

// The ffmpeg on PATH (Debian's package).
QString FFmpeg();

// Runs ffmpeg with the given arguments (after "-hide_banner -nostdin -y -loglevel error"),
// returns its exit code.
int RunFFmpeg(const QStringList &args, QString *output = nullptr);

// Makes an audio file with ffmpeg's lavfi sine source. `extra` goes before the output.
bool MakeSine(const QString &path, double seconds, const QStringList &extra = {},
              int sampleRate = 44100, int channels = 2);

// The text in a legacy code page, encoded by the iconv program ("CP1251", "SHIFT_JIS" ...);
// empty when iconv cannot encode it.
QByteArray EncodeText(const QString &text, const char *codePage);

// An APEv2 tag (version 2000, footer only) of text items: key and value bytes as given.
QByteArray ApeTextTag(const QList<std::pair<QByteArray, QByteArray>> &items);

// Writes bytes to a file, creating folders as needed.
bool WriteFile(const QString &path, const QByteArray &bytes);
QByteArray ReadFile(const QString &path);

// True when Debian's python3 (/usr/bin/python3) has mutagen, the independent tag reader.
bool HaveMutagen();

// The frames of an MP3's ID3v2 tag as mutagen reads them: "v2.3" and one "ID=text" per
// frame (values of a multi-value frame joined with "/"; a picture as "APIC=type|mime|
// description|sha1 of its data"), in file order. Empty when mutagen
// is not there or cannot read the file.
QStringList Id3FramesByMutagen(const QString &mp3);

// Gives a file an APEv2 tag with mutagen from key, value, key, value ...; false on failure.
bool WriteApeTagByMutagen(const QString &file, const QStringList &keyValues);

// A named pipe made at test time and watched by a background thread: whenever anybody
// opens it for reading (and would block in open() for want of a writer), the watcher notes
// it and opens and closes the writing end, so the reader goes on with end-of-file. Code that
// wrongly opens the pipe then fails the test instead of hanging it.
class TWatchedFifo {
 public:
  explicit TWatchedFifo(const QString &path);
  ~TWatchedFifo();
  TWatchedFifo(const TWatchedFifo &) = delete;
  TWatchedFifo &operator=(const TWatchedFifo &) = delete;
  // The pipe was made.
  bool Ok() const { return fOk; }
  // Somebody has opened the pipe for reading.
  bool WasOpened() const { return fOpened; }

 private:
  QByteArray fPath;
  bool fOk = false;
  std::atomic<bool> fStop{false};
  std::atomic<bool> fOpened{false};
  std::thread fWatcher;
};
// Adds a binary item (a cover: "name\0" + image) to the APEv2 tag of a file with mutagen,
// keeping the items already there; false on failure.
bool WriteApeBinaryItemByMutagen(const QString &file, const QString &key, const QByteArray &value);
// Restores an environment variable when the scope ends (also when a check fails).
class TEnvGuard {
 public:
  explicit TEnvGuard(const char *name);
  ~TEnvGuard();
  TEnvGuard(const TEnvGuard &) = delete;
  TEnvGuard &operator=(const TEnvGuard &) = delete;

 private:
  const char *fName;
  bool fWasSet;
  QByteArray fValue;
};

// Restores the current folder when the scope ends.
class TCurrentDirGuard {
 public:
  TCurrentDirGuard();
  ~TCurrentDirGuard();
  TCurrentDirGuard(const TCurrentDirGuard &) = delete;
  TCurrentDirGuard &operator=(const TCurrentDirGuard &) = delete;

 private:
  QString fDir;
};

// Plan settings with every encoder control at its default ("Auto" where a box offers it).
TPlanSettings DefaultPlanSettings();

// Plan settings that cut CUE tracks to WAV files named by their number ("<NO>") in `outDir`,
// every other setting at its default.
TPlanSettings CueTracksToWav(const QString &outDir);

// A small script standing in for ffmpeg, written into `dir` with its run bit set; its body is
// Python 3, with `ffmpeg` holding the path of the real ffmpeg and `args` the arguments it was
// given (the output file is args[-1]). Returns its path.
QString StandInFFmpeg(const QString &dir, const QString &name, const QString &pythonBody);
// A stand-in that runs the real ffmpeg at the input's own pace (-re), writing every packet
// to its output at once: a conversion that is really running and writing for as long as its
// input lasts.
QString SlowFFmpeg(const QString &dir);

// Files of a folder whose names start with "." (unfinished outputs left behind).
QStringList HiddenFiles(const QString &dir);

// Sets an environment variable for the lifetime of the object and restores the old value
// (or its absence) afterwards.
class TScopedEnv {
 public:
  TScopedEnv(const char *name, const QByteArray &value);

 private:
  TEnvGuard fGuard;
};

// Points HOME and XDG_CONFIG_HOME into `home` for the lifetime of the object, with the XDG
// user dirs naming `home`/Desktop-of-test as the desktop folder (not created).
class TScopedHome {
 public:
  explicit TScopedHome(const QString &home);
  QString Desktop() const { return fDesktop; }

 private:
  TScopedEnv fHome;
  TScopedEnv fConfig;
  QString fDesktop;
};

}  // namespace testsupport
