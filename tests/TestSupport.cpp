/*
 * Makes test inputs and reads results back, mostly by running ffmpeg, iconv and python3 with
 * mutagen as child processes, so the expected values do not come from the code under test. Nothing
 * here records a gtest failure: the media and tag helpers return false, -1 or an empty value,
 * which the calling test has to check. The guard classes save process-wide state when built and
 * put it back when destroyed, so guards over the same variable must nest.
 */
#include "TestSupport.h"

#include "conversion/EncodingParams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <chrono>

namespace testsupport {

// Has to run before the application object is built, because Qt picks its platform plugin then. A
// platform already chosen by the caller is kept, while the SDL and D-Bus values are overwritten.
void PrepareEnvironment() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("SDL_VIDEODRIVER", "dummy");
  qputenv("SDL_AUDIODRIVER", "dummy");
  // No test shows the desktop's notifications.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

QString FixturesDir() {
  const QString dir = QStringLiteral(VELMORA_FIXTURES_DIR);
  return QFileInfo(dir).isDir() ? QDir(dir).absolutePath() : QString();
}

QString Fixture(const QString &relative) {
  const QString dir = FixturesDir();
  // Without this check a missing folder would turn "ape/x.ape" into the absolute path
  // "/ape/x.ape".
  if (dir.isEmpty()) return {};
  const QString p = dir + QLatin1Char('/') + relative;
  return QFileInfo::exists(p) ? p : QString();
}

QString FFmpeg() { return QStandardPaths::findExecutable(QStringLiteral("ffmpeg")); }

int RunFFmpeg(const QStringList &args, QString *output) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  QStringList all{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
                  QStringLiteral("-loglevel"), QStringLiteral("error")};
  all += args;
  p.start(FFmpeg(), all);
  // Also false when ffmpeg could not be started. `output` is then left untouched, and a process
  // still running is killed by QProcess's destructor.
  if (!p.waitForFinished(120000)) return -1;
  if (output) *output = QString::fromUtf8(p.readAll());
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool MakeSine(const QString &path, double seconds, const QStringList &extra, int sampleRate,
              int channels) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QStringList args{
      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
      QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(sampleRate).arg(seconds)};
  // The sine source is mono, so -ac is what yields the requested channel count. `extra` follows it
  // and can override it, since ffmpeg takes the last value of a repeated option.
  args << QStringLiteral("-ac") << QString::number(channels);
  args += extra;
  args << path;
  return RunFFmpeg(args) == 0 && QFileInfo::exists(path);
}

QByteArray EncodeText(const QString &text, const char *codePage) {
  QProcess p;
  p.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                    QStringLiteral("-t"), QString::fromLatin1(codePage)});
  p.write(text.toUtf8());
  // iconv reads until end-of-file: with the channel left open it would wait for more input until
  // the timeout.
  p.closeWriteChannel();
  if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return {};
  return p.readAllStandardOutput();
}

QByteArray ApeTextTag(const QList<std::pair<QByteArray, QByteArray>> &items) {
  auto le32 = [](quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
  };
  QByteArray body;
  // Each item is value size, flags, key, a zero byte, value. The zero ends the key only; the
  // value's end is known from its size.
  for (const auto &[key, value] : items)
    body += le32(quint32(value.size())) + le32(0) + key + '\0' + value;
  // The size field counts the items and this 32-byte footer. One item "Title" = "Bee" takes 4 + 4
  // + 5 + 1 + 3 = 17 bytes, so the field holds 49.
  return body + "APETAGEX" + le32(2000) + le32(quint32(body.size() + 32)) +
         le32(quint32(items.size())) + le32(0) + QByteArray(8, '\0');
}

bool WriteFile(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(bytes) == bytes.size();
}

// An unreadable file and an empty one give the same result.
QByteArray ReadFile(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

bool HaveMutagen() {
  return QProcess::execute(QStringLiteral("/usr/bin/python3"),
                           {QStringLiteral("-c"), QStringLiteral("import mutagen")}) == 0;
}

// translate=False keeps the frames as stored instead of upgrading them to their ID3v2.4 forms. A
// frame without text other than APIC makes the script raise, which empties the whole result.
QStringList Id3FramesByMutagen(const QString &mp3) {
  QProcess p;
  p.start(
      QStringLiteral("/usr/bin/python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import hashlib, sys\n"
                      "from mutagen.id3 import ID3\n"
                      "t = ID3(sys.argv[1], translate=False)\n"
                      "print('v2.%d' % t.version[1])\n"
                      "for f in t.values():\n"
                      "    if f.FrameID == 'APIC':\n"
                      "        print('APIC=%d|%s|%s|%s' % (f.type, f.mime, f.desc,\n"
                      "              hashlib.sha1(f.data).hexdigest()))\n"
                      "    else:\n"
                      "        print('%s=%s' % (f.FrameID, '/'.join(str(x) for x in f.text)))\n"),
       mp3});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Starts from a blank tag, so one already in the file is replaced. An odd number of strings makes
// the script fail on the missing value.
bool WriteApeTagByMutagen(const QString &file, const QStringList &keyValues) {
  QStringList args{QStringLiteral("-c"),
                   QStringLiteral("import sys\n"
                                  "from mutagen.apev2 import APEv2\n"
                                  "t = APEv2()\n"
                                  "a = sys.argv[2:]\n"
                                  "for i in range(0, len(a), 2): t[a[i]] = a[i + 1]\n"
                                  "t.save(sys.argv[1])\n"),
                   file};
  args += keyValues;
  return QProcess::execute(QStringLiteral("/usr/bin/python3"), args) == 0;
}

TWatchedFifo::TWatchedFifo(const QString &path) : fPath(QFile::encodeName(path)) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  // mkfifo fails when the path already exists; no thread is started then.
  fOk = ::mkfifo(fPath.constData(), 0600) == 0;
  if (!fOk) return;
  fWatcher = std::thread([this] {
    while (!fStop) {
      // Opening the writing end without blocking succeeds only while a reader has it open.
      const int fd = ::open(fPath.constData(), O_WRONLY | O_NONBLOCK);
      // With no reader the open fails at once with ENXIO and the loop tries again 20 ms later.
      if (fd >= 0) {
        fOpened = true;
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
}

TWatchedFifo::~TWatchedFifo() {
  // The flag must be set before join(), or the loop would never end. The thread uses this object's
  // members, so it has to finish before they go; it is not joinable when the pipe was not made.
  fStop = true;
  if (fWatcher.joinable()) fWatcher.join();
}

bool WriteApeBinaryItemByMutagen(const QString &file, const QString &key, const QByteArray &value) {
  QTemporaryDir dir;
  const QString valueFile = dir.filePath(QStringLiteral("value.bin"));
  // The value travels through a file because a program argument cannot hold zero bytes, which a
  // cover item contains. The folder outlives the script, as execute() waits for it.
  if (!WriteFile(valueFile, value)) return false;
  return QProcess::execute(
             QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys\n"
                             "from mutagen.apev2 import APEv2, APEValue, BINARY\n"
                             "try:\n"
                             "    t = APEv2(sys.argv[1])\n"
                             "except Exception:\n"
                             "    t = APEv2()\n"
                             "t[sys.argv[2]] = APEValue(open(sys.argv[3], 'rb').read(), BINARY)\n"
                             "t.save(sys.argv[1])\n"),
              file, key, valueFile}) == 0;
}

// Keeps the pointer, not a copy of the name, so the name must outlive the guard, as a string
// literal does.
TEnvGuard::TEnvGuard(const char *name)
    : fName(name), fWasSet(qEnvironmentVariableIsSet(name)), fValue(qgetenv(name)) {}

TEnvGuard::~TEnvGuard() {
  // A variable set to an empty string is restored as empty, not removed.
  if (fWasSet)
    qputenv(fName, fValue);
  else
    qunsetenv(fName);
}

TCurrentDirGuard::TCurrentDirGuard() : fDir(QDir::currentPath()) {}
TCurrentDirGuard::~TCurrentDirGuard() { QDir::setCurrent(fDir); }

TPlanSettings DefaultPlanSettings() {
  TPlanSettings settings;
  settings.Controls = DefaultEncoderControls(PreparedEncoderControls(QStringLiteral("Auto")),
                                             QStringLiteral("Auto"));
  return settings;
}

TPlanSettings CueTracksToWav(const QString &outDir) {
  TPlanSettings settings = DefaultPlanSettings();
  settings.Controls.IsCue = true;
  settings.Controls.OutputFormat = enc::ofWAV;
  settings.CueMask = QStringLiteral("<NO>");
  settings.Naming.bOutDirIsInDir = false;
  settings.Naming.edOutDir = outDir;
  return settings;
}

QString StandInFFmpeg(const QString &dir, const QString &name, const QString &pythonBody) {
  const QString path = dir + QLatin1Char('/') + name;
  // The real ffmpeg's full path is fixed when the script is written. `pythonBody` runs at the top
  // level, so its first line must not be indented.
  const QString script = QStringLiteral("#!/usr/bin/python3\nimport os, sys, subprocess\n") +
                         QStringLiteral("ffmpeg = '") + FFmpeg() +
                         QStringLiteral("'\nargs = sys.argv[1:]\n") + pythonBody +
                         QLatin1Char('\n');
  WriteFile(path, script.toUtf8());
  QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner |
                                  QFileDevice::ExeGroup | QFileDevice::ExeOther);
  return path;
}

QString SlowFFmpeg(const QString &dir) {
  return StandInFFmpeg(dir, QStringLiteral("slow-ffmpeg"),
                       QStringLiteral("os.execv(ffmpeg, [ffmpeg, '-re'] + args[:-1] + "
                                      "['-flush_packets', '1', args[-1]])"));
}

QStringList HiddenFiles(const QString &dir) {
  // The Hidden flag is needed as well as the pattern, since QDir otherwise skips dot files. The
  // Files filter leaves out "." and "..".
  return QDir(dir).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
}

// fGuard is built before the body runs, so it records the old value, not the new one.
TScopedEnv::TScopedEnv(const char *name, const QByteArray &value) : fGuard(name) {
  qputenv(name, value);
}

TScopedHome::TScopedHome(const QString &home)
    : fHome("HOME", home.toLocal8Bit()),
      fConfig("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit()),
      fDesktop(home + QStringLiteral("/Desktop-of-test")) {
  // Whoever reads this file expands $HOME, which fHome has already pointed at `home`. WriteFile
  // creates .config if needed.
  WriteFile(home + QStringLiteral("/.config/user-dirs.dirs"),
            "XDG_DESKTOP_DIR=\"$HOME/Desktop-of-test\"\n");
}

}  // namespace testsupport
