#include "process/ProcessJob.h"

#include <QProcess>

#include "platform/Platform.h"
#include "process/ConRun.h"
#include "util/KW_FileSystem.h"

namespace {

// "Still active": the exit code of a child that did not end in time.
constexpr quint32 kStillActive = 259;

void Configure(QProcess &p, const QString &program, const QStringList &args,
               const QString &workDir) {
  p.setProcessChannelMode(QProcess::MergedChannels);
  QString dir = workDir.isEmpty() ? ExeDir() : workDir;
  if (dir.isEmpty()) dir = QStringLiteral("/");
  p.setWorkingDirectory(dir);
  p.setProgram(program);
  p.setArguments(args);
  platform::MakeChildDieWithParent(p);
}

}  // namespace

quint32 ChildExitCode(int exitCode, bool crashed) {
  return crashed ? 128 + static_cast<quint32>(exitCode > 0 ? exitCode : 1)
                 : static_cast<quint32>(exitCode);
}

TProcessJob::TProcessJob(QObject *parent) : QObject(parent) {}

TProcessJob::~TProcessJob() { KillQuietly(); }

QProcess *TProcessJob::MakeProcess() {
  // Without a parent: the job may be deleted from inside one of the process's own signals,
  // so the process goes with deleteLater().
  auto *p = new QProcess();
  Configure(*p, fProgram, fArgs, fWorkDir);
  if (fSeparate) p->setProcessChannelMode(QProcess::SeparateChannels);
  return p;
}

void TProcessJob::Forget() {
  if (!fProc) return;
  fProc->disconnect(this);
  fProc->deleteLater();
  fProc = nullptr;
}

void TProcessJob::Start() {
  KillQuietly();
  fDone = false;
  QProcess *p = MakeProcess();
  fProc = p;
  connect(p, &QProcess::readyReadStandardOutput, this, [this, p] {
    const QByteArray bytes = p->readAllStandardOutput();
    if (bytes.isEmpty()) return;
    if (fSeparate)
      Q_EMIT standardOutput(bytes);
    else
      Q_EMIT output(bytes);
  });
  if (fSeparate)
    connect(p, &QProcess::readyReadStandardError, this, [this, p] {
      const QByteArray bytes = p->readAllStandardError();
      if (!bytes.isEmpty()) Q_EMIT output(bytes);
    });
  connect(p, &QProcess::finished, this, [this, p](int code, QProcess::ExitStatus status) {
    if (fDone) return;
    if (fSeparate) {
      const QByteArray out = p->readAllStandardOutput();
      if (!out.isEmpty()) Q_EMIT standardOutput(out);
      if (fProc != p) return;
      const QByteArray err = p->readAllStandardError();
      if (!err.isEmpty()) Q_EMIT output(err);
    } else {
      const QByteArray rest = p->readAllStandardOutput();
      if (!rest.isEmpty()) Q_EMIT output(rest);
    }
    if (fProc != p) return;  // a handler of output() killed it quietly
    fDone = true;
    const quint32 rc = ChildExitCode(code, status == QProcess::CrashExit);
    Forget();
    Q_EMIT finished(rc);  // the last thing: a handler may delete the job
  });
  connect(p, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
    if (e != QProcess::FailedToStart || fDone) return;
    fDone = true;
    const int code = ConsoleStartErrorCode(fProgram);
    Forget();
    // QProcess may report this from inside start(): the caller hears of it from the event
    // loop, after Start() has returned.
    QMetaObject::invokeMethod(
        this, [this, code] { Q_EMIT failedToStart(code, ConsoleStartErrorMessage(code)); },
        Qt::QueuedConnection);
  });
  p->start(QIODevice::ReadWrite);
}

quint32 TProcessJob::RunToEnd(QStringList *lines, int timeoutMs) {
  QProcess p;
  Configure(p, fProgram, fArgs, fWorkDir);
  p.start(QIODevice::ReadWrite);
  if (!p.waitForStarted(-1)) {
    const int code = ConsoleStartErrorCode(fProgram);
    throw EOSError(code, ConsoleStartErrorMessage(code));
  }
  const bool ended = p.state() == QProcess::NotRunning || p.waitForFinished(timeoutMs);
  QByteArray bytes = p.readAllStandardOutput();
  quint32 rc = kStillActive;
  if (!ended) {
    p.kill();
    p.waitForFinished(1000);
    bytes += p.readAllStandardOutput();
  } else {
    rc = ChildExitCode(p.exitCode(), p.exitStatus() == QProcess::CrashExit);
  }
  if (lines) {
    TConsoleLineSplitter splitter;
    const TConsoleLineSplitter::TEmit emit = [lines](const QByteArray &line, bool newEntry) {
      // Console tools write in the locale's encoding (UTF-8 here).
      ApplyConsoleLine(*lines, QString::fromLocal8Bit(line), newEntry);
    };
    splitter.Feed(bytes.constData(), bytes.size(), emit);
    splitter.Finish(emit);
  }
  return rc;
}

bool TProcessJob::IsRunning() const { return fProc && fProc->state() != QProcess::NotRunning; }

qint64 TProcessJob::Pid() const { return IsRunning() ? fProc->processId() : 0; }

bool TProcessJob::Write(const QByteArray &bytes) {
  if (!fProc || fProc->state() != QProcess::Running) return false;
  return fProc->write(bytes) == bytes.size();
}

void TProcessJob::Kill() {
  if (IsRunning()) fProc->kill();
}

void TProcessJob::KillQuietly(int ms) {
  if (!fProc) return;
  QProcess *p = fProc;
  fProc->disconnect(this);
  fProc = nullptr;
  fDone = true;
  if (p->state() != QProcess::NotRunning) {
    p->kill();
    p->waitForFinished(ms);
  }
  p->deleteLater();
}
