#include "media/MediaProbe.h"

#include <QTimer>

#include "media/FFmpegProbe.h"
#include "process/ConRun.h"
#include "process/ProcessJob.h"

TMediaProbe::TMediaProbe(QObject *parent) : QObject(parent), fTimeoutMs(ProbeTimeoutMs) {
  fTimer = new QTimer(this);
  fTimer->setSingleShot(true);
  // ffmpeg reads no more than the file's head: should it hang on some strange file, the
  // probe gives up and takes what it has.
  connect(fTimer, &QTimer::timeout, this, [this] {
    if (fJob) fJob->Kill();
  });
}

TMediaProbe::~TMediaProbe() { Cancel(); }

void TMediaProbe::Cancel() {
  ++fGeneration;
  fTimer->stop();
  fJob.reset();  // a child still running is killed quietly
  fRunning = false;
}

void TMediaProbe::Start(const QString &fileName, const QString &ffmpegPath) {
  Cancel();
  fFileName = fileName;
  fInfo = TVideoFileInfo();
  fLines.clear();
  fPending.clear();
  fRunning = true;
  const quint64 generation = fGeneration;
  if (!PrepareProbe(fileName, ffmpegPath, fInfo)) {
    // Nothing to run: the result still comes from the event loop, as a probe's would.
    QTimer::singleShot(0, this, [this, generation] {
      if (generation != fGeneration || !fRunning) return;
      fRunning = false;
      Q_EMIT finished(fInfo);
    });
    return;
  }
  fJob = std::make_unique<TProcessJob>();
  fJob->SetProgram(ffmpegPath);
  fJob->SetArguments(ProbeArguments(fileName));
  connect(fJob.get(), &TProcessJob::output, this,
          [this](const QByteArray &bytes) { fPending += bytes; });
  connect(fJob.get(), &TProcessJob::finished, this, [this](quint32) { Finish(); });
  connect(fJob.get(), &TProcessJob::failedToStart, this, [this](int code, const QString &message) {
    fTimer->stop();
    fJob.release()->deleteLater();
    fRunning = false;
    Q_EMIT failedToStart(code, message);
  });
  fJob->Start();
  fTimer->start(fTimeoutMs);
}

void TMediaProbe::Finish() {
  fTimer->stop();
  // The job has ended; it goes once its signal has returned.
  fJob.release()->deleteLater();
  TConsoleLineSplitter splitter;
  const TConsoleLineSplitter::TEmit emit = [this](const QByteArray &line, bool newEntry) {
    // Console tools write in the locale's encoding (UTF-8 here).
    ApplyConsoleLine(fLines, QString::fromLocal8Bit(line), newEntry);
  };
  splitter.Feed(fPending.constData(), fPending.size(), emit);
  splitter.Finish(emit);
  fPending.clear();
  FinishProbe(fFileName, fLines, fInfo);
  fRunning = false;
  Q_EMIT finished(fInfo);
}
