#include <errno.h>
#include <iconv.h>
#include <locale.h>
#include <sys/stat.h>
#include <uchardet.h>

#include <QCoreApplication>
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

bool DecodeCodePage(const QByteArray &bytes, const char *codePage, QString &out) {
  iconv_t cd = iconv_open("UTF-8", codePage);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  QByteArray result;
  result.resize(bytes.size() * 4 + 16);
  char *in = const_cast<char *>(bytes.constData());
  size_t inLeft = static_cast<size_t>(bytes.size());
  char *outPtr = result.data();
  size_t outLeft = static_cast<size_t>(result.size());
  const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return false;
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

bool HasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace platform
