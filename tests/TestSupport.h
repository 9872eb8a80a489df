#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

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

// Writes bytes to a file, creating folders as needed.
bool WriteFile(const QString &path, const QByteArray &bytes);
QByteArray ReadFile(const QString &path);

// True when Debian's python3 (/usr/bin/python3) has mutagen, the independent tag reader.
bool HaveMutagen();

// The frames of an MP3's ID3v2 tag as mutagen reads them: "v2.3" and one "ID=text" per
// frame (values of a multi-value frame joined with "/"), in file order. Empty when mutagen
// is not there or cannot read the file.
QStringList Id3FramesByMutagen(const QString &mp3);

// Gives a file an APEv2 tag with mutagen from key, value, key, value ...; false on failure.
bool WriteApeTagByMutagen(const QString &file, const QStringList &keyValues);

// Sets an environment variable for the lifetime of the object and restores the old value
// (or its absence) afterwards.
class TScopedEnv {
 public:
  TScopedEnv(const char *name, const QByteArray &value);
  ~TScopedEnv();
  TScopedEnv(const TScopedEnv &) = delete;
  TScopedEnv &operator=(const TScopedEnv &) = delete;

 private:
  const char *fName;
  bool fHad;
  QByteArray fOld;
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
