#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QProcess;

// The thin per-OS layer. Everything that differs between operating systems lives
// behind these functions (Platform_unix.cpp now, Platform_win.cpp later).
namespace platform {

// Full path of the running executable.
QString ExecutablePath();

// Native name of a tool beside the program ("ffmpeg" here, "ffmpeg.exe" on Windows).
QString ExecutableName(const QString &baseName);

// File name of the MediaInfo library inside tools/MediaInfo and the system library name
// tried when that file is missing.
QString MediaInfoLibraryName();
QString MediaInfoSystemLibrary();

// Encoding of texts that console programs and scripts expect.
QByteArray ConsoleEncode(const QString &text);

// Decodes bytes in a legacy code page named as iconv knows it ("WINDOWS-1252",
// "GB18030" ...). Returns false when the code page is unknown, and when the bytes do not
// fit it unless `replaceInvalid` is set: then every byte that does not fit becomes U+FFFD.
bool DecodeCodePage(const QByteArray &bytes, const char *codePage, QString &out,
                    bool replaceInvalid = false);

// Guesses the legacy code page of bytes that are not UTF-8 (libuchardet); empty when
// nothing is detected.
QByteArray DetectCodePage(const QByteArray &bytes);

// Clears what keeps a file from being deleted (read-only bits).
void ClearFileAttributes(const QString &path);

// Switches LC_CTYPE to UTF-8 when the process runs in the C locale, so libraries that
// take char* paths (MediaInfo) accept non-ASCII names.
void EnsureUtf8Locale();

// Powers the machine off. Replaceable, so that no test ever powers anything off.
using TPowerOffFunction = std::function<bool()>;
void SetPowerOffFunction(TPowerOffFunction fn);
bool PowerOff();

// Text of a system error code (strerror).
QString SystemErrorText(int code);

// True when there is a display to show windows on.
bool HasDisplay();

// Identity of a file or folder: its device and inode, symbolic links followed. Two paths
// with the same identity name the same object, however they are spelled.
struct TFileId {
  quint64 Device = 0;
  quint64 Inode = 0;
  friend bool operator==(const TFileId &, const TFileId &) = default;
};
// False when the path cannot be reached (missing, dangling link, no permission).
bool FileIdOf(const QString &path, TFileId &id);
// Id of the running program.
qint64 ProcessId();

// Both paths name the same file: same device and inode, links followed. False when either
// does not exist.
bool SameFile(const QString &a, const QString &b);

// What a path names now, links followed: whether it exists, is a regular file, its size,
// and what changes whenever the file is written or replaced (modification time to the
// nanosecond, device and inode). False when it cannot be reached.
struct TFileStamp {
  bool Regular = false;
  qint64 Size = 0;
  qint64 ModifiedNs = 0;
  quint64 Device = 0;
  quint64 Inode = 0;
  friend bool operator==(const TFileStamp &, const TFileStamp &) = default;
};
bool FileStampOf(const QString &path, TFileStamp &stamp);

// Reads a whole file that must be a regular file of at most `maxBytes` bytes. It is opened
// without waiting (a named pipe never blocks the reader) and checked on the open descriptor,
// so what is read is what was checked; never more than `maxBytes` + 1 bytes are read, also
// from a file that grows meanwhile. `size` takes the size found (TooLarge), `error` errno.
enum class TReadFileResult { Ok, NotFound, NotRegular, TooLarge, Failed };
TReadFileResult ReadRegularFile(const QString &path, qint64 maxBytes, QByteArray &bytes,
                                qint64 *size = nullptr, int *error = nullptr);

// Renames `from` to `to` only when `to` does not exist; an existing `to` is never replaced,
// also when another program creates it at the same moment. `error` takes errno on failure.
enum class TRenameResult { Done, TargetExists, Failed };
TRenameResult RenameNoReplace(const QString &from, const QString &to, int *error = nullptr);
// Renames `from` to `to`, replacing a file `to` in one step. False with `error` on failure.
bool RenameReplace(const QString &from, const QString &to, int *error = nullptr);

// Starts `process` so that its child is killed when this program ends, however it ends
// (also when it is killed itself). Call before QProcess::start.
void MakeChildDieWithParent(QProcess &process);

// The processors this program may use: those of its affinity mask (taskset, a Slurm job's
// CPUs), fewer when a cgroup CPU quota allows less (cgroup v2 cpu.max, or cgroup v1
// cpu.cfs_quota_us over cpu.cfs_period_us, the lowest along the way to the root; a quota of
// 1.5 CPUs counts as 2). At least 1.
int UsableCpuCount();
// The CPU quota of this process's cgroups as read under `root` ("/": the running system;
// tests give a folder holding proc/self/cgroup and sys/fs/cgroup/...): quota over period,
// rounded up; 0 when no cgroup sets a limit.
int CgroupCpuLimit(const QString &root);

// Catches SIGTERM, SIGINT and SIGHUP for the lifetime of the object: instead of ending the
// program at once, `handler` is called with the signal number from the event loop of the
// thread that created the object. The previous dispositions come back when it is destroyed.
class TTerminationSignals {
 public:
  explicit TTerminationSignals(std::function<void(int)> handler);
  ~TTerminationSignals();
  TTerminationSignals(const TTerminationSignals &) = delete;
  TTerminationSignals &operator=(const TTerminationSignals &) = delete;

 private:
  struct TImpl;
  TImpl *fImpl;
};

// A folder of the user's shell by its name: "Desktop" is the desktop folder of the XDG user
// dirs. Empty when the name is unknown or the folder cannot be determined.
QString ShellFolderPath(const QString &shellFolder);

// What a program launcher starts.
struct TShortcut {
  QString Target;      // the executable
  QString WorkingDir;  // the folder it starts in
  QString Name;        // the name shown
  QString Icon;        // an icon file; empty: none
};

// The text of a launcher file: a freedesktop desktop entry (Type=Application) whose Exec
// line starts the target as one quoted argument, so no character of its path can change
// what runs.
QByteArray ShortcutText(const TShortcut &shortcut);

// The launcher `fileName` in a shell folder ("Velmora.desktop" on the desktop). Exists: the
// folder is known and the file is there. Create: makes the folder when it is missing and
// writes the launcher under a temporary name, then renames it into place and gives it its
// run bit. Delete: removes it when it is there. On failure `error` takes the cause.
bool ShortcutExists(const QString &shellFolder, const QString &fileName);
bool CreateShortcut(const QString &shellFolder, const QString &fileName, const TShortcut &shortcut,
                    QString *error = nullptr);
bool DeleteShortcut(const QString &shellFolder, const QString &fileName, QString *error = nullptr);

// A file whose name is not valid UTF-8 cannot be opened through Qt. This makes a symbolic
// link to `path` (its bytes, absolute) named `name` in a private folder of this process, so
// Qt, ffmpeg and the tag readers reach the file by a readable name. Each link gets a folder
// of its own, removed with the link when the program ends. Empty when `path` is no regular
// file or no link can be made.
QString LinkUnderReadableName(const QByteArray &path, const QString &name);
// The folder of the file a link of LinkUnderReadableName stands for, for a link's folder;
// `folder` itself for every other folder.
QString FolderBehindLink(const QString &folder);

}  // namespace platform
