#include "process/ConRun.h"

#include <errno.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include "platform/Platform.h"
#include "util/KW_FileSystem.h"

QStringList ConsoleOutput;
qint64 ConsoleProcessHandle = 0;

namespace {

constexpr int WaitSliceMs = 50;
constexpr int ExitWaitMs = 5000;
constexpr quint32 StillActive = 259;
constexpr qint64 ReadBufferBytes = 20481;

TConsoleLineHandler &LineHandler() {
  static TConsoleLineHandler h;
  return h;
}

TConsoleIdleHandler &IdleHandler() {
  static TConsoleIdleHandler h = [] {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
  };
  return h;
}

void Idle() {
  if (IdleHandler()) IdleHandler()();
}

// The running children, the one started last at the end. A run started from inside a line
// handler runs inside the outer one; the outer one is current again when the inner run returns.
QList<QProcess *> RunningChildren;

struct TChildScope {
  qint64 prevPid;
  TChildScope(QProcess *p) : prevPid(ConsoleProcessHandle) {
    RunningChildren.append(p);
    ConsoleProcessHandle = p->processId();
  }
  ~TChildScope() {
    RunningChildren.removeLast();
    ConsoleProcessHandle = prevPid;
  }
};

// The running child `pid`; the one started last for 0; null when there is none.
QProcess *RunningChild(qint64 pid) {
  if (RunningChildren.isEmpty()) return nullptr;
  if (pid == 0) return RunningChildren.last();
  for (QProcess *p : RunningChildren)
    if (p->processId() == pid) return p;
  return nullptr;
}

}  // namespace

int ConsoleStartErrorCode(const QString &appPath) {
  const QFileInfo fi(appPath);
  if (appPath.isEmpty() || !fi.exists()) return ENOENT;
  if (fi.isDir() || !fi.isExecutable()) return EACCES;
  return ENOEXEC;
}

QString ConsoleStartErrorMessage(int code) {
  return QStringLiteral("System Error.  Code: %1.\n").arg(code) + platform::SystemErrorText(code);
}

void TConsoleLineSplitter::Emit(const TEmit &emit) {
  const bool newEntry = fNewLine;
  fNewLine = false;
  const QByteArray line = fLine;
  fLine.clear();
  emit(line, newEntry);
}

void TConsoleLineSplitter::Feed(const char *data, qsizetype size, const TEmit &emit) {
  qsizetype runStart = -1;  // plain bytes are copied in runs, not one by one
  auto flushRun = [&](qsizetype end) {
    if (runStart >= 0) fLine.append(data + runStart, end - runStart);
    runStart = -1;
  };
  for (qsizetype i = 0; i < size; ++i) {
    const char c = data[i];
    const bool lastWasCR = fLastWasCR;
    fLastWasCR = c == '\r';
    if (c == '\n') {
      flushRun(i);
      // A Windows console turns a tool's "\n" into CR LF; here tools write LF alone, so a
      // bare LF ends the line as that CR would.
      if (!lastWasCR) Emit(emit);
      fNewLine = true;
    } else if (c == '\r') {
      flushRun(i);
      Emit(emit);
    } else {
      if (runStart < 0) runStart = i;
      if (fLine.size() + (i + 1 - runStart) >= MaxLineBytes) {
        flushRun(i + 1);
        fNewLine = true;
        Emit(emit);
        // The rest of the long line goes into further entries of its own.
        fNewLine = true;
      }
    }
  }
  flushRun(size);
}

void TConsoleLineSplitter::Finish(const TEmit &emit) { Emit(emit); }

void ApplyConsoleLine(QStringList &output, const QString &line, bool newEntry) {
  if (newEntry || output.isEmpty())
    output.append(line);
  else
    output.last() = line;
}

void SetConsoleLineHandler(TConsoleLineHandler handler) { LineHandler() = std::move(handler); }
void SetConsoleIdleHandler(TConsoleIdleHandler handler) { IdleHandler() = std::move(handler); }

EOSError::EOSError(int code, const QString &message)
    : std::runtime_error(message.toStdString()), Code(code) {}

QString ConsoleCommandLine(const QString &appPath, const QString &params) {
  QString s = QLatin1Char('"') + appPath + QLatin1Char('"');
  if (!params.trimmed().isEmpty()) s += QLatin1Char(' ') + params;
  return s;
}

quint32 RunConsole(const QString &appPath, const QStringList &args, QStringList *output,
                   const QString &workDir, const TConsoleStartHandler &started) {
  QProcess proc;
  proc.setProcessChannelMode(QProcess::MergedChannels);
  QString dir = workDir;
  if (dir.isEmpty()) dir = ExeDir();
  if (dir.isEmpty()) dir = QStringLiteral("/");
  proc.setWorkingDirectory(dir);
  proc.setProgram(appPath);
  proc.setArguments(args);
  platform::MakeChildDieWithParent(proc);
  proc.start(QIODevice::ReadWrite);
  if (!proc.waitForStarted(-1)) {
    const int code = ConsoleStartErrorCode(appPath);
    throw EOSError(code, ConsoleStartErrorMessage(code));
  }

  TChildScope scope(&proc);
  const qint64 pid = proc.processId();
  if (started) started(pid);
  bool outputClosed = false;
  QObject::connect(&proc, &QProcess::readChannelFinished, [&outputClosed] { outputClosed = true; });

  TConsoleLineSplitter splitter;
  const TConsoleLineSplitter::TEmit emit = [&](const QByteArray &bytes, bool newEntry) {
    // Console tools write in the locale's encoding (UTF-8 here).
    const QString line = QString::fromLocal8Bit(bytes);
    if (output) ApplyConsoleLine(*output, line, newEntry);
    if (LineHandler()) LineHandler()(pid, line);
  };

  QByteArray buffer(ReadBufferBytes, Qt::Uninitialized);
  for (;;) {
    const qint64 n = proc.read(buffer.data(), ReadBufferBytes);
    if (n > 0) {
      splitter.Feed(buffer.constData(), n, emit);
      continue;
    }
    if (proc.bytesAvailable() > 0) continue;
    if (outputClosed || proc.state() == QProcess::NotRunning) break;
    if (!proc.waitForReadyRead(WaitSliceMs)) Idle();
  }

  QElapsedTimer waited;
  waited.start();
  while (proc.state() != QProcess::NotRunning && waited.elapsed() < ExitWaitMs) {
    if (!proc.waitForFinished(WaitSliceMs)) Idle();
  }
  quint32 exitCode;
  if (proc.state() != QProcess::NotRunning) {
    exitCode = StillActive;
  } else if (proc.exitStatus() == QProcess::CrashExit) {
    // Killed by a signal: the shell's convention, never 0.
    exitCode = 128 + static_cast<quint32>(proc.exitCode() > 0 ? proc.exitCode() : 1);
  } else {
    exitCode = static_cast<quint32>(proc.exitCode());
  }
  splitter.Finish(emit);
  if (proc.state() != QProcess::NotRunning) {
    // It closed its output but lives on; QProcess cannot leave it behind unowned.
    proc.kill();
    proc.waitForFinished(1000);
  }
  return exitCode;
}

bool WriteToConsole(const QString &text, qint64 pID) {
  QProcess *p = RunningChild(pID);
  if (!p || p->state() != QProcess::Running) return false;
  const QByteArray bytes = text.toLatin1();
  if (p->write(bytes) != bytes.size()) return false;
  return p->waitForBytesWritten(1000) && p->bytesToWrite() == 0;
}

bool TerminateConsoleProcess(qint64 pID) {
  QProcess *p = RunningChild(pID);
  if (!p || p->state() == QProcess::NotRunning) return false;
  p->kill();
  return true;
}
