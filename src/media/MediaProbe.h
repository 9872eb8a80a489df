#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "media/VideoFileInfo.h"

class QTimer;
class TProcessJob;

// What ffmpeg and the MediaInfo library say about a file (ProbeMediaFile), found beside the
// event loop: Start() returns at once and finished() brings the result, so a window that
// probes a file on a slow disk keeps handling events. A probe gives up after two minutes.
// A file that is not a regular file, or a missing ffmpeg, gives only FileName and FileSize
// (from the event loop too).
class TMediaProbe : public QObject {
  Q_OBJECT
 public:
  explicit TMediaProbe(QObject *parent = nullptr);
  ~TMediaProbe() override;

  // Probes `fileName`; a probe still running is given up first (no signal comes of it).
  void Start(const QString &fileName, const QString &ffmpegPath);
  // Gives up the probe that runs; no signal follows.
  void Cancel();
  bool IsRunning() const { return fRunning; }
  const QString &FileName() const { return fFileName; }
  // For tests: the time a probe may take (ProbeTimeoutMs).
  void SetTimeoutMs(int ms) { fTimeoutMs = ms; }

 Q_SIGNALS:
  void finished(const TVideoFileInfo &info);
  // ffmpeg could not be started: errno and the message of EOSError for it.
  void failedToStart(int code, const QString &message);

 private:
  void Finish();
  std::unique_ptr<TProcessJob> fJob;
  QTimer *fTimer = nullptr;
  QStringList fLines;
  QByteArray fPending;  // console bytes not yet split into lines
  TVideoFileInfo fInfo;
  QString fFileName;
  bool fRunning = false;
  int fTimeoutMs;
  quint64 fGeneration = 0;  // tells a given-up probe's queued result from the current one
};
