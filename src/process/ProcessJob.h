#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QProcess;

// One child process: a console tool (ffmpeg, ffplay) started with an argument list (every
// file name one argument, never split out of a text), its standard output and error merged,
// its standard input open for the "q" that asks ffmpeg to stop.
//
// Start() runs it beside the event loop: exactly one of failedToStart() and finished()
// follows, always from the event loop, never from inside Start(). RunToEnd() runs a short
// child (a probe) to its end without an event loop, so nothing else of the program runs
// meanwhile. A child still running when the job is destroyed is killed quietly: no signal
// follows.
class TProcessJob : public QObject {
  Q_OBJECT
 public:
  explicit TProcessJob(QObject *parent = nullptr);
  ~TProcessJob() override;
  TProcessJob(const TProcessJob &) = delete;
  TProcessJob &operator=(const TProcessJob &) = delete;

  void SetProgram(const QString &path) { fProgram = path; }
  void SetArguments(const QStringList &args) { fArgs = args; }
  // Working folder of the child; the program's folder when empty.
  void SetWorkDir(const QString &dir) { fWorkDir = dir; }
  // Keeps the child's standard output apart from its standard error: output() then carries
  // the standard error alone, standardOutput() the standard output (a stream the child
  // writes to "pipe:1").
  void SetSeparateStdout(bool separate) { fSeparate = separate; }
  const QString &Program() const { return fProgram; }

  void Start();
  // Runs the child to its end and returns its exit code (see finished()); `lines` takes its
  // console lines (see TConsoleLineSplitter). A child that has not ended after `timeoutMs`
  // (-1: no limit) is killed and 259 ("still active") is returned. Throws EOSError when the
  // child cannot be started.
  quint32 RunToEnd(QStringList *lines, int timeoutMs = -1);

  bool IsRunning() const;
  // Process id of the running child; 0 when none runs.
  qint64 Pid() const;
  // Writes `bytes` to the child's standard input; false when no child runs or the write fails.
  bool Write(const QByteArray &bytes);
  // Kills the child (SIGKILL); finished() follows with 137.
  void Kill();
  // Kills the child and waits (at most `ms`) until it has ended; no signal follows.
  void KillQuietly(int ms = 5000);

 Q_SIGNALS:
  // Bytes the child wrote, as they come.
  void output(const QByteArray &bytes);
  // Bytes of the standard output, as they come (only with SetSeparateStdout).
  void standardOutput(const QByteArray &bytes);
  // The child ended: its exit code, or 128 + the signal number when a signal ended it
  // (never 0 then).
  void finished(quint32 exitCode);
  // The child could not be started: errno (ENOENT, EACCES, ENOEXEC) and the message of
  // EOSError for it.
  void failedToStart(int code, const QString &message);

 private:
  QProcess *MakeProcess();
  void Forget();
  QString fProgram;
  QStringList fArgs;
  QString fWorkDir;
  QProcess *fProc = nullptr;
  bool fDone = false;
  bool fSeparate = false;
};

// The exit code of a child as the console shows it: its own, or 128 + the signal number when
// a signal ended it (never 0 then).
quint32 ChildExitCode(int exitCode, bool crashed);
