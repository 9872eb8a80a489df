#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <stdexcept>

// The console runner: starts one console tool (ffmpeg, ffplay) as a hidden child with its
// standard output and error merged, hands every line back while the child runs, and returns
// its exit code. It runs on the GUI thread; between reads it waits in short slices and
// calls the idle handler, so the window never freezes while a child prints nothing.

// Id of the child process the console runner is running; 0 when none runs.
extern qint64 ConsoleProcessHandle;
// Output lines of the running child process (written by the batch through RunConsole).
extern QStringList ConsoleOutput;

// Splits a child's output bytes into console lines the way a console shows them: a CR ends
// the line and the next text replaces it; an LF makes the next line a new entry, and a bare
// LF (no CR before it) also ends the line, as the CR LF a Windows console makes of it would.
// ffmpeg ends its progress lines with CR alone, so they replace one another.
class TConsoleLineSplitter {
 public:
  // Longest piece kept in one entry; a longer line is emitted in pieces, each a new entry.
  static constexpr qsizetype MaxLineBytes = 20480;
  // `newEntry`: append the line as a new entry; otherwise it replaces the last entry.
  using TEmit = std::function<void(const QByteArray &line, bool newEntry)>;

  void Feed(const char *data, qsizetype size, const TEmit &emit);
  // The end of the run: emits what the buffer holds, even when it is empty.
  void Finish(const TEmit &emit);

 private:
  void Emit(const TEmit &emit);
  QByteArray fLine;
  bool fNewLine = true;
  bool fLastWasCR = false;
};

// Appends `line` to `output` or replaces its last entry.
void ApplyConsoleLine(QStringList &output, const QString &line, bool newEntry);

// Called after every emitted line, in order, before the next read: the progress window's
// conev. `pID` is the child's process id.
using TConsoleLineHandler = std::function<void(qint64 pID, const QString &line)>;
void SetConsoleLineHandler(TConsoleLineHandler handler);
// Called while the child prints nothing (every 50 ms or so). The default processes pending
// events of the application.
using TConsoleIdleHandler = std::function<void()>;
void SetConsoleIdleHandler(TConsoleIdleHandler handler);

// Raised when the child cannot be started: "System Error.  Code: %d." and the system text.
class EOSError : public std::runtime_error {
 public:
  EOSError(int code, const QString &message);
  int Code;
};

// Why `appPath` could not be started: the errno value (ENOENT, EACCES, ENOEXEC), and the
// message of EOSError for it ("System Error.  Code: %d." and the system text).
int ConsoleStartErrorCode(const QString &appPath);
QString ConsoleStartErrorMessage(int code);

// The display form of a command: the tool path in double quotes, then one blank and
// `params` when they are not blank.
QString ConsoleCommandLine(const QString &appPath, const QString &params);

// Called once the child has started, with its process id, before its first line.
using TConsoleStartHandler = std::function<void(qint64 pID)>;

// Runs `appPath` with `args` (each one argument, never split) in `workDir` (empty: the
// program's folder), collects its lines into `output` (optional) and returns its exit code;
// 128 + signal number when it was killed by a signal. Throws EOSError when it cannot start.
// A run started from a line or idle handler runs inside the one that called the handler;
// `started` tells the caller which child is its own.
// QProcess reports the end of a child's output only when the child ends, so a child that
// closes its output and lives on is waited for (the idle handler keeps the window alive and
// a forced abort still works); the 259 "still active" code remains for a child that has
// not ended 5 s after that.
quint32 RunConsole(const QString &appPath, const QStringList &args, QStringList *output,
                   const QString &workDir = QString(), const TConsoleStartHandler &started = {});

// Writes the characters of `text` as single bytes, without a line end, to the standard
// input of the running child `pID` (0: the one started last). False when no such child runs
// or the write fails.
bool WriteToConsole(const QString &text, qint64 pID = 0);

// Kills the running child `pID` (0: the one started last); false when no such child runs.
bool TerminateConsoleProcess(qint64 pID = 0);
