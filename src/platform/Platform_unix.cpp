#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <locale.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <uchardet.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <algorithm>
#include <vector>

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

qint64 ProcessId() { return getpid(); }

bool FileStampOf(const QString &path, TFileStamp &stamp) {
  struct stat st {};
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
  stamp.Regular = S_ISREG(st.st_mode);
  stamp.Size = static_cast<qint64>(st.st_size);
  stamp.ModifiedNs = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.Device = static_cast<quint64>(st.st_dev);
  stamp.Inode = static_cast<quint64>(st.st_ino);
  return true;
}

TReadFileResult ReadRegularFile(const QString &path, qint64 maxBytes, QByteArray &bytes,
                                qint64 *size, int *error) {
  bytes.clear();
  auto failed = [error](TReadFileResult r, int e) {
    if (error) *error = e;
    return r;
  };
  if (path.isEmpty()) return failed(TReadFileResult::NotFound, ENOENT);
  // What is no regular file is not even opened; the descriptor is checked again below, in
  // case the name changes in between.
  struct stat named {};
  if (::stat(QFile::encodeName(path).constData(), &named) != 0)
    return failed(errno == ENOENT ? TReadFileResult::NotFound : TReadFileResult::Failed, errno);
  if (!S_ISREG(named.st_mode)) return failed(TReadFileResult::NotRegular, 0);
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return failed(errno == ENOENT ? TReadFileResult::NotFound : TReadFileResult::Failed, errno);
  struct stat st {};
  TReadFileResult result = TReadFileResult::Ok;
  int e = 0;
  if (::fstat(fd, &st) != 0) {
    result = TReadFileResult::Failed;
    e = errno;
  } else if (!S_ISREG(st.st_mode)) {
    result = TReadFileResult::NotRegular;
  } else if (st.st_size > maxBytes) {
    result = TReadFileResult::TooLarge;
    if (size) *size = st.st_size;
  } else {
    if (size) *size = st.st_size;
    // Read until the end, but never past maxBytes + 1: a file that grows while it is read
    // is too large as well.
    const qint64 limit = maxBytes + 1;
    QByteArray buffer;
    buffer.resize(static_cast<qsizetype>(std::min<qint64>(limit, st.st_size + 1)));
    qint64 got = 0;
    for (;;) {
      if (got == buffer.size()) {
        if (buffer.size() >= limit) break;
        buffer.resize(static_cast<qsizetype>(std::min<qint64>(limit, buffer.size() * 2 + 4096)));
      }
      const ssize_t n = ::read(fd, buffer.data() + got, static_cast<size_t>(buffer.size() - got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result = TReadFileResult::Failed;
        e = errno;
        break;
      }
      if (n == 0) break;
      got += n;
    }
    if (result == TReadFileResult::Ok && got > maxBytes) {
      result = TReadFileResult::TooLarge;
      if (size) *size = got;
    }
    if (result == TReadFileResult::Ok) {
      buffer.truncate(static_cast<qsizetype>(got));
      bytes = buffer;
    }
  }
  ::close(fd);
  return failed(result, e);
}

bool SameFile(const QString &a, const QString &b) {
  TFileId ia, ib;
  return FileIdOf(a, ia) && FileIdOf(b, ib) && ia == ib;
}

TRenameResult RenameNoReplace(const QString &from, const QString &to, int *error) {
  const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
  auto fail = [error](int e) {
    if (error) *error = e;
    return e == EEXIST ? TRenameResult::TargetExists : TRenameResult::Failed;
  };
  if (renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
    return TRenameResult::Done;
  const int e = errno;
  if (e != EINVAL && e != ENOSYS && e != ENOTSUP) return fail(e);
  // A file system without the flag: a hard link fails when the name exists.
  if (link(f.constData(), t.constData()) == 0) {
    unlink(f.constData());
    return TRenameResult::Done;
  }
  const int le = errno;
  if (le == EEXIST) return fail(EEXIST);
  // No hard links either (FAT): the check and the rename are two steps there.
  struct stat st;
  if (lstat(t.constData(), &st) == 0) return fail(EEXIST);
  if (rename(f.constData(), t.constData()) == 0) return TRenameResult::Done;
  return fail(errno);
}

bool RenameReplace(const QString &from, const QString &to, int *error) {
  if (rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
    return true;
  if (error) *error = errno;
  return false;
}

namespace {

QByteArray ReadSmallFile(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.read(4096).trimmed();
}

// CPUs of a quota over a period, rounded up; 0 for no limit.
int QuotaCpus(qint64 quota, qint64 period) {
  if (quota <= 0 || period <= 0) return 0;
  return static_cast<int>(std::min<qint64>((quota + period - 1) / period, 1 << 20));
}

// The lowest non-zero limit `read` finds in `dir` and its parents up to `top`.
int LowestLimitUpTo(QString dir, const QString &top,
                    const std::function<int(const QString &)> &read) {
  int lowest = 0;
  for (;;) {
    const int limit = read(dir);
    if (limit > 0 && (lowest == 0 || limit < lowest)) lowest = limit;
    if (dir.size() <= top.size()) break;
    const qsizetype slash = dir.lastIndexOf(QLatin1Char('/'));
    if (slash < top.size()) {
      dir = top;
    } else {
      dir.truncate(slash);
    }
  }
  return lowest;
}

}  // namespace

int CgroupCpuLimit(const QString &root) {
  const QString base = root == QLatin1String("/") ? QString() : root;
  const QByteArray self = ReadSmallFile(base + QStringLiteral("/proc/self/cgroup"));
  const QString mount = base + QStringLiteral("/sys/fs/cgroup");
  QString v2Path, v1Path;
  bool v2 = false, v1 = false;
  for (const QByteArray &line : self.split('\n')) {
    const QList<QByteArray> parts = line.split(':');
    if (parts.size() < 3) continue;
    const QString path = QString::fromUtf8(line.mid(parts.at(0).size() + parts.at(1).size() + 2));
    if (parts.at(0) == "0" && parts.at(1).isEmpty()) {
      v2 = true;
      v2Path = path;
    } else if (parts.at(1).split(',').contains("cpu")) {
      v1 = true;
      v1Path = path;
    }
  }
  // A cgroup path as the host names it need not exist in a container's view of the tree:
  // the walk then ends in the container's own cgroup at the top of the mount.
  auto clean = [](const QString &p) {
    QString c = QDir::cleanPath(QLatin1Char('/') + p);
    return c == QLatin1String("/") ? QString() : c;
  };
  if (v2 && QFileInfo::exists(mount + QStringLiteral("/cgroup.controllers")))
    return LowestLimitUpTo(mount + clean(v2Path), mount, [](const QString &dir) {
      // "max 100000" or "150000 100000"
      const QList<QByteArray> f = ReadSmallFile(dir + QStringLiteral("/cpu.max")).split(' ');
      if (f.size() < 2 || f.at(0) == "max") return 0;
      return QuotaCpus(f.at(0).toLongLong(), f.at(1).toLongLong());
    });
  if (!v1) return 0;
  for (const char *name : {"cpu,cpuacct", "cpuacct,cpu", "cpu"}) {
    const QString top = mount + QLatin1Char('/') + QLatin1String(name);
    if (!QFileInfo(top).isDir()) continue;
    return LowestLimitUpTo(top + clean(v1Path), top, [](const QString &dir) {
      bool okQ = false, okP = false;
      const qint64 quota =
          ReadSmallFile(dir + QStringLiteral("/cpu.cfs_quota_us")).toLongLong(&okQ);
      const qint64 period =
          ReadSmallFile(dir + QStringLiteral("/cpu.cfs_period_us")).toLongLong(&okP);
      return okQ && okP ? QuotaCpus(quota, period) : 0;
    });
  }
  return 0;
}

int UsableCpuCount() {
  int cpus = 0;
  // Room for machines of up to 8192 processors.
  constexpr int kMaxCpus = 8192;
  cpu_set_t *set = CPU_ALLOC(kMaxCpus);
  if (set) {
    const size_t size = CPU_ALLOC_SIZE(kMaxCpus);
    CPU_ZERO_S(size, set);
    if (sched_getaffinity(0, size, set) == 0) cpus = CPU_COUNT_S(size, set);
    CPU_FREE(set);
  }
  if (cpus <= 0) cpus = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  const int quota = CgroupCpuLimit(QStringLiteral("/"));
  if (quota > 0 && quota < cpus) cpus = quota;
  return std::max(cpus, 1);
}

void MakeChildDieWithParent(QProcess &process) {
  const pid_t parent = getpid();
  process.setChildProcessModifier([parent] {
    // Runs in the child between fork and exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended before the call above took effect.
    if (getppid() != parent) _exit(127);
  });
}

namespace {
// The write end of the pipe the signal handler writes the signal number into.
volatile sig_atomic_t SignalPipeWrite = -1;

void OnTerminationSignal(int sig) {
  const int saved = errno;
  const unsigned char b = static_cast<unsigned char>(sig);
  if (SignalPipeWrite >= 0) {
    ssize_t n = write(SignalPipeWrite, &b, 1);
    (void)n;
  }
  errno = saved;
}

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};
}  // namespace

struct TTerminationSignals::TImpl {
  int Pipe[2] = {-1, -1};
  QSocketNotifier *Notifier = nullptr;
  struct sigaction Old[3];
  int PreviousWrite = -1;
};

TTerminationSignals::TTerminationSignals(std::function<void(int)> handler) : fImpl(new TImpl) {
  if (pipe2(fImpl->Pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  fImpl->PreviousWrite = SignalPipeWrite;
  SignalPipeWrite = fImpl->Pipe[1];
  fImpl->Notifier = new QSocketNotifier(fImpl->Pipe[0], QSocketNotifier::Read);
  const int readEnd = fImpl->Pipe[0];
  QObject::connect(fImpl->Notifier, &QSocketNotifier::activated, fImpl->Notifier,
                   [readEnd, handler] {
                     unsigned char b;
                     while (read(readEnd, &b, 1) == 1)
                       if (handler) handler(b);
                   });
  for (int i = 0; i < 3; ++i) {
    struct sigaction sa {};
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(kTerminationSignals[i], &sa, &fImpl->Old[i]);
  }
}

TTerminationSignals::~TTerminationSignals() {
  if (fImpl->Notifier) {
    for (int i = 0; i < 3; ++i) sigaction(kTerminationSignals[i], &fImpl->Old[i], nullptr);
    SignalPipeWrite = fImpl->PreviousWrite;
    delete fImpl->Notifier;
    close(fImpl->Pipe[0]);
    close(fImpl->Pipe[1]);
  }
  delete fImpl;
}

namespace {

// A value of type string in a desktop entry: backslash, line breaks, tabs and a leading
// blank are written as escapes.
QString DesktopEntryString(const QString &value) {
  QString out;
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar ch = value.at(i);
    if (ch == QLatin1Char('\\'))
      out += QStringLiteral("\\\\");
    else if (ch == QLatin1Char('\n'))
      out += QStringLiteral("\\n");
    else if (ch == QLatin1Char('\t'))
      out += QStringLiteral("\\t");
    else if (ch == QLatin1Char('\r'))
      out += QStringLiteral("\\r");
    else if (ch == QLatin1Char(' ') && i == 0)
      out += QStringLiteral("\\s");
    else
      out += ch;
  }
  return out;
}

// One argument of an Exec line in double quotes: '"', '`', '$' and '\' take a backslash,
// '%' is doubled (it would start a field code).
QString ExecArgument(const QString &arg) {
  QString out = QStringLiteral("\"");
  for (const QChar ch : arg) {
    if (ch == QLatin1Char('"') || ch == QLatin1Char('`') || ch == QLatin1Char('$') ||
        ch == QLatin1Char('\\'))
      out += QLatin1Char('\\');
    else if (ch == QLatin1Char('%'))
      out += QLatin1Char('%');
    out += ch;
  }
  return out + QLatin1Char('"');
}

QString ShortcutPath(const QString &shellFolder, const QString &fileName) {
  const QString folder = ShellFolderPath(shellFolder);
  if (folder.isEmpty() || fileName.isEmpty()) return QString();
  return QDir(folder).filePath(fileName);
}

}  // namespace

QString ShellFolderPath(const QString &shellFolder) {
  if (shellFolder.compare(QLatin1String("Desktop"), Qt::CaseInsensitive) == 0)
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  return QString();
}

QByteArray ShortcutText(const TShortcut &shortcut) {
  QString text = QStringLiteral("[Desktop Entry]\n");
  text += QStringLiteral("Type=Application\n");
  text += QStringLiteral("Version=1.0\n");
  text += QStringLiteral("Name=") + DesktopEntryString(shortcut.Name) + QLatin1Char('\n');
  text += QStringLiteral("Exec=") + DesktopEntryString(ExecArgument(shortcut.Target)) +
          QLatin1Char('\n');
  text += QStringLiteral("Path=") + DesktopEntryString(shortcut.WorkingDir) + QLatin1Char('\n');
  if (!shortcut.Icon.isEmpty())
    text += QStringLiteral("Icon=") + DesktopEntryString(shortcut.Icon) + QLatin1Char('\n');
  text += QStringLiteral("Terminal=false\n");
  return text.toUtf8();
}

bool ShortcutExists(const QString &shellFolder, const QString &fileName) {
  const QString path = ShortcutPath(shellFolder, fileName);
  return !path.isEmpty() && QFileInfo(path).isFile();
}

bool CreateShortcut(const QString &shellFolder, const QString &fileName, const TShortcut &shortcut,
                    QString *error) {
  auto fail = [error](const QString &cause) {
    if (error) *error = cause;
    return false;
  };
  const QString path = ShortcutPath(shellFolder, fileName);
  if (path.isEmpty()) return fail(SystemErrorText(ENOENT));
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) return fail(SystemErrorText(errno ? errno : EACCES));
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
  const QByteArray bytes = ShortcutText(shortcut);
  if (file.write(bytes) != bytes.size()) {
    const QString cause = file.errorString();
    file.cancelWriting();
    return fail(cause);
  }
  if (!file.commit()) return fail(file.errorString());
  // Desktops start a launcher only when it may be run: a run bit wherever it may be read.
  QFileDevice::Permissions p =
      QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser;
  if (p & QFileDevice::ReadGroup) p |= QFileDevice::ExeGroup;
  if (p & QFileDevice::ReadOther) p |= QFileDevice::ExeOther;
  if (!QFile::setPermissions(path, p)) return fail(SystemErrorText(errno ? errno : EPERM));
  return true;
}

bool DeleteShortcut(const QString &shellFolder, const QString &fileName, QString *error) {
  const QString path = ShortcutPath(shellFolder, fileName);
  if (path.isEmpty() || !QFileInfo(path).isFile()) return true;
  QFile file(path);
  if (file.remove()) return true;
  if (error) *error = file.errorString();
  return false;
}

namespace {

// The links of LinkUnderReadableName: link folder -> folder of the file behind it.
struct TReadableNameLinks {
  QByteArray Root;  // the private folder; empty until the first link
  QHash<QString, QString> Folders;
  std::vector<QByteArray> Made;  // links and their folders, in the order made
  ~TReadableNameLinks() {
    for (auto it = Made.rbegin(); it != Made.rend(); ++it)
      if (::unlink(it->constData()) != 0) ::rmdir(it->constData());
    if (!Root.isEmpty()) ::rmdir(Root.constData());
  }
};

TReadableNameLinks &ReadableNameLinks() {
  static TReadableNameLinks links;
  return links;
}

}  // namespace

QString LinkUnderReadableName(const QByteArray &path, const QString &name) {
  if (!path.startsWith('/') || name.isEmpty() || name.contains(QLatin1Char('/'))) return {};
  struct stat st {};
  if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  TReadableNameLinks &links = ReadableNameLinks();
  if (links.Root.isEmpty()) {
    QByteArray templ = QFile::encodeName(QDir::tempPath()) + "/velmora-names-XXXXXX";
    if (!::mkdtemp(templ.data())) return {};
    links.Root = templ;
  }
  const QByteArray folder = links.Root + '/' + QByteArray::number(qsizetype(links.Made.size()));
  if (::mkdir(folder.constData(), 0700) != 0) return {};
  links.Made.push_back(folder);
  const QByteArray link = folder + '/' + QFile::encodeName(name);
  if (::symlink(path.constData(), link.constData()) != 0) return {};
  links.Made.push_back(link);
  const qsizetype slash = path.lastIndexOf('/');
  links.Folders.insert(QFile::decodeName(folder),
                       slash <= 0 ? QStringLiteral("/") : QFile::decodeName(path.left(slash)));
  return QFile::decodeName(link);
}

QString FolderBehindLink(const QString &folder) {
  const TReadableNameLinks &links = ReadableNameLinks();
  if (links.Folders.isEmpty()) return folder;
  return links.Folders.value(QDir::cleanPath(folder), folder);
}

}  // namespace platform
