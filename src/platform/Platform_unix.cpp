#include <errno.h>
#include <iconv.h>
#include <locale.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <uchardet.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "platform/Platform.h"

namespace platform {

QString ExecutablePath() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

QString ExecutableName(const QString &baseName) { return baseName; }

QString MediaInfoLibraryName() { return QStringLiteral("libmediainfo.so"); }
QString MediaInfoSystemLibrary() { return QStringLiteral("libmediainfo.so.0"); }

QByteArray ConsoleEncode(const QString &text) { return text.toUtf8(); }

bool DecodeCodePage(const QByteArray &bytes, const char *codePage, QString &out,
                    bool replaceInvalid) {
  iconv_t cd = iconv_open("UTF-8", codePage);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // Four UTF-8 bytes per input byte at most; a replaced byte takes three.
  QByteArray result;
  result.resize(bytes.size() * 4 + 16);
  char *in = const_cast<char *>(bytes.constData());
  size_t inLeft = static_cast<size_t>(bytes.size());
  char *outPtr = result.data();
  size_t outLeft = static_cast<size_t>(result.size());
  bool ok = true;
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) break;
    // EILSEQ: a byte the code page does not define; EINVAL: a sequence cut off at the end.
    if (!replaceInvalid || (errno != EILSEQ && errno != EINVAL) || outLeft < 3) {
      ok = false;
      break;
    }
    memcpy(outPtr, "\xEF\xBF\xBD", 3);
    outPtr += 3;
    outLeft -= 3;
    ++in;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
  }
  iconv_close(cd);
  if (!ok) return false;
  result.truncate(result.size() - static_cast<qsizetype>(outLeft));
  out = QString::fromUtf8(result);
  return true;
}

QByteArray DetectCodePage(const QByteArray &bytes) {
  uchardet_t ud = uchardet_new();
  if (!ud) return {};
  QByteArray name;
  if (uchardet_handle_data(ud, bytes.constData(), static_cast<size_t>(bytes.size())) == 0) {
    uchardet_data_end(ud);
    name = QByteArray(uchardet_get_charset(ud));
  }
  uchardet_delete(ud);
  return name;
}

void ClearFileAttributes(const QString &path) {
  QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner | QFile::ReadOwner);
}

void EnsureUtf8Locale() {
  const char *current = setlocale(LC_CTYPE, "");
  const QByteArray name = current ? QByteArray(current) : QByteArray("C");
  if (name == "C" || name == "POSIX") setlocale(LC_CTYPE, "C.UTF-8");
}

namespace {
TPowerOffFunction &PowerOffFn() {
  static TPowerOffFunction fn = [] {
    return QProcess::startDetached(QStringLiteral("systemctl"), {QStringLiteral("poweroff")});
  };
  return fn;
}
}  // namespace

void SetPowerOffFunction(TPowerOffFunction fn) { PowerOffFn() = std::move(fn); }
bool PowerOff() { return PowerOffFn() ? PowerOffFn()() : false; }

namespace {
// Parent id from /proc/PID/stat: "pid (comm) state ppid ..."; comm may hold blanks and ")".
qint64 ParentPid(const QString &pid) {
  QFile f(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray stat = f.readAll();
  const qsizetype close = stat.lastIndexOf(')');
  if (close < 0) return -1;
  const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
  if (fields.size() < 2) return -1;
  bool ok = false;
  const qint64 ppid = fields.at(1).toLongLong(&ok);
  return ok ? ppid : -1;
}
}  // namespace

int KillChildProcessesByExe(const QString &exePath) {
  QString wanted = exePath;
  if (!wanted.contains(QLatin1Char('/'))) wanted = QDir::current().absoluteFilePath(wanted);
  wanted = QFileInfo(wanted).canonicalFilePath();
  if (wanted.isEmpty()) return 0;
  const qint64 self = getpid();
  int killed = 0;
  const QStringList pids =
      QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString &pid : pids) {
    bool ok = false;
    const qint64 id = pid.toLongLong(&ok);
    if (!ok || ParentPid(pid) != self) continue;
    const QString exe =
        QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).canonicalFilePath();
    if (exe.isEmpty() || exe != wanted) continue;
    if (kill(static_cast<pid_t>(id), SIGKILL) == 0) ++killed;
  }
  return killed;
}

QString SystemErrorText(int code) { return QString::fromLocal8Bit(strerror(code)); }

bool HasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool FileIdOf(const QString &path, TFileId &id) {
  struct stat st {};
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
  id.Device = static_cast<quint64>(st.st_dev);
  id.Inode = static_cast<quint64>(st.st_ino);
  return true;
}

}  // namespace platform
